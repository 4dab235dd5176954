/*
 * Converts the message structs to and from JSON by hand, with one to_json or from_json per struct
 * and direction. Writers build an object from the required keys and then let putIfSet add the
 * optional ones. Readers first ask isRecord whether the value can be read as the named record,
 * then hand each key and its member to jsonread::field. Nested records are converted by the
 * overload of their own type, which nlohmann::json finds in this namespace.
 */
#include "cloud/json_read.hpp"
#include "cloud/wire.hpp"

namespace velmora::cloud {

using jsonread::field;
using jsonread::isRecord;
using nlohmann::json;

namespace {

// An empty string leaves the key out entirely instead of writing "". The json passed in must
// already be an object or null, because operator[] with a string key throws on other kinds.
void putIfSet(json& j, const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
}
// Zero counts as unset: a level of 60 gives "level":60, while 0 gives no key, so the receiver
// cannot tell zero from unknown.
void putIfSet(json& j, const char* key, int64_t value) {
    if (value != 0) j[key] = value;
}

}  // namespace

// nlohmann::json makes an object of a braced list when each entry is a pair that starts with a
// string.
void to_json(json& j, const ChatMessage& value) {
    j = json{{"role", value.Role}, {"content", value.Content}};
}
void from_json(const json& j, ChatMessage& value) {
    // When isRecord answers false, the function returns before touching the struct, which keeps
    // the values it had. The other readers follow the same pattern.
    if (!isRecord(j, "ChatMessage")) return;
    field(j, "role", value.Role);
    field(j, "content", value.Content);
}

void to_json(json& j, const SuggestedAction& value) {
    j = json{{"character", value.Character}, {"action", value.Action}};
    // Has to follow the assignment above, which replaces the whole of j and would discard a key
    // added earlier.
    putIfSet(j, "profit", value.Profit);
}
void from_json(const json& j, SuggestedAction& value) {
    if (!isRecord(j, "SuggestedAction")) return;
    field(j, "character", value.Character);
    field(j, "action", value.Action);
    field(j, "profit", value.Profit);
}

void from_json(const json& j, ChatResponse& value) {
    if (!isRecord(j, "ChatResponse")) return;
    field(j, "response", value.Response);
    field(j, "sources", value.Sources);
    field(j, "suggestedActions", value.SuggestedActions);
}

void from_json(const json& j, DeviceAuthResponse& value) {
    if (!isRecord(j, "DeviceAuthResponse")) return;
    field(j, "token", value.Token);
    field(j, "user_id", value.UserID);
    field(j, "is_anonymous", value.IsAnonymous);
}

void from_json(const json& j, UserInfo& value) {
    if (!isRecord(j, "UserInfo")) return;
    field(j, "id", value.ID);
    field(j, "email", value.Email);
    field(j, "name", value.Name);
    field(j, "picture", value.Picture);
    field(j, "created_at", value.CreatedAt);
}

void to_json(json& j, const PriceSyncItem& value) {
    j = json{{"itemId", value.ItemID}, {"price", value.Price}};
    putIfSet(j, "name", value.Name);
    putIfSet(j, "quantity", value.Quantity);
}

// The items are converted one by one through PriceSyncItem's to_json, so each entry leaves out its
// own empty name or zero quantity.
void to_json(json& j, const PriceSyncRequest& value) {
    j = json{{"realm", value.Realm}, {"faction", value.Faction}, {"scanTime", value.ScanTime}, {"items", value.Items}};
}

void from_json(const json& j, PriceSyncResponse& value) {
    if (!isRecord(j, "PriceSyncResponse")) return;
    field(j, "status", value.Status);
    field(j, "items_received", value.ItemsReceived);
    field(j, "realm", value.Realm);
    field(j, "faction", value.Faction);
}

void to_json(json& j, const CharacterSyncRequest& value) {
    // These four keys are written whatever they hold, so isMain appears as false too; the optional
    // ones follow.
    j = json{{"name", value.Name}, {"realm", value.Realm}, {"faction", value.Faction}, {"isMain", value.IsMain}};
    putIfSet(j, "race", value.Race);
    putIfSet(j, "class", value.ClassName);
    putIfSet(j, "level", value.Level);
    putIfSet(j, "gold", value.Gold);
    // Without professions the key is left out, not written as an empty object.
    if (!value.Professions.empty()) {
        json professions = json::object();
        for (const auto& [name, skill] : value.Professions) {
            // The profession's name becomes the key, not a field: a skill of 150 out of 225 gives
            // "Alchemy":{"skill":150,"maxSkill":225}.
            professions[name] = json{{"skill", skill.Skill}, {"maxSkill", skill.MaxSkill}};
        }
        j["professions"] = std::move(professions);
    }
}

void from_json(const json& j, CharacterSyncResponse& value) {
    if (!isRecord(j, "CharacterSyncResponse")) return;
    field(j, "status", value.Status);
    field(j, "characters", value.Characters);
}

void from_json(const json& j, CrowdPriceItem& value) {
    if (!isRecord(j, "CrowdPriceItem")) return;
    field(j, "item_id", value.ItemID);
    field(j, "item_name", value.ItemName);
    field(j, "min_price", value.MinPrice);
    field(j, "max_price", value.MaxPrice);
    field(j, "avg_price", value.AvgPrice);
    field(j, "median_price", value.MedianPrice);
    field(j, "num_reports", value.NumReports);
    field(j, "last_updated", value.LastUpdated);
}

void from_json(const json& j, CrowdPricesResponse& value) {
    if (!isRecord(j, "CrowdPricesResponse")) return;
    field(j, "realm", value.Realm);
    field(j, "faction", value.Faction);
    field(j, "item_count", value.ItemCount);
    field(j, "last_aggregation", value.LastAggregation);
    // Each entry goes through CrowdPriceItem's from_json, including its isRecord check.
    field(j, "items", value.Items);
}

void to_json(json& j, const CrowdRealm& value) {
    j = json{{"realm", value.Realm},
             {"faction", value.Faction},
             {"item_count", value.ItemCount},
             {"last_updated", value.LastUpdated}};
}
void from_json(const json& j, CrowdRealm& value) {
    if (!isRecord(j, "CrowdRealm")) return;
    field(j, "realm", value.Realm);
    field(j, "faction", value.Faction);
    field(j, "item_count", value.ItemCount);
    field(j, "last_updated", value.LastUpdated);
}

void to_json(json& j, const QueryLogRequest& value) {
    // The question, response and provider are written even when empty; the context below only when
    // set.
    j = json{{"question", value.Question}, {"response", value.Response}, {"provider", value.Provider}};
    putIfSet(j, "realm", value.Realm);
    putIfSet(j, "faction", value.Faction);
    putIfSet(j, "totalGold", value.TotalGold);
    putIfSet(j, "responseTimeMs", value.ResponseTimeMs);
    putIfSet(j, "conversationId", value.ConversationId);
}

}  // namespace velmora::cloud
