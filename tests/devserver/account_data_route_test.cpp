// /api/account-data and the analytics routes over HTTP against a real App:
// the account is read once per change, and the account's JSON goes out as the
// bound operation answers it.

#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "dev_server_fixture.hpp"
#include "discovery/game_files.hpp"
#include "model/account_json.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velmora::testing::RunningDevServer;
using velmora::testing::TempDir;

std::string accountFile(int64_t money) {
    return fmt::format(R"(VelmoraDB = {{
  lastSync = 1700000000,
  characters = {{
    ["Miner-Realm"] = {{ name = "Miner", realm = "Realm", level = 70, money = {},
      bags = {{ [0] = {{ size = 16, items = {{ [1] = {{ id = 23424, count = 20, name = "Fel Iron Ore" }} }} }} }} }},
  }},
  ahPrices = {{ scanTime = 1700000000, realm = "Realm", faction = "Alliance", items = {{
    [23424] = {{ name = "Fel Iron Ore", category = "Trade Goods", quality = 1, price = 1500,
                history = {{ ["2024-03-10"] = {} }} }},
  }} }},
}}
)",
                       money, money);
}

class AccountDataRouteTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path installation = dir.path() / "World of Warcraft" / "_anniversary_";
    std::unique_ptr<App> app;
    std::unique_ptr<RunningDevServer> server;

    void SetUp() override {
        velmora::testing::isolateUserFolders(dir.path());
        // The watcher never reports within a test: only the identity check
        // decides here (the watcher's own path has tests in tests/loading).
        app = std::make_unique<App>(velmora::testing::changed(
            velmora::testing::appConfigUnder(dir.path(), "http://127.0.0.1:9"), [this](AppConfig& config) {
                config.gameSearch = {dir.path(), {}};
                config.watcherDelays = {std::chrono::hours(1), std::chrono::hours(1)};
            }));
        app->buildServices();
        ASSERT_NE(app->core().db(), nullptr);
        server = std::make_unique<RunningDevServer>(*app, appRoutes());
    }
    void TearDown() override {
        server.reset();
        app->shutdown();
    }

    void writeAccount(int64_t money) {
        velmora::testing::writeDataFile(dir, installation, "ACCOUNT", accountFile(money));
        // Files changed within the last moment are read again on every
        // request (they may still be being written); let this one settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }

    httplib::Result get(const std::string& path) {
        auto res = server->client().Get(path);
        EXPECT_TRUE(res) << path;
        return res;
    }
};

TEST_F(AccountDataRouteTest, TheAnswerIsTheBoundOperationsJson) {
    writeAccount(5000);
    ASSERT_TRUE(app->account().SetWoWPath(installation.string()));
    auto res = get("/api/account-data");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
    Bindings bindings(*app);
    auto bound = bindings.callJson("GetAccountData", "[]");
    ASSERT_TRUE(bound) << bound.error().message();
    EXPECT_EQ(res->body, *bound + "\n");
    EXPECT_EQ(res->body, model::toJson(*app->account().GetAccountData()) + "\n");
    EXPECT_EQ(json::parse(res->body)["characters"]["Miner-Realm"]["money"], 5000);
}

TEST_F(AccountDataRouteTest, TheFilesAreReadOncePerChange) {
    writeAccount(5000);
    ASSERT_TRUE(app->account().SetWoWPath(installation.string()));
    const uint64_t before = app->account().accountLoads();
    for (const char* path : {"/api/account-data", "/api/inventory-valuation", "/api/market-trends",
                             "/api/scan-history", "/api/scan-history-detail?date=2024-03-10",
                             "/api/search-inventory?q=ore", "/api/account-data"}) {
        auto res = get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << path << ": " << res->body;
    }
    EXPECT_EQ(app->account().accountLoads(), before + 1);

    writeAccount(6000);
    auto changed = get("/api/account-data");
    ASSERT_TRUE(changed);
    EXPECT_EQ(json::parse(changed->body)["characters"]["Miner-Realm"]["money"], 6000);
    auto valuation = get("/api/inventory-valuation");
    ASSERT_TRUE(valuation);
    EXPECT_EQ(json::parse(valuation->body)[0]["bagValue"], 20 * 1500);
    auto scans = get("/api/scan-history");
    ASSERT_TRUE(scans);
    EXPECT_EQ(json::parse(scans->body)[0]["totalValue"], 6000) << "not the first account's history";
    EXPECT_EQ(app->account().accountLoads(), before + 2);

    // Each answered request still records the total, as each load did.
    auto history = get("/api/gold-history");
    ASSERT_TRUE(history);
    EXPECT_EQ(json::parse(history->body).size(), 10u) << history->body;
}

TEST_F(AccountDataRouteTest, RequestsTogetherAfterAChangeReadOnce) {
    writeAccount(5000);
    ASSERT_TRUE(app->account().SetWoWPath(installation.string()));
    (void)get("/api/account-data");
    writeAccount(7000);
    const uint64_t before = app->account().accountLoads();
    std::vector<std::string> bodies(4);
    {
        std::vector<std::jthread> requests;
        for (size_t i = 0; i < bodies.size(); ++i) {
            requests.emplace_back([&, i] {
                auto res = server->client().Get(i % 2 ? "/api/account-data" : "/api/scan-history");
                if (res && i % 2) bodies[i] = res->body;
            });
        }
    }
    EXPECT_EQ(app->account().accountLoads(), before + 1);
    EXPECT_EQ(bodies[1], bodies[3]);
    EXPECT_EQ(json::parse(bodies[1])["characters"]["Miner-Realm"]["money"], 7000);
}

}  // namespace
}  // namespace velmora::devserver
