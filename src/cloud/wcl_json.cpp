/*
 * Converts the raid-log records to and from JSON. Each record has one constexpr table pairing JSON
 * keys with members, and its to_json and from_json both go through that table, so the two
 * directions cannot drift apart. A member added to a struct needs a line in its table, or it is
 * neither written nor read. Parts without a struct of their own travel as FreeForm, which holds a
 * shared read-only copy of the JSON value.
 */
#include "cloud/wcl.hpp"
#include "core/json_record.hpp"

namespace velmora::cloud {

using jsonrecord::describe;
using jsonrecord::field;
using jsonrecord::omitEmpty;
using nlohmann::json;

// Copies the JSON once; copies of this FreeForm then share that one value, which is const and so
// needs no further copying.
FreeForm::FreeForm(const json& value) : value_(std::make_shared<const json>(value)) {}

// The pointer is tested first because a default-made FreeForm has none. Only objects are checked
// for keys: {} is empty, but an array, even [], is not.
bool FreeForm::empty() const { return !value_ || value_->is_null() || (value_->is_object() && value_->empty()); }

// An absent value is written as null. Both branches must have the type json, hence the explicit
// json(nullptr).
void to_json(json& j, const FreeForm& value) { j = value.get() ? *value.get() : json(nullptr); }

void from_json(const json& j, FreeForm& value) {
    // When the check answers false, value keeps what it held before; it is not reset to absent.
    if (!jsonread::isRecord(j, "object")) return;
    // Assigns a new FreeForm instead of changing the held JSON, so other copies sharing the old
    // value are unaffected.
    value = FreeForm(j);
}

namespace {

// Decides whether a zone carries an expansion, since the nested struct itself is always there.
// Either part is enough: ID 0 with a name still counts, while ID 0 with an empty name does not.
bool hasExpansion(const WCLZone& zone) { return zone.Expansion.ID != 0 || !zone.Expansion.Name.empty(); }

// clang-format off
constexpr auto kHealthResponse = describe<WCLHealthResponse>("WCLHealthResponse",
    field("configured", &WCLHealthResponse::Configured),
    field("connected", &WCLHealthResponse::Connected));

// Neither field is marked omitEmpty, so an ID of 0 and an empty name are written out as they are.
constexpr auto kExpansion = describe<WCLExpansion>("WCLExpansion",
    field("id", &WCLExpansion::ID),
    field("name", &WCLExpansion::Name));

constexpr auto kEncounter = describe<WCLEncounter>("WCLEncounter",
    field("id", &WCLEncounter::ID),
    field("name", &WCLEncounter::Name));

// The expansion is governed by hasExpansion, the encounter list by omitEmpty; id and name are
// written in any case.
constexpr auto kZone = describe<WCLZone>("WCLZone",
    field("id", &WCLZone::ID),
    field("name", &WCLZone::Name),
    field("expansion", &WCLZone::Expansion, hasExpansion),
    field("encounters", &WCLZone::Encounters, omitEmpty));

// Only the name is unconditional: a character with nothing else set is written with the single key
// "name". An ID or class ID of 0 therefore means not given, and a reader of the output cannot tell
// the two apart.
constexpr auto kCharacter = describe<WCLCharacter>("WCLCharacter",
    field("id", &WCLCharacter::ID, omitEmpty),
    field("name", &WCLCharacter::Name),
    field("classID", &WCLCharacter::ClassID, omitEmpty),
    field("server", &WCLCharacter::Server, omitEmpty),
    field("faction", &WCLCharacter::Faction, omitEmpty),
    field("gameData", &WCLCharacter::GameData, omitEmpty));

// The keys are case-sensitive and must stay as spelled, such as "classID" with a capital D,
// whatever the members are called.
constexpr auto kCharacterParses = describe<WCLCharacterParses>("WCLCharacterParses",
    field("id", &WCLCharacterParses::ID, omitEmpty),
    field("name", &WCLCharacterParses::Name),
    field("classID", &WCLCharacterParses::ClassID, omitEmpty),
    field("server", &WCLCharacterParses::Server, omitEmpty),
    field("zoneRankings", &WCLCharacterParses::ZoneRankings, omitEmpty));

// Differs from the parses table in its free-form part and in having no server.
constexpr auto kEncounterRankings = describe<WCLEncounterRankings>("WCLEncounterRankings",
    field("id", &WCLEncounterRankings::ID, omitEmpty),
    field("name", &WCLEncounterRankings::Name),
    field("classID", &WCLEncounterRankings::ClassID, omitEmpty),
    field("encounterRankings", &WCLEncounterRankings::EncounterRankings, omitEmpty));

// Unlike in the character tables, id is not marked omitEmpty here, so 0 is written too.
constexpr auto kWorldRankings = describe<WCLWorldRankings>("WCLWorldRankings",
    field("id", &WCLWorldRankings::ID),
    field("name", &WCLWorldRankings::Name),
    field("characterRankings", &WCLWorldRankings::CharacterRankings, omitEmpty));

// The code is the one key present in any written report. A start or end time of 0 is left out, so
// 0 stands for unknown rather than for a moment in time.
constexpr auto kReport = describe<WCLReport>("WCLReport",
    field("code", &WCLReport::Code),
    field("title", &WCLReport::Title, omitEmpty),
    field("startTime", &WCLReport::StartTime, omitEmpty),
    field("endTime", &WCLReport::EndTime, omitEmpty),
    field("zone", &WCLReport::Zone, omitEmpty),
    field("owner", &WCLReport::Owner, omitEmpty),
    field("guild", &WCLReport::Guild, omitEmpty),
    field("fights", &WCLReport::Fights, omitEmpty),
    field("masterData", &WCLReport::MasterData, omitEmpty));

// Each table of the summary is a separate free-form member, so a summary holding only some of them
// is written with just those keys. A player ID of 0 or an empty player name is left out, each on
// its own.
constexpr auto kFightSummary = describe<WCLFightSummary>("WCLFightSummary",
    field("code", &WCLFightSummary::Code),
    field("title", &WCLFightSummary::Title, omitEmpty),
    field("startTime", &WCLFightSummary::StartTime, omitEmpty),
    field("endTime", &WCLFightSummary::EndTime, omitEmpty),
    field("fights", &WCLFightSummary::Fights, omitEmpty),
    field("damageDone", &WCLFightSummary::DamageDone, omitEmpty),
    field("healingDone", &WCLFightSummary::HealingDone, omitEmpty),
    field("damageTaken", &WCLFightSummary::DamageTaken, omitEmpty),
    field("casts", &WCLFightSummary::Casts, omitEmpty),
    field("deaths", &WCLFightSummary::Deaths, omitEmpty),
    field("masterData", &WCLFightSummary::MasterData, omitEmpty),
    field("playerID", &WCLFightSummary::PlayerID, omitEmpty),
    field("playerName", &WCLFightSummary::PlayerName, omitEmpty));

// The single free-form table sits under "table", where the summary has one key for each kind.
constexpr auto kFightTable = describe<WCLFightTable>("WCLFightTable",
    field("code", &WCLFightTable::Code),
    field("title", &WCLFightTable::Title, omitEmpty),
    field("table", &WCLFightTable::Table, omitEmpty),
    field("fights", &WCLFightTable::Fights, omitEmpty),
    field("masterData", &WCLFightTable::MasterData, omitEmpty));

// With no graph, only the code is written.
constexpr auto kFightGraph = describe<WCLFightGraph>("WCLFightGraph",
    field("code", &WCLFightGraph::Code),
    field("graph", &WCLFightGraph::Graph, omitEmpty));
// clang-format on

}  // namespace

// These pairs must stay in the records' own namespace, outside the unnamed one above, because
// nlohmann::json finds them by argument-dependent lookup. Each pair must name the same table in
// both directions.
void to_json(json& j, const WCLHealthResponse& v) { jsonrecord::write(j, v, kHealthResponse); }
void from_json(const json& j, WCLHealthResponse& v) { jsonrecord::read(j, v, kHealthResponse); }
void to_json(json& j, const WCLExpansion& v) { jsonrecord::write(j, v, kExpansion); }
void from_json(const json& j, WCLExpansion& v) { jsonrecord::read(j, v, kExpansion); }
void to_json(json& j, const WCLEncounter& v) { jsonrecord::write(j, v, kEncounter); }
void from_json(const json& j, WCLEncounter& v) { jsonrecord::read(j, v, kEncounter); }
void to_json(json& j, const WCLZone& v) { jsonrecord::write(j, v, kZone); }
void from_json(const json& j, WCLZone& v) { jsonrecord::read(j, v, kZone); }
void to_json(json& j, const WCLCharacter& v) { jsonrecord::write(j, v, kCharacter); }
void from_json(const json& j, WCLCharacter& v) { jsonrecord::read(j, v, kCharacter); }
void to_json(json& j, const WCLCharacterParses& v) { jsonrecord::write(j, v, kCharacterParses); }
void from_json(const json& j, WCLCharacterParses& v) { jsonrecord::read(j, v, kCharacterParses); }
void to_json(json& j, const WCLEncounterRankings& v) { jsonrecord::write(j, v, kEncounterRankings); }
void from_json(const json& j, WCLEncounterRankings& v) { jsonrecord::read(j, v, kEncounterRankings); }
void to_json(json& j, const WCLWorldRankings& v) { jsonrecord::write(j, v, kWorldRankings); }
void from_json(const json& j, WCLWorldRankings& v) { jsonrecord::read(j, v, kWorldRankings); }
void to_json(json& j, const WCLReport& v) { jsonrecord::write(j, v, kReport); }
void from_json(const json& j, WCLReport& v) { jsonrecord::read(j, v, kReport); }
void to_json(json& j, const WCLFightSummary& v) { jsonrecord::write(j, v, kFightSummary); }
void from_json(const json& j, WCLFightSummary& v) { jsonrecord::read(j, v, kFightSummary); }
void to_json(json& j, const WCLFightTable& v) { jsonrecord::write(j, v, kFightTable); }
void from_json(const json& j, WCLFightTable& v) { jsonrecord::read(j, v, kFightTable); }
void to_json(json& j, const WCLFightGraph& v) { jsonrecord::write(j, v, kFightGraph); }
void from_json(const json& j, WCLFightGraph& v) { jsonrecord::read(j, v, kFightGraph); }

}  // namespace velmora::cloud
