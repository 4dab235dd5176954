/*
 * Ties the message structs to their JSON form through one constexpr table per struct, which pairs
 * each JSON key with a data member. The to_json and from_json overloads at the end are the hooks
 * nlohmann::json looks up by argument type, and each hands its value and its table to
 * jsonrecord::write or jsonrecord::read. Records inside other records go through the same hooks,
 * so a list in a response is converted by its element type's overload. A struct with an overload
 * for one direction only cannot be converted the other way.
 */
#include "cloud/wire/records.hpp"
#include "core/json_record.hpp"

namespace velmora::cloud {

using jsonrecord::describe;
using jsonrecord::field;
using jsonrecord::omitEmpty;
using nlohmann::json;

namespace {

// clang-format off
constexpr auto kChatMessage = describe<ChatMessage>("ChatMessage",
    field("role", &ChatMessage::Role),
    field("content", &ChatMessage::Content));

// Both to_json and from_json of SuggestedAction use this table, so a key renamed here changes what
// is written and what is read at once. Only profit is marked omitEmpty; character and action
// belong to every written record.
constexpr auto kSuggestedAction = describe<SuggestedAction>("SuggestedAction",
    field("character", &SuggestedAction::Character),
    field("action", &SuggestedAction::Action),
    field("profit", &SuggestedAction::Profit, omitEmpty));

// Each element of suggestedActions is read through SuggestedAction's own from_json, which
// therefore has to exist although ChatResponse itself is never written here.
constexpr auto kChatResponse = describe<ChatResponse>("ChatResponse",
    field("response", &ChatResponse::Response),
    field("sources", &ChatResponse::Sources),
    field("suggestedActions", &ChatResponse::SuggestedActions));

// The keys are part of the wire format and JSON compares them by exact spelling: user_id must stay
// in snake case even though the chat response uses suggestedActions.
constexpr auto kDeviceAuthResponse = describe<DeviceAuthResponse>("DeviceAuthResponse",
    field("token", &DeviceAuthResponse::Token),
    field("user_id", &DeviceAuthResponse::UserID),
    field("is_anonymous", &DeviceAuthResponse::IsAnonymous));

constexpr auto kUserInfo = describe<UserInfo>("UserInfo",
    field("id", &UserInfo::ID),
    field("email", &UserInfo::Email),
    field("name", &UserInfo::Name),
    field("picture", &UserInfo::Picture),
    field("created_at", &UserInfo::CreatedAt));

// The key is itemId here but item_id in kCrowdPriceItem. The two messages spell it differently, so
// neither table can borrow the other's strings.
constexpr auto kPriceSyncItem = describe<PriceSyncItem>("PriceSyncItem",
    field("itemId", &PriceSyncItem::ItemID),
    field("price", &PriceSyncItem::Price),
    field("name", &PriceSyncItem::Name, omitEmpty),
    field("quantity", &PriceSyncItem::Quantity, omitEmpty));

// Items is a list of PriceSyncItem, so the omitEmpty marks of that table decide what each entry of
// the list contains.
constexpr auto kPriceSyncRequest = describe<PriceSyncRequest>("PriceSyncRequest",
    field("realm", &PriceSyncRequest::Realm),
    field("faction", &PriceSyncRequest::Faction),
    field("scanTime", &PriceSyncRequest::ScanTime),
    field("items", &PriceSyncRequest::Items));

// The request spells its keys in camel case (scanTime), its answer in snake case (items_received).
constexpr auto kPriceSyncResponse = describe<PriceSyncResponse>("PriceSyncResponse",
    field("status", &PriceSyncResponse::Status),
    field("items_received", &PriceSyncResponse::ItemsReceived),
    field("realm", &PriceSyncResponse::Realm),
    field("faction", &PriceSyncResponse::Faction));

// Serves as the value type of a character's professions and is only written, so it has no
// from_json.
constexpr auto kProfessionSkill = describe<ProfessionSkill>("ProfessionSkill",
    field("skill", &ProfessionSkill::Skill),
    field("maxSkill", &ProfessionSkill::MaxSkill));

// The first four fields carry no omitEmpty, so isMain is written for a secondary character too, as
// false. The key class is a C++ keyword and cannot name a member, which is why the string and
// ClassName differ.
constexpr auto kCharacterSyncRequest = describe<CharacterSyncRequest>("CharacterSyncRequest",
    field("name", &CharacterSyncRequest::Name),
    field("realm", &CharacterSyncRequest::Realm),
    field("faction", &CharacterSyncRequest::Faction),
    field("isMain", &CharacterSyncRequest::IsMain),
    field("race", &CharacterSyncRequest::Race, omitEmpty),
    field("class", &CharacterSyncRequest::ClassName, omitEmpty),
    field("level", &CharacterSyncRequest::Level, omitEmpty),
    field("gold", &CharacterSyncRequest::Gold, omitEmpty),
    field("professions", &CharacterSyncRequest::Professions, omitEmpty));

constexpr auto kCharacterSyncResponse = describe<CharacterSyncResponse>("CharacterSyncResponse",
    field("status", &CharacterSyncResponse::Status),
    field("characters", &CharacterSyncResponse::Characters));

constexpr auto kCrowdPriceItem = describe<CrowdPriceItem>("CrowdPriceItem",
    field("item_id", &CrowdPriceItem::ItemID),
    field("item_name", &CrowdPriceItem::ItemName),
    field("min_price", &CrowdPriceItem::MinPrice),
    field("max_price", &CrowdPriceItem::MaxPrice),
    field("avg_price", &CrowdPriceItem::AvgPrice),
    field("median_price", &CrowdPriceItem::MedianPrice),
    field("num_reports", &CrowdPriceItem::NumReports),
    field("last_updated", &CrowdPriceItem::LastUpdated));

constexpr auto kCrowdPricesResponse = describe<CrowdPricesResponse>("CrowdPricesResponse",
    field("realm", &CrowdPricesResponse::Realm),
    field("faction", &CrowdPricesResponse::Faction),
    field("item_count", &CrowdPricesResponse::ItemCount),
    field("last_aggregation", &CrowdPricesResponse::LastAggregation),
    field("items", &CrowdPricesResponse::Items));

// Like the chat message and the suggested action, this record travels in both directions with one
// table.
constexpr auto kCrowdRealm = describe<CrowdRealm>("CrowdRealm",
    field("realm", &CrowdRealm::Realm),
    field("faction", &CrowdRealm::Faction),
    field("item_count", &CrowdRealm::ItemCount),
    field("last_updated", &CrowdRealm::LastUpdated));

// Question, response and provider are written in any case; the rest is context that a log entry
// may lack.
constexpr auto kQueryLogRequest = describe<QueryLogRequest>("QueryLogRequest",
    field("question", &QueryLogRequest::Question),
    field("response", &QueryLogRequest::Response),
    field("provider", &QueryLogRequest::Provider),
    field("realm", &QueryLogRequest::Realm, omitEmpty),
    field("faction", &QueryLogRequest::Faction, omitEmpty),
    field("totalGold", &QueryLogRequest::TotalGold, omitEmpty),
    field("responseTimeMs", &QueryLogRequest::ResponseTimeMs, omitEmpty),
    field("conversationId", &QueryLogRequest::ConversationId, omitEmpty));
// clang-format on

}  // namespace

// Only within this file: a character's professions are written through it.
void to_json(json& j, const ProfessionSkill& v) { jsonrecord::write(j, v, kProfessionSkill); }

// These overloads have to stay in velmora::cloud, the namespace of the structs, because
// nlohmann::json finds them by argument-dependent lookup. A new message needs its table above and
// an overload here for each direction it travels.
void to_json(json& j, const ChatMessage& v) { jsonrecord::write(j, v, kChatMessage); }
void from_json(const json& j, ChatMessage& v) { jsonrecord::read(j, v, kChatMessage); }
void to_json(json& j, const SuggestedAction& v) { jsonrecord::write(j, v, kSuggestedAction); }
void from_json(const json& j, SuggestedAction& v) { jsonrecord::read(j, v, kSuggestedAction); }
void from_json(const json& j, ChatResponse& v) { jsonrecord::read(j, v, kChatResponse); }
void from_json(const json& j, DeviceAuthResponse& v) { jsonrecord::read(j, v, kDeviceAuthResponse); }
void from_json(const json& j, UserInfo& v) { jsonrecord::read(j, v, kUserInfo); }
void to_json(json& j, const PriceSyncItem& v) { jsonrecord::write(j, v, kPriceSyncItem); }
void to_json(json& j, const PriceSyncRequest& v) { jsonrecord::write(j, v, kPriceSyncRequest); }
void from_json(const json& j, PriceSyncResponse& v) { jsonrecord::read(j, v, kPriceSyncResponse); }
void to_json(json& j, const CharacterSyncRequest& v) { jsonrecord::write(j, v, kCharacterSyncRequest); }
void from_json(const json& j, CharacterSyncResponse& v) { jsonrecord::read(j, v, kCharacterSyncResponse); }
void from_json(const json& j, CrowdPriceItem& v) { jsonrecord::read(j, v, kCrowdPriceItem); }
void from_json(const json& j, CrowdPricesResponse& v) { jsonrecord::read(j, v, kCrowdPricesResponse); }
void to_json(json& j, const CrowdRealm& v) { jsonrecord::write(j, v, kCrowdRealm); }
void from_json(const json& j, CrowdRealm& v) { jsonrecord::read(j, v, kCrowdRealm); }
void to_json(json& j, const QueryLogRequest& v) { jsonrecord::write(j, v, kQueryLogRequest); }

}  // namespace velmora::cloud
