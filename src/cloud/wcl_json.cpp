#include "cloud/json_read.hpp"
#include "cloud/wcl.hpp"

namespace velmora::cloud {

using jsonread::field;
using jsonread::isRecord;
using nlohmann::json;

FreeForm::FreeForm(const json& value) : value_(std::make_shared<const json>(value)) {}

bool FreeForm::empty() const { return !value_ || value_->is_null() || (value_->is_object() && value_->empty()); }

void to_json(json& j, const FreeForm& value) { j = value.get() ? *value.get() : json(nullptr); }

void from_json(const json& j, FreeForm& value) {
    if (!isRecord(j, "object")) return;
    value = FreeForm(j);
}

namespace {

void putIfSet(json& j, const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
}
void putIfSet(json& j, const char* key, int64_t value) {
    if (value != 0) j[key] = value;
}
void putIfSet(json& j, const char* key, const FreeForm& value) {
    if (!value.empty()) j[key] = value;
}
template <typename T>
void putIfSet(json& j, const char* key, const std::vector<T>& value) {
    if (!value.empty()) j[key] = value;
}

}  // namespace

void to_json(json& j, const WCLHealthResponse& v) { j = json{{"configured", v.Configured}, {"connected", v.Connected}}; }
void from_json(const json& j, WCLHealthResponse& v) {
    if (!isRecord(j, "WCLHealthResponse")) return;
    field(j, "configured", v.Configured);
    field(j, "connected", v.Connected);
}

void to_json(json& j, const WCLExpansion& v) { j = json{{"id", v.ID}, {"name", v.Name}}; }
void from_json(const json& j, WCLExpansion& v) {
    if (!isRecord(j, "WCLExpansion")) return;
    field(j, "id", v.ID);
    field(j, "name", v.Name);
}

void to_json(json& j, const WCLEncounter& v) { j = json{{"id", v.ID}, {"name", v.Name}}; }
void from_json(const json& j, WCLEncounter& v) {
    if (!isRecord(j, "WCLEncounter")) return;
    field(j, "id", v.ID);
    field(j, "name", v.Name);
}

void to_json(json& j, const WCLZone& v) {
    j = json{{"id", v.ID}, {"name", v.Name}};
    if (v.Expansion.ID != 0 || !v.Expansion.Name.empty()) j["expansion"] = v.Expansion;
    putIfSet(j, "encounters", v.Encounters);
}
void from_json(const json& j, WCLZone& v) {
    if (!isRecord(j, "WCLZone")) return;
    field(j, "id", v.ID);
    field(j, "name", v.Name);
    field(j, "expansion", v.Expansion);
    field(j, "encounters", v.Encounters);
}

void to_json(json& j, const WCLCharacter& v) {
    j = json{{"name", v.Name}};
    putIfSet(j, "id", v.ID);
    putIfSet(j, "classID", v.ClassID);
    putIfSet(j, "server", v.Server);
    putIfSet(j, "faction", v.Faction);
    putIfSet(j, "gameData", v.GameData);
}
void from_json(const json& j, WCLCharacter& v) {
    if (!isRecord(j, "WCLCharacter")) return;
    field(j, "id", v.ID);
    field(j, "name", v.Name);
    field(j, "classID", v.ClassID);
    field(j, "server", v.Server);
    field(j, "faction", v.Faction);
    field(j, "gameData", v.GameData);
}

void to_json(json& j, const WCLCharacterParses& v) {
    j = json{{"name", v.Name}};
    putIfSet(j, "id", v.ID);
    putIfSet(j, "classID", v.ClassID);
    putIfSet(j, "server", v.Server);
    putIfSet(j, "zoneRankings", v.ZoneRankings);
}
void from_json(const json& j, WCLCharacterParses& v) {
    if (!isRecord(j, "WCLCharacterParses")) return;
    field(j, "id", v.ID);
    field(j, "name", v.Name);
    field(j, "classID", v.ClassID);
    field(j, "server", v.Server);
    field(j, "zoneRankings", v.ZoneRankings);
}

void to_json(json& j, const WCLEncounterRankings& v) {
    j = json{{"name", v.Name}};
    putIfSet(j, "id", v.ID);
    putIfSet(j, "classID", v.ClassID);
    putIfSet(j, "encounterRankings", v.EncounterRankings);
}
void from_json(const json& j, WCLEncounterRankings& v) {
    if (!isRecord(j, "WCLEncounterRankings")) return;
    field(j, "id", v.ID);
    field(j, "name", v.Name);
    field(j, "classID", v.ClassID);
    field(j, "encounterRankings", v.EncounterRankings);
}

void to_json(json& j, const WCLWorldRankings& v) {
    j = json{{"id", v.ID}, {"name", v.Name}};
    putIfSet(j, "characterRankings", v.CharacterRankings);
}
void from_json(const json& j, WCLWorldRankings& v) {
    if (!isRecord(j, "WCLWorldRankings")) return;
    field(j, "id", v.ID);
    field(j, "name", v.Name);
    field(j, "characterRankings", v.CharacterRankings);
}

void to_json(json& j, const WCLReport& v) {
    j = json{{"code", v.Code}};
    putIfSet(j, "title", v.Title);
    putIfSet(j, "startTime", v.StartTime);
    putIfSet(j, "endTime", v.EndTime);
    putIfSet(j, "zone", v.Zone);
    putIfSet(j, "owner", v.Owner);
    putIfSet(j, "guild", v.Guild);
    putIfSet(j, "fights", v.Fights);
    putIfSet(j, "masterData", v.MasterData);
}
void from_json(const json& j, WCLReport& v) {
    if (!isRecord(j, "WCLReport")) return;
    field(j, "code", v.Code);
    field(j, "title", v.Title);
    field(j, "startTime", v.StartTime);
    field(j, "endTime", v.EndTime);
    field(j, "zone", v.Zone);
    field(j, "owner", v.Owner);
    field(j, "guild", v.Guild);
    field(j, "fights", v.Fights);
    field(j, "masterData", v.MasterData);
}

void to_json(json& j, const WCLFightSummary& v) {
    j = json{{"code", v.Code}};
    putIfSet(j, "title", v.Title);
    putIfSet(j, "startTime", v.StartTime);
    putIfSet(j, "endTime", v.EndTime);
    putIfSet(j, "fights", v.Fights);
    putIfSet(j, "damageDone", v.DamageDone);
    putIfSet(j, "healingDone", v.HealingDone);
    putIfSet(j, "damageTaken", v.DamageTaken);
    putIfSet(j, "casts", v.Casts);
    putIfSet(j, "deaths", v.Deaths);
    putIfSet(j, "masterData", v.MasterData);
    putIfSet(j, "playerID", v.PlayerID);
    putIfSet(j, "playerName", v.PlayerName);
}
void from_json(const json& j, WCLFightSummary& v) {
    if (!isRecord(j, "WCLFightSummary")) return;
    field(j, "code", v.Code);
    field(j, "title", v.Title);
    field(j, "startTime", v.StartTime);
    field(j, "endTime", v.EndTime);
    field(j, "fights", v.Fights);
    field(j, "damageDone", v.DamageDone);
    field(j, "healingDone", v.HealingDone);
    field(j, "damageTaken", v.DamageTaken);
    field(j, "casts", v.Casts);
    field(j, "deaths", v.Deaths);
    field(j, "masterData", v.MasterData);
    field(j, "playerID", v.PlayerID);
    field(j, "playerName", v.PlayerName);
}

void to_json(json& j, const WCLFightTable& v) {
    j = json{{"code", v.Code}};
    putIfSet(j, "title", v.Title);
    putIfSet(j, "table", v.Table);
    putIfSet(j, "fights", v.Fights);
    putIfSet(j, "masterData", v.MasterData);
}
void from_json(const json& j, WCLFightTable& v) {
    if (!isRecord(j, "WCLFightTable")) return;
    field(j, "code", v.Code);
    field(j, "title", v.Title);
    field(j, "table", v.Table);
    field(j, "fights", v.Fights);
    field(j, "masterData", v.MasterData);
}

void to_json(json& j, const WCLFightGraph& v) {
    j = json{{"code", v.Code}};
    putIfSet(j, "graph", v.Graph);
}
void from_json(const json& j, WCLFightGraph& v) {
    if (!isRecord(j, "WCLFightGraph")) return;
    field(j, "code", v.Code);
    field(j, "graph", v.Graph);
}

}  // namespace velmora::cloud
