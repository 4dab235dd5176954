#include "browser_cloud_script.hpp"

#include <cstdint>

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
    cloud.on("GET", "/api/wcl/health", FakeReply{.body = R"({"status":"ok"})"});
}

}  // namespace velmora::testing
