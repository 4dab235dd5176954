#include "browser_cloud_script.hpp"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::testing {
namespace {

using nlohmann::json;

// The generator's realms and both factions: the page asks for the main
// character's realm, whichever it is.
constexpr const char* kRealms[] = {"Dreamscythe", "Nightslayer", "Thunderstrike", "Spineshatter"};
constexpr const char* kFactions[] = {"Alliance", "Horde"};
constexpr const char* kUpdated = "2024-06-10T08:00:00Z";

json crowdItem(int id, const char* name, int64_t median) {
    return {{"item_id", id},
            {"item_name", name},
            {"min_price", median * 8 / 10},
            {"max_price", median * 13 / 10},
            {"avg_price", median},
            {"median_price", median},
            {"num_reports", 17},
            {"last_updated", kUpdated}};
}

std::string crowdPrices(const std::string& realm, const std::string& faction) {
    json items = {{"22574", crowdItem(22574, "Primal Fire", 240000)},
                  {"21877", crowdItem(21877, "Netherweave Cloth", 1800)},
                  {"22445", crowdItem(22445, "Arcane Dust", 9500)}};
    return json{{"realm", realm},
                {"faction", faction},
                {"item_count", items.size()},
                {"last_aggregation", kUpdated},
                {"items", items}}
        .dump();
}

// Warcraft Logs, as the service passes it on, for one character the Raid
// Advisor's search finds: US, Dreamscythe, kBrowserWclCharacter.
json wclZones() {
    json tbc = {{"id", 1001}, {"name", "The Burning Crusade"}};
    return json::array({
        {{"id", 1007},
         {"name", "Karazhan"},
         {"expansion", tbc},
         {"encounters", json::array({{{"id", 652}, {"name", "Attumen the Huntsman"}}, {{"id", 654}, {"name", "Moroes"}}})}},
        {{"id", 1008},
         {"name", "Gruul / Magtheridon"},
         {"expansion", tbc},
         {"encounters", json::array({{{"id", 649}, {"name", "High King Maulgar"}}})}},
    });
}

json wclRanking(int id, const char* name, double percentile, int kills, int fastestMs, double bestAmount) {
    return {{"encounter", {{"id", id}, {"name", name}}},
            {"rankPercent", percentile},
            {"medianPercent", percentile - 12.5},
            {"totalKills", kills},
            {"fastestKill", fastestMs},
            {"bestAmount", bestAmount},
            {"spec", "Fury"}};
}

json wclParses() {
    return {{"id", 4242},
            {"name", kBrowserWclCharacter},
            {"classID", 11},
            {"zoneRankings",
             {{"metric", "dps"},
              {"zone", 1007},
              {"rankings", json::array({wclRanking(652, "Attumen the Huntsman", 99.4, 6, 95000, 1523.4),
                                        wclRanking(654, "Moroes", 42.1, 4, 125000, 1200),
                                        wclRanking(649, "High King Maulgar", 77.0, 2, 200000, 1800)})}}}};
}

json wclKill(double percentile, double amount, int durationMs, int64_t startMs, const char* code, int fight) {
    return {{"rankPercent", percentile},
            {"historicalPercent", percentile - 2},
            {"historicalTotal", 5120},
            {"amount", amount},
            {"duration", durationMs},
            {"startTime", startMs},
            {"guild", {{"name", "Knights of Dawn"}}},
            {"report", {{"code", code}, {"fightID", fight}, {"startTime", startMs - 1000000}}},
            {"spec", "Fury"}};
}

json wclEncounter() {
    return {{"id", 4242},
            {"name", kBrowserWclCharacter},
            {"classID", 11},
            {"encounterRankings",
             {{"bestAmount", 1523.4},
              {"totalKills", 3},
              {"fastestKill", 95000},
              {"ranks", json::array({wclKill(99.4, 1523.4, 95000, 1709900000000, "abcDEF12", 7),
                                     wclKill(80, 1200, 110000, 1709300000000, "abcDEF12", 3),
                                     wclKill(60, 900, 130000, 1708700000000, "abcDEF12", 5)})}}}};
}

json wclFightSummary() {
    auto player = [](int id, const char* name, const char* type, int total, json abilities) {
        return json{{"id", id}, {"name", name}, {"type", type}, {"total", total}, {"abilities", std::move(abilities)}};
    };
    return {{"code", "abcDEF12"},
            {"title", "Karazhan"},
            {"startTime", 1709899000000},
            {"endTime", 1709903000000},
            {"fights", json::array({{{"id", 7}, {"name", "Attumen the Huntsman"}, {"startTime", 200000},
                                     {"endTime", 295000}, {"kill", true}}})},
            {"damageDone",
             {{"data",
               {{"totalTime", 95000},
                {"entries", json::array({player(9, kBrowserWclCharacter, "Warrior", 150000,
                                                json::array({{{"name", "Bloodthirst"}, {"total", 100000}},
                                                             {{"name", "Whirlwind"}, {"total", 50000}}})),
                                         player(5, "Quickblade", "Rogue", 100000,
                                                json::array({{{"name", "Sinister Strike"}, {"total", 60000}},
                                                             {{"name", "Melee"}, {"total", 40000}}}))})}}}}},
            {"playerID", 9},
            {"playerName", kBrowserWclCharacter}};
}

}  // namespace

void scriptBrowserCloud(FakeCloud& cloud, const std::string& answer) {
    cloud.on("GET", "/health", FakeReply{.body = R"({"status":"ok"})"});
    cloud.on("POST", "/auth/device",
             FakeReply{.body = R"({"token":"browser-test-token","user_id":"browser-device","is_anonymous":true})"});
    // A valid token with no e-mail behind it: the program stays anonymous.
    cloud.on("GET", "/auth/me", FakeReply{.body = R"({"id":"browser-device"})"});
    cloud.on("POST", "/api/retrieve", FakeReply{.body = R"({"documents":[],"formatted_context":""})"});
    // The knowledge service's chat and the cloud's own chat share this path.
    cloud.on("POST", "/api/chat", FakeReply{.body = json{{"response", answer}, {"sources", json::array()}}.dump()});
    cloud.on("POST", "/api/log-query", FakeReply{.body = "{}"});
    cloud.on("POST", "/api/analytics/sync/characters", FakeReply{.body = R"({"status":"ok","characters":1})"});
    cloud.on("POST", "/api/analytics/sync/prices", FakeReply{.body = R"({"status":"ok","items_received":1})"});
    json realms = json::array();
    for (const char* realm : kRealms) {
        for (const char* faction : kFactions) {
            cloud.on("GET", std::string("/api/analytics/crowd/prices/") + realm + "/" + faction,
                     FakeReply{.body = crowdPrices(realm, faction)});
            realms.push_back({{"realm", realm}, {"faction", faction}, {"item_count", 3}, {"last_updated", kUpdated}});
        }
    }
    cloud.on("GET", "/api/analytics/crowd/realms", FakeReply{.body = json{{"realms", realms}}.dump()});
    cloud.on("GET", "/api/wcl/health", FakeReply{.body = R"({"configured":true,"connected":true})"});
    cloud.on("GET", "/api/wcl/zones", FakeReply{.body = wclZones().dump()});
    const std::string character = std::string("/api/wcl/character/us/dreamscythe/") + kBrowserWclCharacter;
    cloud.on("GET", character + "/parses", FakeReply{.body = wclParses().dump()});
    for (int encounter : {652, 654, 649})
        cloud.on("GET", character + "/encounter/" + std::to_string(encounter), FakeReply{.body = wclEncounter().dump()});
    for (int fight : {3, 5, 7})
        cloud.on("GET", "/api/wcl/report/abcDEF12/fight/" + std::to_string(fight) + "/summary",
                 FakeReply{.body = wclFightSummary().dump()});
}

}  // namespace velmora::testing
