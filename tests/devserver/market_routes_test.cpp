// The market routes over HTTP against a real App: game files in a temporary
// installation, a real database, the same operations the window's page calls.

#include <chrono>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "dev_server_fixture.hpp"
#include "discovery/game_files.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velmora::testing::RunningDevServer;
using velmora::testing::TempDir;

// The local date `daysAgo` days before today, as the addon writes history keys.
std::string dateDaysAgo(int daysAgo) {
    std::time_t when = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets. The zero padding makes
    // text order the same as date order.
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Builds one Lua table entry keyed by the item id. Doubled braces come out as single ones, and the
// history goes in as raw Lua, so an empty string gives an empty table. The name is not escaped and
// must not contain a quote.
std::string auctionItem(int64_t id, const std::string& name, int64_t price, const std::string& history) {
    return fmt::format(R"([{}] = {{ name = "{}", category = "Trade Goods", quality = 1, price = {},
                          history = {{ {} }} }},
)",
                       id, name, price, history);
}

// Miner: ore in bags and bank, cloth the scan lacks, a stack nobody can name.
// Hoarder: 14 priced stacks. Empty: nothing stored.
std::string accountFile() {
    // The same ids go into the bag and the price list, so each hoarded stack has a price: item i
    // is worth i * 100, from 100 up to 1400.
    std::string hoard;
    std::string scan;
    for (int i = 1; i <= 14; ++i) {
        hoard += fmt::format(R"([{}] = {{ id = {}, count = 1, name = "Hoard Item {}" }}, )", i, 50000 + i, i);
        scan += auctionItem(50000 + i, fmt::format("Hoard Item {}", i), i * 100, "");
    }
    // Prices for two of the miner's stacks. Linen Cloth (2589) gets no entry on purpose, and
    // 777777 below has a price but no name in either place.
    scan += auctionItem(23424, "Fel Iron Ore", 1500, "");
    scan += auctionItem(23425, "Adamantite Ore", 2000, "");
    scan += auctionItem(777777, "", 5000, "");
    scan += auctionItem(90001, "Rising", 1000, fmt::format(R"(["{}"] = 800)", dateDaysAgo(2)));
    // This item and the next share two fixed dates, which gives the history test its sums: 100 +
    // 300 = 400 on 2024-03-09 and 100 + 101 = 201 on 2024-03-10.
    scan += auctionItem(90002, "Stale", 1000, R"(["2024-03-09"] = 100, ["2024-03-10"] = 100, ["2024-03-11"] = 0)");
    scan += auctionItem(90003, "Old", 1000, R"(["2024-03-09"] = 300, ["2024-03-10"] = 101)");
    // 30 movers: item i changes by i percent, up for odd i, down for even i.
    for (int i = 1; i <= 30; ++i) {
        // Measured against 1000 a day earlier, item 30 falls to 700 (-30 %) and item 29 rises to
        // 1290 (+29 %), so no two movers change by the same amount.
        int price = i % 2 ? 1000 + i * 10 : 1000 - i * 10;
        scan += auctionItem(91000 + i, "Mover", price, fmt::format(R"(["{}"] = 1000)", dateDaysAgo(1)));
    }
    // The two single-brace slots take the hoarder's bag and the scan, in that order. The
    // characters' money adds up to 5000 + 1 + 0 = 5001, the figure the gold history test expects.
    return fmt::format(R"(VelmoraDB = {{
  lastSync = 1700000000,
  addonVersion = "2.0",
  characters = {{
    ["Miner-Realm"] = {{ name = "Miner", realm = "Realm", level = 70, money = 5000,
      bags = {{ [0] = {{ size = 16, items = {{
        [1] = {{ id = 23424, count = 20, name = "Fel Iron Ore" }},
        [2] = {{ id = 2589, count = 5, name = "Linen Cloth" }},
        [3] = {{ id = 777777, count = 9, name = "" }} }} }} }},
      bank = {{ [-1] = {{ size = 28, items = {{ [7] = {{ id = 23425, count = 12, name = "Adamantite Ore" }} }} }} }} }},
    ["Hoarder-Realm"] = {{ name = "Hoarder", realm = "Realm", level = 60, money = 1,
      bags = {{ [0] = {{ size = 16, items = {{ {} }} }} }} }},
    ["Empty-Realm"] = {{ name = "Empty", realm = "Realm", level = 1, money = 0 }},
  }},
  ahPrices = {{ scanTime = 1700000000, realm = "Realm", faction = "Alliance", items = {{
{}  }} }},
}}
)",
                       hoard, scan);
}

// Gives each test its own App, database and server. Members are destroyed in reverse order, so the
// App is gone before the temporary folder that holds its files is removed.
class MarketRoutesTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path installation = dir.path() / "World of Warcraft" / "_anniversary_";
    std::unique_ptr<App> app;
    std::unique_ptr<RunningDevServer> server;

    void SetUp() override {
        // Must come before the App is built, so that its services start with the user folders
        // already moved into the temporary directory.
        velmora::testing::isolateUserFolders(dir.path());
        app = std::make_unique<App>("http://127.0.0.1:9");
        app->buildServices();
        // A fatal failure here skips the test body but still runs TearDown, where resetting the
        // still empty server pointer does nothing.
        ASSERT_NE(app->core().db(), nullptr);
        server = std::make_unique<RunningDevServer>(*app, appRoutes());
    }
    void TearDown() override {
        // The server was given a reference to the App, so it has to stop before the App shuts
        // down.
        server.reset();
        app->shutdown();
    }

    void writeAccount() {
        velmora::testing::writeDataFile(dir, installation, "ACCOUNT", accountFile());
        ASSERT_TRUE(app->account().SetWoWPath(installation.string()));
    }

    // Answers parsed JSON for a 200, the raw body as a JSON string for another status, and null
    // when no response came. Error tests can therefore compare the text directly, including its
    // final newline.
    json get(const std::string& path, int status = 200) {
        auto res = server->client().Get(path);
        EXPECT_TRUE(res) << path;
        if (!res) return nullptr;
        EXPECT_EQ(res->status, status) << path << ": " << res->body;
        if (res->status != 200) return res->body;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        return json::parse(res->body);
    }
};

TEST_F(MarketRoutesTest, WithoutGameDataTheLoadErrorIsAnswered) {
    // writeAccount() is not called here, so no game path is set and these routes all fail with the
    // same text.
    for (const char* path : {"/api/inventory-valuation", "/api/search-inventory?q=ore", "/api/scan-history",
                             "/api/scan-history-detail?date=2024-03-10", "/api/market-trends"}) {
        EXPECT_EQ(get(path, 500), "WoW path not set\n") << path;
    }
    EXPECT_EQ(get("/api/gold-history"), json::array()) << "no snapshot yet: an empty list, never null";
}

TEST_F(MarketRoutesTest, SearchFindsOreInBagsAndBanks) {
    writeAccount();
    // The query decodes to " ORE  ": surrounding blanks are trimmed and case is ignored, or
    // neither ore would match.
    auto ore = get("/api/search-inventory?q=%20ORE%20%20");
    ASSERT_EQ(ore.size(), 2u) << ore;
    EXPECT_EQ(ore[0]["character"], "Miner-Realm");
    EXPECT_EQ(ore[0]["location"], "Bag 0");
    EXPECT_EQ(ore[0]["slot"], 1);
    EXPECT_EQ(ore[0]["item"]["name"], "Fel Iron Ore");
    EXPECT_EQ(ore[0]["item"]["count"], 20);
    EXPECT_EQ(ore[1]["location"], "Bank -1");
    EXPECT_EQ(ore[1]["item"]["name"], "Adamantite Ore");

    // A missing or blank query matches everything: 3 stacks in the miner's bag, 1 in the bank and
    // 14 in the hoard make 18. Stacks without a name or price count here, unlike in the valuation.
    EXPECT_EQ(get("/api/search-inventory").size(), 18u);
    EXPECT_EQ(get("/api/search-inventory?q=%20%20").size(), 18u);
    EXPECT_EQ(get("/api/search-inventory?q=dragonscale"), json::array());
}

TEST_F(MarketRoutesTest, ValuationPricesStacksAndKeepsTenTopItems) {
    writeAccount();
    auto valuations = get("/api/inventory-valuation");
    ASSERT_EQ(valuations.size(), 3u) << valuations;
    // Keyed by character so that the checks do not depend on the order of the answer.
    std::map<std::string, json> byCharacter;
    for (const auto& v : valuations) byCharacter[v["character"]] = v;

    const auto& miner = byCharacter["Miner-Realm"];
    EXPECT_EQ(miner["bagValue"], 30000) << "20 at 1500; the unpriced and the nameless stacks are left out";
    // 12 at 2000 makes 24000; with the bag's 30000 the total below is 54000.
    EXPECT_EQ(miner["bankValue"], 24000);
    EXPECT_EQ(miner["totalValue"], 54000);
    EXPECT_EQ(miner["itemCount"], 2);
    ASSERT_EQ(miner["topItems"].size(), 2u);
    EXPECT_EQ(miner["topItems"][0],
              (json{{"itemId", 23424}, {"name", "Fel Iron Ore"}, {"count", 20}, {"unitPrice", 1500},
                    {"totalValue", 30000}, {"location", "Bag 0"}, {"character", "Miner-Realm"}}));

    const auto& hoarder = byCharacter["Hoarder-Realm"];
    // The count covers all 14 stacks although the list is cut to ten. Sorted by value, the list
    // runs from item 14 (1400) down to item 5 (500).
    EXPECT_EQ(hoarder["itemCount"], 14);
    ASSERT_EQ(hoarder["topItems"].size(), 10u);
    EXPECT_EQ(hoarder["topItems"][0]["totalValue"], 1400);
    EXPECT_EQ(hoarder["topItems"][9]["totalValue"], 500);

    // A character with nothing stored still gets an entry, and its list is an empty array, not
    // null.
    EXPECT_EQ(byCharacter["Empty-Realm"],
              (json{{"character", "Empty-Realm"}, {"bagValue", 0}, {"bankValue", 0}, {"totalValue", 0},
                    {"itemCount", 0}, {"topItems", json::array()}}));
}

TEST_F(MarketRoutesTest, ScanHistoryAndDetailAggregatePerDate) {
    writeAccount();
    auto history = get("/api/scan-history");
    ASSERT_GE(history.size(), 2u);
    // Dates run newest first. The fixed 2024 dates are older than those computed from today, so
    // counting from the end finds them whatever else is listed.
    const auto& last = history[history.size() - 1];
    const auto& beforeLast = history[history.size() - 2];
    // The average is cut to a whole number: 201 / 2 gives 100.
    EXPECT_EQ(beforeLast, (json{{"date", "2024-03-10"}, {"itemCount", 2}, {"totalValue", 201}, {"avgPrice", 100}}));
    EXPECT_EQ(last, (json{{"date", "2024-03-09"}, {"itemCount", 2}, {"totalValue", 400}, {"avgPrice", 200}}));
    // Strictly greater, so a date listed twice fails as well as a wrong order.
    for (size_t i = 1; i < history.size(); ++i) {
        EXPECT_GT(history[i - 1]["date"].get<std::string>(), history[i]["date"].get<std::string>());
    }

    auto detail = get("/api/scan-history-detail?date=2024-03-10");
    EXPECT_EQ(detail["date"], "2024-03-10");
    EXPECT_EQ(detail["itemCount"], 2);
    EXPECT_EQ(detail["totalValue"], 201);
    ASSERT_EQ(detail["items"].size(), 2u);
    EXPECT_EQ(detail["items"][0],
              (json{{"itemId", 90003}, {"name", "Old"}, {"category", "Trade Goods"}, {"quality", 1}, {"price", 101}}));

    // A date without prices is a normal 200 answer with empty totals, not an error.
    EXPECT_EQ(get("/api/scan-history-detail?date=1999-01-01"),
              (json{{"date", "1999-01-01"}, {"items", json::array()}, {"itemCount", 0}, {"totalValue", 0}}));
}

TEST_F(MarketRoutesTest, TrendsAreTheTwentyLargestMovesOfTheWeek) {
    writeAccount();
    auto trends = get("/api/market-trends?days=30");
    ASSERT_EQ(trends.size(), 20u) << trends;
    // Ranked by the size of the change, ignoring its sign: the 30 % fall comes before the 29 %
    // rise.
    EXPECT_EQ(trends[0]["itemId"], 91030);
    EXPECT_DOUBLE_EQ(trends[0]["changePercent"].get<double>(), -30.0);
    EXPECT_EQ(trends[1]["itemId"], 91029);
    for (size_t i = 1; i < trends.size(); ++i) {
        EXPECT_GE(std::fabs(trends[i - 1]["changePercent"].get<double>()),
                  std::fabs(trends[i]["changePercent"].get<double>()));
    }
    // From 800 to 1000 is 200 / 800 = +25 %. Only movers 26 to 30 change by more, so it lands well
    // inside the twenty.
    auto rising = std::find_if(trends.begin(), trends.end(), [](const json& t) { return t["itemId"] == 90001; });
    ASSERT_NE(rising, trends.end()) << "+25 % ranks among the twenty";
    EXPECT_EQ((*rising)["oldPrice"], 800);
    EXPECT_EQ((*rising)["newPrice"], 1000);
    EXPECT_EQ((*rising)["name"], "Rising");
    for (const auto& t : trends) EXPECT_NE(t["itemId"], 90002) << "no history date within the window";
}

TEST_F(MarketRoutesTest, GoldHistoryAlwaysAsksForThirtyDays) {
    writeAccount();
    get("/api/account-data");  // a load records the account's gold
    auto history = get("/api/gold-history?days=7");
    ASSERT_EQ(history.size(), 1u) << history;
    EXPECT_EQ(history[0]["gold"], 5001);
    // 1700000000 is the file's own lastSync, so a later time shows that the snapshot is stamped
    // when it is recorded, not with the time in the file.
    EXPECT_GT(history[0]["timestamp"].get<int64_t>(), 1700000000);
    EXPECT_EQ(history[0].size(), 2u) << "timestamp and gold only";
}

}  // namespace
}  // namespace velmora::devserver
