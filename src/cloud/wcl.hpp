#pragma once
// Records of the raid-log proxy. They are handed to the user interface under
// the keys they arrived with; the free-form parts are kept as received.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmora::cloud {

// A JSON object passed through unchanged; shared and never modified.
class FreeForm {
public:
    FreeForm() = default;
    explicit FreeForm(const nlohmann::json& value);
    // Absent, null, or an object without keys.
    bool empty() const;
    // Null when absent.
    const nlohmann::json* get() const { return value_.get(); }

private:
    std::shared_ptr<const nlohmann::json> value_;
};

struct WCLHealthResponse {
    bool Configured = false;
    bool Connected = false;
};

struct WCLExpansion {
    int64_t ID = 0;
    std::string Name;
};

struct WCLEncounter {
    int64_t ID = 0;
    std::string Name;
};

struct WCLZone {
    int64_t ID = 0;
    std::string Name;
    WCLExpansion Expansion;
    std::vector<WCLEncounter> Encounters;
};

struct WCLCharacter {
    int64_t ID = 0;
    std::string Name;
    int64_t ClassID = 0;
    FreeForm Server;
    FreeForm Faction;
    FreeForm GameData;
};

struct WCLCharacterParses {
    int64_t ID = 0;
    std::string Name;
    int64_t ClassID = 0;
    FreeForm Server;
    FreeForm ZoneRankings;
};

struct WCLEncounterRankings {
    int64_t ID = 0;
    std::string Name;
    int64_t ClassID = 0;
    FreeForm EncounterRankings;
};

struct WCLWorldRankings {
    int64_t ID = 0;
    std::string Name;
    FreeForm CharacterRankings;
};

struct WCLReport {
    std::string Code;
    std::string Title;
    int64_t StartTime = 0;
    int64_t EndTime = 0;
    FreeForm Zone;
    FreeForm Owner;
    FreeForm Guild;
    std::vector<FreeForm> Fights;
    FreeForm MasterData;
};

struct WCLFightSummary {
    std::string Code;
    std::string Title;
    int64_t StartTime = 0;
    int64_t EndTime = 0;
    std::vector<FreeForm> Fights;
    FreeForm DamageDone;
    FreeForm HealingDone;
    FreeForm DamageTaken;
    FreeForm Casts;
    FreeForm Deaths;
    FreeForm MasterData;
    int64_t PlayerID = 0;
    std::string PlayerName;
};

struct WCLFightTable {
    std::string Code;
    std::string Title;
    FreeForm Table;
    std::vector<FreeForm> Fights;
    FreeForm MasterData;
};

struct WCLFightGraph {
    std::string Code;
    FreeForm Graph;
};

// JSON forms (wcl_json.cpp); empty members are left out as the service's
// records mark them.
void to_json(nlohmann::json& j, const FreeForm& value);
void from_json(const nlohmann::json& j, FreeForm& value);
#define VELMORA_WCL_JSON(Record)                                 \
    void to_json(nlohmann::json& j, const Record& value);        \
    void from_json(const nlohmann::json& j, Record& value);
VELMORA_WCL_JSON(WCLHealthResponse)
VELMORA_WCL_JSON(WCLExpansion)
VELMORA_WCL_JSON(WCLEncounter)
VELMORA_WCL_JSON(WCLZone)
VELMORA_WCL_JSON(WCLCharacter)
VELMORA_WCL_JSON(WCLCharacterParses)
VELMORA_WCL_JSON(WCLEncounterRankings)
VELMORA_WCL_JSON(WCLWorldRankings)
VELMORA_WCL_JSON(WCLReport)
VELMORA_WCL_JSON(WCLFightSummary)
VELMORA_WCL_JSON(WCLFightTable)
VELMORA_WCL_JSON(WCLFightGraph)
#undef VELMORA_WCL_JSON

}  // namespace velmora::cloud
