#pragma once
// The wire records the program's cloud client and the cloud service
// exchange. Field names follow the JSON keys; the keys themselves live in
// records_json.cpp. Received records are decoded leniently (unknown keys
// ignored, missing or null keys left at zero).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmora::cloud {

// One conversation turn ("role" is "user" or "assistant").
struct ChatMessage {
    std::string Role;
    std::string Content;
    bool operator==(const ChatMessage&) const = default;
};

struct SuggestedAction {
    std::string Character;
    std::string Action;
    int64_t Profit = 0;  // copper
    bool operator==(const SuggestedAction&) const = default;
};

struct ChatResponse {
    std::string Response;
    std::vector<std::string> Sources;
    std::vector<SuggestedAction> SuggestedActions;
    bool operator==(const ChatResponse&) const = default;
};

struct DeviceAuthResponse {
    std::string Token;
    std::string UserID;
    bool IsAnonymous = false;
};

struct UserInfo {
    std::string ID;
    std::string Email;
    std::string Name;
    std::string Picture;
    std::string CreatedAt;
};

struct PriceSyncItem {
    int64_t ItemID = 0;
    std::string Name;
    int64_t Price = 0;  // copper
    int64_t Quantity = 0;
};

struct PriceSyncRequest {
    std::string Realm;
    std::string Faction;
    int64_t ScanTime = 0;
    std::vector<PriceSyncItem> Items;
};

struct PriceSyncResponse {
    std::string Status;
    int64_t ItemsReceived = 0;
    std::string Realm;
    std::string Faction;
};

struct ProfessionSkill {
    int64_t Skill = 0;
    int64_t MaxSkill = 0;
};

struct CharacterSyncRequest {
    std::string Name;
    std::string Realm;
    std::string Faction;
    std::string Race;
    std::string ClassName;
    int64_t Level = 0;
    std::map<std::string, ProfessionSkill> Professions;
    int64_t Gold = 0;  // copper
    bool IsMain = false;
};

struct CharacterSyncResponse {
    std::string Status;
    int64_t Characters = 0;
};

struct CrowdPriceItem {
    int64_t ItemID = 0;
    std::string ItemName;
    int64_t MinPrice = 0;
    int64_t MaxPrice = 0;
    int64_t AvgPrice = 0;
    int64_t MedianPrice = 0;
    int64_t NumReports = 0;
    std::string LastUpdated;
    bool operator==(const CrowdPriceItem&) const = default;
};

struct CrowdPricesResponse {
    std::string Realm;
    std::string Faction;
    int64_t ItemCount = 0;
    std::string LastAggregation;
    std::map<std::string, CrowdPriceItem> Items;  // keyed by the item ID in decimal
};

struct CrowdRealm {
    std::string Realm;
    std::string Faction;
    int64_t ItemCount = 0;
    std::string LastUpdated;
    bool operator==(const CrowdRealm&) const = default;
};

struct QueryLogRequest {
    std::string Question;
    std::string Response;
    std::string Provider;
    std::string Realm;
    std::string Faction;
    int64_t TotalGold = 0;
    int64_t ResponseTimeMs = 0;
    std::string ConversationId;
};

// JSON forms, found by argument-dependent lookup (records_json.cpp). Writers
// follow the service's keys and omissions; readers throw nlohmann exceptions on
// a value of the wrong type, which the client turns into a decode failure.
void to_json(nlohmann::json& j, const ChatMessage& value);
void from_json(const nlohmann::json& j, ChatMessage& value);
void to_json(nlohmann::json& j, const SuggestedAction& value);
void from_json(const nlohmann::json& j, SuggestedAction& value);
void from_json(const nlohmann::json& j, ChatResponse& value);
void from_json(const nlohmann::json& j, DeviceAuthResponse& value);
void from_json(const nlohmann::json& j, UserInfo& value);
void to_json(nlohmann::json& j, const PriceSyncItem& value);
void to_json(nlohmann::json& j, const PriceSyncRequest& value);
void from_json(const nlohmann::json& j, PriceSyncResponse& value);
void to_json(nlohmann::json& j, const CharacterSyncRequest& value);
void from_json(const nlohmann::json& j, CharacterSyncResponse& value);
void from_json(const nlohmann::json& j, CrowdPriceItem& value);
void from_json(const nlohmann::json& j, CrowdPricesResponse& value);
void to_json(nlohmann::json& j, const CrowdRealm& value);
void from_json(const nlohmann::json& j, CrowdRealm& value);
void to_json(nlohmann::json& j, const QueryLogRequest& value);

}  // namespace velmora::cloud
