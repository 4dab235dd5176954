/*
 * Serves a token endpoint and a GraphQL endpoint on a loopback port, with fixed data about one
 * character and two reports. A client first gets a token from token(), then sends queries to
 * graphql(), which checks the token, records the query, applies any delay or failure the test has
 * set, and lets answer() build the reply from the operation name and variables. Tests steer it
 * from their own thread while handlers run on server threads, so tokens and recorded queries are
 * guarded by mutex_ and the settings are read with atomic loads.
 */
#include "wcl_fake.hpp"

#include <chrono>
#include <regex>

#include "cloudservice/crypto.hpp"
#include "cloudservice/http/web.hpp"

namespace velmora::testing {

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

std::string lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Basic authentication uses the standard alphabet, so the two URL characters are swapped back and
// the text is padded to a multiple of four. One byte gives two characters and then "==".
std::string standardBase64(const std::string& bytes) {
    std::string out = cloudservice::crypto::base64url(bytes);
    for (char& c : out) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (out.size() % 4) out.push_back('=');
    return out;
}

// Two zones of expansion 1001 and one of 1000, so that a filter by expansion has something to keep
// and something to drop.
const json kZones = json::parse(R"([
  {"id": 1007, "name": "Karazhan", "expansion": {"id": 1001, "name": "The Burning Crusade"},
   "encounters": [{"id": 652, "name": "Attumen the Huntsman"}, {"id": 654, "name": "Moroes"}]},
  {"id": 1008, "name": "Gruul / Magtheridon", "expansion": {"id": 1001, "name": "The Burning Crusade"},
   "encounters": [{"id": 649, "name": "High King Maulgar"}]},
  {"id": 1000, "name": "Molten Core", "expansion": {"id": 1000, "name": "Classic"},
   "encounters": [{"id": 663, "name": "Lucifron"}]}
])");

const json kCharacter = json::parse(R"({
  "id": 4242, "name": "Arthas", "classID": 11,
  "server": {"id": 5, "name": "Pyrewood Village", "slug": "pyrewood-village", "region": {"slug": "eu"}},
  "faction": {"id": 1, "name": "Alliance"},
  "gameData": {"global": {"level": 70}}
})");

// One wipe with a remaining boss percentage and one kill without that field. Fight 7 lasts 295000
// - 200000 = 95000, the duration the tables and rankings also give.
const json kFights = json::parse(R"([
  {"id": 3, "name": "Moroes", "startTime": 0, "endTime": 100000, "kill": false, "bossPercentage": 35.5},
  {"id": 7, "name": "Attumen the Huntsman", "startTime": 200000, "endTime": 295000, "kill": true}
])");

// Ids 9 and 5 are referred to elsewhere: the first damage row belongs to 9 and the death entry to
// 5.
const json kActors = json::parse(R"([
  {"id": 9, "name": "Arthas", "type": "Player", "subType": "Warrior"},
  {"id": 5, "name": "Bob", "type": "Player", "subType": "Rogue"}
])");

// Builds the rankings of one zone. A zone other than 1007 and 1008 gets an empty list, not an
// error.
json zoneBlock(int64_t zone, const std::string& metric) {
    json rankings = json::array();
    if (zone == 1007) {
        rankings.push_back({{"encounter", {{"id", 652}, {"name", "Attumen the Huntsman"}}},
                            {"rankPercent", 99.4}, {"medianPercent", 88.2}, {"totalKills", 6},
                            {"fastestKill", 95000}, {"bestAmount", 1523.4}, {"spec", "Fury"}});
        // Lacks the median, fastest kill and best amount that the row above has, so a reader must
        // cope with absent fields.
        rankings.push_back({{"encounter", {{"id", 654}, {"name", "Moroes"}}}, {"rankPercent", 42.1},
                            {"totalKills", 4}, {"spec", "Fury"}});
    } else if (zone == 1008) {
        rankings.push_back({{"encounter", {{"id", 649}, {"name", "High King Maulgar"}}}, {"rankPercent", 100},
                            {"totalKills", 2}, {"spec", "Fury"}});
    }
    return json{{"zone", zone}, {"metric", metric}, {"bestPerformanceAverage", 80}, {"rankings", rankings}};
}

// Makes a table of any length in falling order: three rows total 150000, 149999 and 149998. Row 0
// is Arthas with the id from kActors; the others get ids from 101 up, which are not in the actor
// list. Zero rows give an empty list.
json damageTable(int rows) {
    json entries = json::array();
    for (int i = 0; i < rows; ++i) {
        const bool arthas = i == 0;
        entries.push_back({{"id", arthas ? 9 : 100 + i},
                           {"name", arthas ? "Arthas" : "Raider" + std::to_string(i)},
                           {"type", arthas ? "Warrior" : "Rogue"},
                           {"total", 150000 - i},
                           {"abilities",
                            {{{"name", "Whirlwind"}, {"total", 50000}}, {{"name", "Bloodthirst"}, {"total", 100000}}}}});
    }
    return json{{"data", {{"totalTime", 95000}, {"entries", entries}}}};
}

// A GraphQL failure: errors beside partial data. It goes out with HTTP status 200, so a client has
// to look in the body to notice it.
json notFound(const char* message, json data) {
    return json{{"errors", {{{"message", message}}}}, {"data", std::move(data)}};
}

}  // namespace

FakeWarcraftLogs::FakeWarcraftLogs() {
    http_.Post("/oauth/token", [this](const httplib::Request& req, httplib::Response& res) { token(req, res); });
    http_.Post("/api/v2/client", [this](const httplib::Request& req, httplib::Response& res) { graphql(req, res); });
    // Binding comes before the thread starts, so the port is known and the URLs can be built as
    // soon as the constructor returns. The wait below keeps a test from using or stopping a server
    // that is not yet running.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(1ms);
}

FakeWarcraftLogs::~FakeWarcraftLogs() {
    // Set first so that a handler in its delay loop gives up within about 10 ms; stop() then ends
    // the listening loop, and the join waits for the thread using http_.
    stopping_ = true;
    http_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string FakeWarcraftLogs::tokenURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/oauth/token"; }
std::string FakeWarcraftLogs::apiURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v2/client"; }

std::vector<FakeWarcraftLogs::Received> FakeWarcraftLogs::received() const {
    // Returns a copy made under the lock, since handlers may append while the test reads.
    std::lock_guard lock(mutex_);
    return received_;
}

void FakeWarcraftLogs::revokeTokens() {
    std::lock_guard lock(mutex_);
    // Tokens already handed out now get 401 from graphql(), as if they had been withdrawn before
    // their stated lifetime ended.
    validTokens_.clear();
}

void FakeWarcraftLogs::token(const httplib::Request& req, httplib::Response& res) {
    // Refused requests count too, and the number goes into the token: after one refusal the next
    // token is token-2.
    ++tokenRequests_;
    const auto form = cloudservice::formFields(req.body);
    // The content type must match exactly, so an added charset is refused as well as wrong
    // credentials or another grant type.
    const bool ok = req.get_header_value("Content-Type") == "application/x-www-form-urlencoded" &&
                    form.contains("grant_type") && form.at("grant_type") == "client_credentials" &&
                    req.get_header_value("Authorization") ==
                        "Basic " + standardBase64(std::string(kClientID) + ":" + kClientSecret);
    if (!ok) {
        res.status = 401;
        res.set_content(R"({"error":"invalid_client"})", "application/json");
        return;
    }
    std::string issued;
    {
        std::lock_guard lock(mutex_);
        issued = "token-" + std::to_string(tokenRequests_.load());
        validTokens_.insert(issued);
    }
    // The lifetime is only announced. graphql() checks membership in validTokens_, so an expired
    // token still works here until revokeTokens() is called.
    res.set_content(
        json{{"token_type", "Bearer"}, {"expires_in", tokenLifetime.load()}, {"access_token", issued}}.dump(),
        "application/json");
}

void FakeWarcraftLogs::graphql(const httplib::Request& req, httplib::Response& res) {
    const std::string auth = req.get_header_value("Authorization");
    {
        std::lock_guard lock(mutex_);
        // The 7 skips "Bearer " with its space. The prefix test comes first, so substr never
        // starts beyond the end of a short header.
        if (!auth.starts_with("Bearer ") || !validTokens_.contains(auth.substr(7))) {
            res.status = 401;
            res.set_content(R"({"error":"Unauthenticated."})", "application/json");
            return;
        }
    }
    // With exceptions turned off, bad JSON yields a discarded value, which is not an object and so
    // ends in the 400 below.
    const json body = json::parse(req.body, nullptr, false);
    if (req.get_header_value("Content-Type") != "application/json" || !body.is_object() ||
        !body.contains("query") || !body["query"].is_string()) {
        res.status = 400;
        res.set_content(R"({"error":"bad request"})", "application/json");
        return;
    }
    // Counted after the token and format checks, so queries answered with 401 or 400 are not
    // included.
    ++queries_;
    const std::string document = body["query"];
    std::smatch match;
    // The name is found only in the form "query Name"; a document without it leaves the operation
    // empty.
    const std::string operation =
        std::regex_search(document, match, std::regex(R"(^query (\w+))")) ? match[1].str() : std::string();
    const json variables = body.value("variables", json::object());
    {
        // Recorded before the delay and the forced failure, so failed queries show up in
        // received() too. The lock ends with this block and is not held while sleeping.
        std::lock_guard lock(mutex_);
        received_.push_back({operation, document, variables});
    }
    // Waits in steps of 10 ms, rounding up: a delay of 25 sleeps three times. Short steps let the
    // destructor interrupt it.
    for (int waited = 0; waited < delayMs.load() && !stopping_; waited += 10) std::this_thread::sleep_for(10ms);
    // Zero means answer normally. Any other value replaces the reply with plain text, so the
    // client also meets a body that is not JSON.
    if (const int status = failStatus.load(); status != 0) {
        res.status = status;
        res.set_content("upstream trouble", "text/plain");
        return;
    }
    res.set_content(answer(operation, variables).dump(), "application/json");
}

// The variables are const, so reading one with [] requires the key to be there; value() is used
// where it may be absent.
json FakeWarcraftLogs::answer(const std::string& operation, const json& v) const {
    if (operation == "Zones") {
        json zones = json::array();
        for (const json& zone : kZones) {
            // A null expansion selects all zones, so the caller has to send the key even when it
            // wants no filter.
            if (v["expansion"].is_null() || zone["expansion"]["id"] == v["expansion"]) zones.push_back(zone);
        }
        return json{{"data", {{"worldData", {{"zones", zones}}}}}};
    }
    if (operation == "Character" || operation == "Parses" || operation == "EncounterRankings") {
        // The name is compared without regard to case, the server slug and region exactly:
        // "ARTHAS" is found, "Pyrewood Village" as server is not.
        const bool known = lower(v.value("name", "")) == "arthas" && v.value("server", "") == "pyrewood-village" &&
                           v.value("region", "") == "eu";
        // An unknown character is a null without an errors entry, unlike an unknown report below.
        if (!known) return json{{"data", {{"characterData", {{"character", nullptr}}}}}};
        json character = kCharacter;
        if (operation != "Character") {
            // Only the Character operation returns these two, so other callers cannot rely on
            // them.
            character.erase("faction");
            character.erase("gameData");
        }
        if (operation == "Parses") {
            // Parses comes in two shapes: a single "zone", where null falls back to 1008, or
            // numbered aliases handled below.
            if (v.contains("zone")) {
                character["zoneRankings"] = zoneBlock(v["zone"].is_null() ? 1008 : v["zone"].get<int64_t>(),
                                                      v.value("metric", "dps"));
            }
            // Reads z0, z1 and so on up to the first gap: with z0 and z2 sent, just z0 is answered
            // under its own alias.
            for (int i = 0; v.contains("z" + std::to_string(i)); ++i) {
                const std::string alias = "z" + std::to_string(i);
                character[alias] = zoneBlock(v[alias].get<int64_t>(), v.value("metric", "dps"));
            }
        }
        if (operation == "EncounterRankings") {
            // An encounter other than 652 gives an error with null rankings inside a character
            // that exists.
            if (v.value("encounter", 0) != 652) {
                return notFound("Invalid encounter id specified.",
                                {{"characterData", {{"character", {{"encounterRankings", nullptr}}}}}});
            }
            character["encounterRankings"] = json::parse(R"({
              "bestAmount": 1523.4, "totalKills": 3, "fastestKill": 95000,
              "ranks": [{"rankPercent": 99.4, "historicalPercent": 97.1, "amount": 1523.4, "duration": 95000,
                         "startTime": 1699990000000, "guild": {"name": "Dawn"},
                         "report": {"code": "abcDEF12", "fightID": 7, "startTime": 1699989000000}, "spec": "Fury"}]
            })");
            character["encounterRankings"]["metric"] = v.value("metric", "dps");
        }
        return json{{"data", {{"characterData", {{"character", character}}}}}};
    }
    if (operation == "WorldRankings") {
        if (v.value("encounter", 0) != 652) return json{{"data", {{"worldData", {{"encounter", nullptr}}}}}};
        // Page, class and spec repeat what was asked. hasMorePages stays true on all pages, so a
        // caller has to limit its own paging.
        json rankings = {{"page", v["page"]},
                         {"hasMorePages", true},
                         {"count", 1},
                         {"rankings", {{{"name", "Topdps"}, {"class", v["className"]}, {"spec", v["specName"]},
                                        {"amount", 2100.5}}}}};
        return json{{"data",
                     {{"worldData",
                       {{"encounter", {{"id", 652}, {"name", "Attumen the Huntsman"}, {"characterRankings", rankings}}}}}}}};
    }
    // Reports: one finished long ago, one still being logged.
    const std::string code = v.value("code", "");
    // Remaining operations need a known report code, so an unknown operation without one gets this
    // error and not the one at the end.
    if (code != "abcDEF12" && code != "liveRPT1") {
        return notFound("This report does not exist or is private.", {{"reportData", {{"report", nullptr}}}});
    }
    // Both branches of endTime become double, because one of them is, while startTime stays an
    // integer. A client has to accept times in either form.
    json report{{"code", code},
                {"title", "Karazhan"},
                {"startTime", 1699896400000},
                {"endTime", code == "liveRPT1" ? 1699999940000 : 1699900000000.0}};
    if (operation == "Report") {
        report["zone"] = {{"id", 1007}, {"name", "Karazhan"}};
        report["owner"] = {{"id", 1}, {"name", "uploader"}};
        report["guild"] = {{"id", 77}, {"name", "Dawn"}, {"server", kCharacter["server"]}};
        report["fights"] = kFights;
        report["masterData"] = {{"actors", kActors}};
        return json{{"data", {{"reportData", {{"report", report}}}}}};
    }
    // Keeps the fights whose ids were asked for, in the order of kFights: [7] gives the one kill,
    // an unknown id gives an empty list and no error.
    json fights = json::array();
    for (const json& fight : kFights) {
        for (const json& wanted : v.value("fight", json::array()))
            if (fight["id"] == wanted) fights.push_back(fight);
    }
    report["fights"] = fights;
    if (operation == "FightSummary") {
        report["masterData"] = {{"actors", kActors}};
        // The one table whose length a test can set, for trying long raids; damage taken and casts
        // stay at one row, and healing is empty.
        report["damageDone"] = damageTable(tableRows.load());
        report["healingDone"] = json{{"data", {{"entries", json::array()}}}};
        report["damageTaken"] = damageTable(1);
        report["casts"] = damageTable(1);
        report["deaths"] = json::parse(
            R"({"data": {"entries": [{"id": 5, "name": "Bob", "type": "Rogue", "deathTime": 80000,
                                      "killingBlow": {"name": "Shadow Cleave"}}]}})");
    } else if (operation == "FightTable") {
        report["masterData"] = {{"actors", kActors}};
        // Returns the requested data type and source, so a test can see that its arguments
        // arrived. Both must be present in the variables.
        report["table"] = {{"data", {{"dataType", v["dataType"]}, {"sourceID", v["source"]}, {"entries", json::array()}}}};
    } else if (operation == "FightGraph") {
        report["graph"] = {{"data", {{"dataType", v["dataType"]}, {"series", {{{"name", "Arthas"}, {"data", {1, 2, 3}}}}}}}};
    } else {
        // Reached with a valid report code but an operation not handled above; the message names
        // it to make the test failure readable.
        return json{{"errors", {{{"message", "unknown operation " + operation}}}}};
    }
    return json{{"data", {{"reportData", {{"report", report}}}}}};
}

}  // namespace velmora::testing
