/*
 * Answers raid-log look-ups by turning a path and query into GraphQL requests to Warcraft Logs and
 * the results into a smaller JSON form. handle picks a method by the path's shape; the method
 * checks and normalises the caller's values, builds a cache key from them and gives cached a
 * function that fetches and reshapes. That function runs when the cache has no fresh answer, and
 * its result is stored with a lifetime suited to the data. Refusals travel as the error side of
 * Checked until they become a reply. health goes round the cache and asks upstream for a
 * connection.
 */
#include "cloudservice/raidlogs/wcl_proxy.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "cloudservice/http/web.hpp"
#include "cloudservice/json_text.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;
using Query = std::map<std::string, std::string>;

namespace {

// Lifetimes are in seconds and are added to clock_.now() when an answer is stored. They range from
// a minute for a report that may still grow to seven days for a finished one.
constexpr int64_t kZonesLifetime = 86400;
constexpr int64_t kCharacterLifetime = 3600;
constexpr int64_t kRankingsLifetime = 300;
constexpr int64_t kNotFoundLifetime = 120;
constexpr int64_t kLiveReportLifetime = 60;
constexpr int64_t kFinishedReportLifetime = int64_t{7} * 86400;
// A report that ended this long ago gets no more fights.
constexpr int64_t kReportSettledAfter = int64_t{2} * 3600;
// Caps how many zoneRankings blocks one parses query carries; usable zones after the twelfth are
// left out.
constexpr size_t kMostParseZones = 12;

constexpr std::array kRegions{"us", "eu", "kr", "tw", "cn"};
constexpr std::array kMetrics{"bossdps", "bossrdps", "default", "dps", "hps", "krsi", "playerscore",
                              "playerspeed", "rdps", "tankhps", "wdps", "healercombineddps",
                              "healercombinedbossdps", "healercombinedrdps", "healercombinedbossrdps"};
constexpr std::array kDataTypes{"Summary", "Buffs", "Casts", "DamageDone", "DamageTaken", "Deaths", "Debuffs",
                                "Dispels", "Healing", "Interrupts", "Resources", "Summons", "Survivability",
                                "Threat"};

constexpr const char* kNotConfigured = "Warcraft Logs is not configured on this service";

// --- what the program may ask for -------------------------------------------

bool asciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Gives back the lower-case form, so "EU" and "eu" produce the same variable and the same cache
// key.
std::optional<std::string> checkRegion(const std::string& text) {
    const std::string region = text::asciiLower(text);
    for (const char* known : kRegions)
        if (region == known) return region;
    return std::nullopt;
}

// Realm slugs: lower-case letters (any script), digits, hyphens, apostrophes.
std::optional<std::string> checkRealmSlug(const std::string& text) {
    // The size is in bytes, so a letter outside ASCII counts as two or more. Bytes from 0x80 up
    // belong to UTF-8 sequences and pass without being decoded. A slash is refused, which keeps
    // the realm a single part of the cache key.
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::string slug = text::asciiLower(text);
    for (unsigned char c : slug) {
        if (!(asciiLetter(c) || asciiDigit(c) || c == '-' || c == '\'' || c >= 0x80)) return std::nullopt;
    }
    return slug;
}

// Character names: letters only (accented ones as UTF-8), 2 to 12 of them.
std::optional<std::string> checkName(const std::string& text) {
    // Both bounds count bytes: 48 leaves room for twelve characters of four UTF-8 bytes, the
    // longest form.
    if (text.size() < 2 || text.size() > 48) return std::nullopt;
    for (unsigned char c : text) {
        if (!(asciiLetter(c) || c >= 0x80)) return std::nullopt;
    }
    return text;
}

// Letter case is kept, so "aBc1" and "abc1" are treated as two codes with separate cache entries.
std::optional<std::string> checkReportCode(const std::string& text) {
    if (text.empty() || text.size() > 40) return std::nullopt;
    for (unsigned char c : text) {
        if (!(asciiLetter(c) || asciiDigit(c))) return std::nullopt;
    }
    return text;
}

// Decimal digits only, within [least, most].
std::optional<int64_t> checkNumber(const std::string& text, int64_t least, int64_t most) {
    // At most ten digits keeps the value far below the int64_t limit, so from_chars can't overflow
    // and its result needs no check. "9999999999" is parsed and then refused by the range test
    // when most is kMostID. Signs and blanks fail the digit test. "007" gives 7, so both spellings
    // lead to the same cache key.
    if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), [](unsigned char c) {
            return asciiDigit(c);
        })) {
        return std::nullopt;
    }
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < least || value > most) return std::nullopt;
    return value;
}

// The largest signed 32-bit value, which is also the top of GraphQL's Int type that the ids are
// sent as.
constexpr int64_t kMostID = 2147483647;

std::optional<std::string> checkMetric(const std::string& text) {
    // A missing metric becomes "dps" here, before the cache key is built, so asking with "dps" and
    // asking without a metric find the same entry.
    const std::string metric = text::asciiLower(text.empty() ? "dps" : text);
    for (const char* known : kMetrics)
        if (metric == known) return metric;
    return std::nullopt;
}

std::optional<std::string> checkDataType(const std::string& text) {
    // Matching ignores case, but the result is the spelling in kDataTypes because GraphQL enum
    // values are case-sensitive: "damagedone" gives "DamageDone". "healingdone" is accepted as an
    // alias of "Healing", since the table has no entry of that name.
    const std::string wanted = text::asciiLower(text.empty() ? "DamageDone" : text);
    if (wanted == "healingdone") return "Healing";
    for (const char* known : kDataTypes)
        if (wanted == text::asciiLower(known)) return known;
    return std::nullopt;
}

// Class and specialisation slugs as Warcraft Logs writes them ("DeathKnight",
// "BeastMastery"); blanks are dropped.
std::optional<std::string> checkSlugWord(const std::string& text) {
    // Hyphens are dropped as well, so "Beast-Mastery" and "Beast Mastery" both give
    // "BeastMastery". The length is tested on what remains. An empty result is valid and means no
    // filter; worldRankings then sends null.
    std::string word;
    for (unsigned char c : text) {
        if (c == ' ' || c == '-') continue;
        if (!asciiLetter(c)) return std::nullopt;
        word.push_back(static_cast<char>(c));
    }
    if (word.size() > 32) return std::nullopt;
    return word;
}

// An absent key and an empty value look the same to callers, which is why they test for empty text
// to apply a default.
std::string valueOf(const Query& query, const char* key) {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

// --- the program's JSON forms ------------------------------------------------

bool emptyValue(const json& v) {
    if (v.is_null()) return true;
    if (v.is_object() || v.is_array() || v.is_string()) return v.empty();
    if (v.is_number()) return v == 0;
    if (v.is_boolean()) return !v.get<bool>();
    return false;
}

// Copies `from[key]` to `to[as]` unless it is empty (the program leaves such keys out).
void putIfSet(json& to, const char* as, const json& from, const char* key) {
    if (!from.is_object()) return;
    auto it = from.find(key);
    if (it == from.end() || emptyValue(*it)) return;
    // Times and ids arrive as numbers that may carry a fraction; the program reads integers.
    if (it->is_number_float()) {
        // The cast cuts towards zero, 1234.9 becoming 1234. Only a value copied directly is
        // converted; floats inside a copied object or array, such as the fights of a report, stay
        // as they came.
        to[as] = static_cast<int64_t>(it->get<double>());
    } else {
        to[as] = *it;
    }
}
void putIfSet(json& to, const char* key, const json& from) { putIfSet(to, key, from, key); }

// Returns a reference into object or to a shared null, so calls can be nested over missing levels:
// member(member(x, "a"), "b") is null when "a" is absent. A range-for over that null runs zero
// times. The reference is good only while object lives, so don't keep one taken from a temporary.
const json& member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

json characterHead(const json& character) {
    json out{{"name", member(character, "name").is_string() ? member(character, "name") : json("")}};
    putIfSet(out, "id", character);
    putIfSet(out, "classID", character);
    return out;
}

// A missing or non-numeric end gives 0, which reportLifetime reads as a report that isn't settled.
int64_t endTimeMs(const json& report) {
    const json& end = member(report, "endTime");
    return end.is_number() ? static_cast<int64_t>(end.get<double>()) : 0;
}

// --- GraphQL documents; every caller value is a variable ----------------------

constexpr const char* kCharacterArgs = "character(name: $name, serverSlug: $server, serverRegion: $region)";
// These declarations, the arguments in kCharacterArgs and the keys set by characterVariables must
// name the same variables; GraphQL refuses a document that uses a variable it doesn't declare.
constexpr const char* kCharacterVars = "$name: String!, $server: String!, $region: String!";
constexpr const char* kServerFields = "server { id name slug region { slug } }";
constexpr const char* kFightFields =
    "id name startTime endTime kill encounterID difficulty size bossPercentage fightPercentage";
constexpr const char* kActorFields = "id name type subType server petOwner gameID";

std::string zonesDocument() {
    // This literal isn't a format string, so its braces are single. The documents built with
    // fmt::format write {{ and }} to get one brace.
    return "query Zones($expansion: Int) { worldData { zones(expansion_id: $expansion) "
           "{ id name expansion { id name } encounters { id name } } } }";
}

std::string characterDocument() {
    return fmt::format(
        "query Character({}) {{ characterData {{ {} {{ id name classID {} faction {{ id name }} gameData }} }} }}",
        kCharacterVars, kCharacterArgs, kServerFields);
}

// With no zones the document asks for one zoneRankings under $zone. Otherwise each zone gets a
// variable and an alias, since GraphQL can't return one field twice with different arguments under
// the same name: two zones give z0 with $z0 and z1 with $z1. $zone is declared only in the first
// form because GraphQL rejects declared variables that go unused. parses fills the same names and
// reads the aliases back.
std::string parsesDocument(size_t zoneCount) {
    std::string vars = kCharacterVars;
    vars += ", $metric: CharacterRankingMetricType";
    std::string fields;
    if (zoneCount == 0) {
        vars += ", $zone: Int";
        fields = "zoneRankings(zoneID: $zone, metric: $metric)";
    }
    for (size_t i = 0; i < zoneCount; ++i) {
        vars += fmt::format(", $z{}: Int", i);
        fields += fmt::format(" z{0}: zoneRankings(zoneID: $z{0}, metric: $metric)", i);
    }
    return fmt::format("query Parses({}) {{ characterData {{ {} {{ id name classID {} {} }} }} }}", vars,
                       kCharacterArgs, kServerFields, fields);
}

std::string encounterDocument() {
    return fmt::format(
        "query EncounterRankings({}, $encounter: Int!, $metric: CharacterRankingMetricType) {{ characterData "
        "{{ {} {{ id name classID encounterRankings(encounterID: $encounter, metric: $metric) }} }} }}",
        kCharacterVars, kCharacterArgs);
}

std::string reportDocument() {
    return fmt::format(
        "query Report($code: String!) {{ reportData {{ report(code: $code) {{ code title startTime endTime "
        "zone {{ id name }} owner {{ id name }} guild {{ id name {} }} fights {{ {} }} "
        "masterData {{ actors {{ {} }} }} }} }} }}",
        kServerFields, kFightFields, kActorFields);
}

std::string worldRankingsDocument() {
    return "query WorldRankings($encounter: Int!, $metric: CharacterRankingMetricType, $page: Int, "
           "$className: String, $specName: String) { worldData { encounter(id: $encounter) { id name "
           "characterRankings(metric: $metric, page: $page, className: $className, specName: $specName) } } }";
}

// handle lets three names through as what; anything but "summary" and "table" yields the graph
// form. The summary declares no $dataType or $source, as its five tables fix the type themselves.
// The other two forms need different enum types for $dataType, so their declarations can't be
// shared.
std::string fightDocument(const std::string& what) {
    std::string vars = "$code: String!, $fight: [Int]";
    std::string fields;
    if (what == "summary") {
        fields = fmt::format(
            "fights(fightIDs: $fight) {{ {} }} masterData {{ actors(type: \"Player\") {{ {} }} }} "
            "damageDone: table(fightIDs: $fight, dataType: DamageDone) "
            "healingDone: table(fightIDs: $fight, dataType: Healing) "
            "damageTaken: table(fightIDs: $fight, dataType: DamageTaken) "
            "casts: table(fightIDs: $fight, dataType: Casts) "
            "deaths: table(fightIDs: $fight, dataType: Deaths)",
            kFightFields, kActorFields);
    } else if (what == "table") {
        vars += ", $dataType: TableDataType, $source: Int";
        fields = fmt::format(
            "fights(fightIDs: $fight) {{ {} }} masterData {{ actors {{ {} }} }} "
            "table(fightIDs: $fight, dataType: $dataType, sourceID: $source)",
            kFightFields, kActorFields);
    } else {
        vars += ", $dataType: GraphDataType, $source: Int";
        // The graph reply passes no fight details on; the ids are requested so that fight can tell
        // whether the fight exists.
        fields = "fights(fightIDs: $fight) { id } graph(fightIDs: $fight, dataType: $dataType, sourceID: $source)";
    }
    // endTime is requested in all three forms because reportLifetime needs it, even for graph
    // replies that don't pass it on.
    return fmt::format(
        "query Fight{}({}) {{ reportData {{ report(code: $code) {{ code title startTime endTime {} }} }} }}",
        what == "summary" ? "Summary" : what == "table" ? "Table" : "Graph", vars, fields);
}

// A refusal of Warcraft Logs' "no such thing" in the route's words.
std::unexpected<Refusal> notFoundAs(Refusal refusal, const char* message) {
    // Other statuses keep their own message, so a failure of another kind isn't reported as a
    // missing item.
    if (refusal.status == 404) refusal.message = message;
    return std::unexpected<Refusal>(std::move(refusal));
}

}  // namespace

WclProxy::WclProxy(const WclSettings& settings, const Clock& clock)
    : clock_(clock),
      settings_(settings),
      upstream_(settings, clock),
      cache_(settings.cacheEntries, settings.cacheBytes) {}

Reply WclProxy::handle(const Request& request) {
    const auto& s = request.segments;
    const size_t n = s.size();
    const Query query = formFields(request.query);
    // Segments count from the start of the path: /api/wcl/report/abc/fight/3/table has seven, with
    // the code in s[3], the fight in s[5] and the form in s[6]. Testing the counts here makes the
    // indexing below valid. It also comes before the configuration test, so a path of unknown
    // shape gets 404 rather than 503 when Warcraft Logs isn't configured.
    const bool known = (n == 3 && s[2] == "zones") || (n >= 6 && n <= 8 && s[2] == "character") ||
                       ((n == 4 || n == 7) && s[2] == "report") || (n == 5 && s[2] == "rankings");
    if (!known) return Reply::error(404, "not found");
    if (!upstream_.configured()) return Reply::error(503, kNotConfigured);

    if (n == 3) return zones(query);
    if (s[2] == "character") {
        if (n == 6) return character(s);
        if (n == 7 && s[6] == "parses") return parses(s, query);
        if (n == 8 && s[6] == "encounter") return encounter(s, query);
    }
    if (s[2] == "report") {
        if (n == 4) return report(s[3]);
        // A report path that gets this far has seven segments, so s[4] to s[6] exist.
        if (s[4] == "fight" && (s[6] == "summary" || s[6] == "table" || s[6] == "graph")) {
            return fight(s[3], s[5], s[6], query);
        }
    }
    if (s[2] == "rankings" && s[3] == "encounter") return worldRankings(s[4], query);
    // Paths of a fitting length but with a wrong word, such as seven segments under character
    // without "parses", end up here.
    return Reply::error(404, "not found");
}

// Looks twice: once without waiting for a fetch, then again under the key's builder mutex, where a
// request that waited finds what the first one stored. build runs before this returns, so the
// callers' lambdas may capture their locals by reference. Fetches for different keys don't hold
// each other up.
Reply WclProxy::cached(const std::string& key, const Builder& build) {
    auto answer = [](const WclCache::Answer& a) { return Reply{a.status, *a.body}; };
    if (auto hit = cache_.find(key, clock_.now())) return answer(*hit);
    // The cache keeps only a weak reference, so this shared_ptr is what keeps the mutex alive. It
    // is declared before the lock so that it is released after the unlock.
    auto builder = cache_.builder(key);
    std::lock_guard building(*builder);
    // Another request may have fetched it meanwhile.
    if (auto hit = cache_.find(key, clock_.now())) return answer(*hit);
    auto built = build();
    // Refusals other than 404 aren't stored, so the next request waiting on the key makes its own
    // attempt.
    if (!built) {
        Reply refused = built.error().reply();
        // Asking again soon for what does not exist would only spend the rate.
        if (refused.status == 404) {
            cache_.store(key, {404, std::make_shared<const std::string>(refused.body)},
                         clock_.now() + kNotFoundLifetime);
        }
        return refused;
    }
    auto body = std::make_shared<const std::string>(jsonText(built->body));
    // The clock is read again here, so the lifetime counts from the end of the fetch and a slow
    // one doesn't shorten it.
    cache_.store(key, {200, body}, clock_.now() + built->lifetime);
    return Reply{200, *body};
}

// A service without Warcraft Logs settings answers with "configured" false and no error status;
// 503 means that it is configured but connect failed.
Reply WclProxy::health() {
    if (!upstream_.configured()) return Reply::json(json{{"configured", false}, {"connected", false}});
    auto connected = upstream_.connect();
    if (!connected) {
        return Reply::json(json{{"configured", true}, {"connected", false}, {"error", connected.error().message}},
                           503);
    }
    return Reply::json(json{{"configured", true}, {"connected", true}});
}

Checked<json> WclProxy::zoneList(int64_t expansion) {
    // Going through zones reuses its cached entry, so parses and a direct request for the same
    // expansion share one fetch. The price is parsing the body back from text.
    Reply reply = zones(Query{{"expansionId", std::to_string(expansion)}});
    if (reply.status != 200) {
        return refuse(reply.status, json::parse(reply.body, nullptr, false).value("error", "zones unavailable"));
    }
    return json::parse(reply.body, nullptr, false);
}

Reply WclProxy::zones(const Query& query) {
    const std::string text = valueOf(query, "expansionId");
    // A missing expansionId and "0" are the same request: the key is zones/0 and the variable is
    // null, which names no expansion.
    auto expansion = text.empty() ? std::optional<int64_t>(0) : checkNumber(text, 0, kMostID);
    if (!expansion) return Reply::error(400, "invalid expansionId");
    return cached(fmt::format("zones/{}", *expansion), [&]() -> Checked<Built> {
        json variables{{"expansion", *expansion > 0 ? json(*expansion) : json(nullptr)}};
        auto data = upstream_.query(zonesDocument(), variables);
        if (!data) return notFoundAs(data.error(), "zones not found");
        json list = json::array();
        for (const json& zone : member(member(*data, "worldData"), "zones")) {
            if (!zone.is_object()) continue;
            json out{{"id", member(zone, "id").is_number() ? member(zone, "id") : json(0)},
                     {"name", member(zone, "name").is_string() ? member(zone, "name") : json("")}};
            const json& expansionOf = member(zone, "expansion");
            if (expansionOf.is_object()) {
                // The defaults go in first because putIfSet skips empty values; both keys are then
                // present whenever expansion is.
                json e{{"id", 0}, {"name", ""}};
                putIfSet(e, "id", expansionOf);
                putIfSet(e, "name", expansionOf);
                out["expansion"] = e;
            }
            json encounters = json::array();
            for (const json& e : member(zone, "encounters")) {
                // Unlike the zone's own id and name, a missing one here is passed on as null.
                if (e.is_object()) encounters.push_back(json{{"id", member(e, "id")}, {"name", member(e, "name")}});
            }
            if (!encounters.empty()) out["encounters"] = std::move(encounters);
            list.push_back(std::move(out));
        }
        return Built{std::move(list), kZonesLifetime};
    });
}

namespace {

struct CharacterKey {
    std::string region, realm, name;
};

// Reads s[3] to s[5], so callers need at least six segments, which the counts in handle ensure.
// The first bad part decides the message.
Checked<CharacterKey> characterKey(const std::vector<std::string>& s) {
    auto region = checkRegion(s[3]);
    if (!region) return refuse(400, "invalid region");
    auto realm = checkRealmSlug(s[4]);
    if (!realm) return refuse(400, "invalid realm");
    auto name = checkName(s[5]);
    if (!name) return refuse(400, "invalid character name");
    return CharacterKey{*region, *realm, *name};
}

json characterVariables(const CharacterKey& c) {
    return json{{"name", c.name}, {"server", c.realm}, {"region", c.region}};
}

// Cache keys name characters case-blind: Warcraft Logs does.
std::string characterCacheKey(const CharacterKey& c) {
    // None of the three parts can contain a slash after the checks, so different characters can't
    // run together into one key. Lower-casing affects the key alone; the query sends the name as
    // it was asked.
    return c.region + "/" + c.realm + "/" + text::asciiLower(c.name);
}

// Callers pass the query result as a temporary, so the character is returned as a copy and not as
// a reference into it. A successful result without a character becomes a 404 too, which cached
// then remembers for kNotFoundLifetime.
Checked<json> characterOf(const Checked<json>& data) {
    if (!data) return notFoundAs(data.error(), "character not found");
    const json& character = member(member(*data, "characterData"), "character");
    if (!character.is_object()) return refuse(404, "character not found");
    return character;
}

}  // namespace

Reply WclProxy::character(const std::vector<std::string>& s) {
    auto key = characterKey(s);
    if (!key) return key.error().reply();
    return cached("character/" + characterCacheKey(*key), [&]() -> Checked<Built> {
        auto character = characterOf(upstream_.query(characterDocument(), characterVariables(*key)));
        if (!character) return std::unexpected(character.error());
        json out = characterHead(*character);
        putIfSet(out, "server", *character);
        putIfSet(out, "faction", *character);
        putIfSet(out, "gameData", *character);
        return Built{std::move(out), kCharacterLifetime};
    });
}

Reply WclProxy::parses(const std::vector<std::string>& s, const Query& query) {
    auto key = characterKey(s);
    if (!key) return key.error().reply();
    auto metric = checkMetric(valueOf(query, "metric"));
    if (!metric) return Reply::error(400, "invalid metric");
    const std::string zoneText = valueOf(query, "zoneId");
    auto zone = zoneText.empty() ? std::optional<int64_t>(0) : checkNumber(zoneText, 0, kMostID);
    if (!zone) return Reply::error(400, "invalid zoneId");

    const std::string cacheKey = fmt::format("parses/{}/{}/{}", characterCacheKey(*key), *metric, *zone);
    return cached(cacheKey, [&]() -> Checked<Built> {
        json variables = characterVariables(*key);
        variables["metric"] = *metric;
        // Without a zone: every raid of the expansion, each as a block of its own.
        std::vector<int64_t> zoneIDs;
        if (*zone == 0 && settings_.parsesExpansion > 0) {
            // zoneList may lock the builder mutex of the zones key while this function runs under
            // that of the parses key. The order can't deadlock because building a zone list asks
            // for no other key. If the list fails, zoneIDs stays empty and the query falls back to
            // a single zoneRankings with a null zone.
            if (auto list = zoneList(settings_.parsesExpansion)) {
                for (const json& z : *list) {
                    if (zoneIDs.size() < kMostParseZones && member(z, "id").is_number_integer()) {
                        zoneIDs.push_back(member(z, "id").get<int64_t>());
                    }
                }
            }
        }
        if (zoneIDs.empty()) variables["zone"] = *zone > 0 ? json(*zone) : json(nullptr);
        // Variables are numbered by position, not by id: zones 40 and 42 become z0 = 40 and z1 =
        // 42, matching parsesDocument and the loop that reads the blocks.
        for (size_t i = 0; i < zoneIDs.size(); ++i) variables[fmt::format("z{}", i)] = zoneIDs[i];

        auto character = characterOf(upstream_.query(parsesDocument(zoneIDs.size()), variables));
        if (!character) return std::unexpected(character.error());
        json out = characterHead(*character);
        putIfSet(out, "server", *character);
        // zoneRankings has two shapes: the upstream value as it came for a single query, or an
        // object with the metric and a list of zones when several were asked for.
        if (zoneIDs.empty()) {
            putIfSet(out, "zoneRankings", *character);
        } else {
            json blocks = json::array();
            for (size_t i = 0; i < zoneIDs.size(); ++i) {
                // Copied because the zone id may be added to it. The id is taken from the same
                // position in zoneIDs, so skipping a zone without a block doesn't shift the ids of
                // the rest.
                json block = member(*character, fmt::format("z{}", i).c_str());
                if (!block.is_object()) continue;
                if (!block.contains("zone")) block["zone"] = zoneIDs[i];
                blocks.push_back(std::move(block));
            }
            out["zoneRankings"] = json{{"metric", *metric}, {"zones", std::move(blocks)}};
        }
        return Built{std::move(out), kRankingsLifetime};
    });
}

Reply WclProxy::encounter(const std::vector<std::string>& s, const Query& query) {
    auto key = characterKey(s);
    if (!key) return key.error().reply();
    // s[7] exists because handle calls this with eight segments. An id of 0 is refused here and
    // costs no query.
    auto id = checkNumber(s[7], 1, kMostID);
    if (!id) return Reply::error(400, "invalid encounter id");
    auto metric = checkMetric(valueOf(query, "metric"));
    if (!metric) return Reply::error(400, "invalid metric");
    const std::string cacheKey = fmt::format("encounter/{}/{}/{}", characterCacheKey(*key), *id, *metric);
    return cached(cacheKey, [&]() -> Checked<Built> {
        json variables = characterVariables(*key);
        variables["encounter"] = *id;
        variables["metric"] = *metric;
        auto character = characterOf(upstream_.query(encounterDocument(), variables));
        // characterOf has already worded a 404 as a missing character; this replaces it, since the
        // encounter may be what is missing.
        if (!character) return notFoundAs(character.error(), "character or encounter not found");
        json out = characterHead(*character);
        putIfSet(out, "encounterRankings", *character);
        return Built{std::move(out), kRankingsLifetime};
    });
}

int64_t WclProxy::reportLifetime(const json& report) const {
    const int64_t end = endTimeMs(report);
    // The report's end is in milliseconds and the clock in seconds. An end of 1,000,000,000 ms is
    // second 1,000,000: at 1,007,200 the report still counts as live, at 1,007,201 it is settled
    // and kept for seven days. A report without an end counts as live.
    const bool settled = end > 0 && clock_.now() - end / 1000 > kReportSettledAfter;
    return settled ? kFinishedReportLifetime : kLiveReportLifetime;
}

Reply WclProxy::report(const std::string& codeText) {
    auto code = checkReportCode(codeText);
    if (!code) return Reply::error(400, "invalid report code");
    return cached("report/" + *code, [&]() -> Checked<Built> {
        auto data = upstream_.query(reportDocument(), json{{"code", *code}});
        if (!data) return notFoundAs(data.error(), "report not found");
        const json& report = member(member(*data, "reportData"), "report");
        if (!report.is_object()) return refuse(404, "report not found");
        json out{{"code", member(report, "code").is_string() ? member(report, "code") : json(*code)}};
        // A key added here must also be requested in reportDocument, or it won't appear in the
        // reply.
        for (const char* key : {"title", "startTime", "endTime", "zone", "owner", "guild", "fights", "masterData"}) {
            putIfSet(out, key, report);
        }
        return Built{std::move(out), reportLifetime(report)};
    });
}

Reply WclProxy::worldRankings(const std::string& idText, const Query& query) {
    auto id = checkNumber(idText, 1, kMostID);
    if (!id) return Reply::error(400, "invalid encounter id");
    auto metric = checkMetric(valueOf(query, "metric"));
    if (!metric) return Reply::error(400, "invalid metric");
    const std::string pageText = valueOf(query, "page");
    auto page = pageText.empty() ? std::optional<int64_t>(1) : checkNumber(pageText, 1, 10000);
    if (!page) return Reply::error(400, "invalid page");
    auto className = checkSlugWord(valueOf(query, "className"));
    if (!className) return Reply::error(400, "invalid className");
    auto specName = checkSlugWord(valueOf(query, "specName"));
    if (!specName) return Reply::error(400, "invalid specName");

    // Each value has a fixed slot, so an empty class stays distinct from an empty specialisation:
    // .../1//fire against .../1/fire/.
    const std::string cacheKey =
        fmt::format("rankings/{}/{}/{}/{}/{}", *id, *metric, *page, text::asciiLower(*className), text::asciiLower(*specName));
    return cached(cacheKey, [&]() -> Checked<Built> {
        // An empty class or specialisation is sent as null, which leaves the filter out instead of
        // asking for an empty name.
        json variables{{"encounter", *id},
                       {"metric", *metric},
                       {"page", *page},
                       {"className", className->empty() ? json(nullptr) : json(*className)},
                       {"specName", specName->empty() ? json(nullptr) : json(*specName)}};
        auto data = upstream_.query(worldRankingsDocument(), variables);
        if (!data) return notFoundAs(data.error(), "encounter not found");
        const json& encounter = member(member(*data, "worldData"), "encounter");
        if (!encounter.is_object()) return refuse(404, "encounter not found");
        json out{{"id", member(encounter, "id").is_number() ? member(encounter, "id") : json(*id)},
                 {"name", member(encounter, "name").is_string() ? member(encounter, "name") : json("")}};
        putIfSet(out, "characterRankings", encounter);
        return Built{std::move(out), kRankingsLifetime};
    });
}

Reply WclProxy::fight(const std::string& codeText, const std::string& idText, const std::string& what,
                      const Query& query) {
    auto code = checkReportCode(codeText);
    if (!code) return Reply::error(400, "invalid report code");
    auto id = checkNumber(idText, 0, kMostID);
    if (!id) return Reply::error(400, "invalid fight id");
    // Each branch fills its own variables and leaves the others at their defaults, so a parameter
    // that the form ignores doesn't split its cache entries: a dataType on a summary request
    // changes nothing.
    std::string player;
    std::string dataType;
    int64_t source = 0;
    if (what == "summary") {
        player = valueOf(query, "playerName");
        if (!player.empty() && !checkName(player)) return Reply::error(400, "invalid playerName");
    } else {
        auto type = checkDataType(valueOf(query, "dataType"));
        if (!type) return Reply::error(400, "invalid dataType");
        dataType = *type;
        const std::string sourceText = valueOf(query, "sourceId");
        auto sourceID = sourceText.empty() ? std::optional<int64_t>(0) : checkNumber(sourceText, 0, kMostID);
        if (!sourceID) return Reply::error(400, "invalid sourceId");
        source = *sourceID;
    }

    // The player is part of the key because the summary body carries playerName and playerID, so
    // two players can't share one entry.
    const std::string cacheKey =
        fmt::format("fight/{}/{}/{}/{}/{}/{}", *code, *id, what, text::asciiLower(player), dataType, source);
    return cached(cacheKey, [&]() -> Checked<Built> {
        // The document declares $fight as a list, so the single id is wrapped: fight 3 is sent as
        // [3].
        json variables{{"code", *code}, {"fight", json::array({*id})}};
        if (what != "summary") {
            variables["dataType"] = dataType;
            variables["source"] = source > 0 ? json(source) : json(nullptr);
        }
        auto data = upstream_.query(fightDocument(what), variables);
        if (!data) return notFoundAs(data.error(), "report or fight not found");
        const json& report = member(member(*data, "reportData"), "report");
        if (!report.is_object()) return refuse(404, "report not found");
        const json& fights = member(report, "fights");
        // A report can exist without the fight asked for; an empty list is therefore a 404 of its
        // own, with a message that names the fight.
        if (!fights.is_array() || fights.empty()) return refuse(404, "fight not found");

        json out{{"code", member(report, "code").is_string() ? member(report, "code") : json(*code)}};
        if (what == "graph") {
            putIfSet(out, "graph", report);
            return Built{std::move(out), reportLifetime(report)};
        }
        putIfSet(out, "title", report);
        putIfSet(out, "fights", report);
        putIfSet(out, "masterData", report);
        if (what == "table") {
            putIfSet(out, "table", report);
            return Built{std::move(out), reportLifetime(report)};
        }
        putIfSet(out, "startTime", report);
        putIfSet(out, "endTime", report);
        for (const char* key : {"damageDone", "healingDone", "damageTaken", "casts", "deaths"}) {
            putIfSet(out, key, report);
        }
        if (!player.empty()) {
            // The name as asked stands until an actor matches it without regard to case; the
            // report's own spelling then replaces it, and the first match wins. With no match the
            // reply has playerName but no playerID.
            out["playerName"] = player;
            for (const json& actor : member(member(report, "masterData"), "actors")) {
                const json& name = member(actor, "name");
                if (name.is_string() && text::asciiLower(name.get<std::string>()) == text::asciiLower(player)) {
                    putIfSet(out, "playerID", actor, "id");
                    out["playerName"] = name;
                    break;
                }
            }
        }
        return Built{std::move(out), reportLifetime(report)};
    });
}

}  // namespace velmora::cloudservice
