// Inventory and market analytics over hand-built account models.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "market/analytics.hpp"
#include "market/market_json.hpp"

namespace velmora::market {
namespace {

using model::AccountData;
using model::AHItem;
using model::Bag;
using model::BagItem;
using model::Character;

// Leaves the link empty and the auction price unset. An empty name models an item whose name has
// to be found elsewhere.
BagItem item(int64_t id, std::string name, int64_t count = 1) { return {id, count, "", std::move(name), {}}; }

// The size is read before the map is moved from, because the parts of a braced list are evaluated
// from left to right. The order of the two fields therefore matters here.
Bag bag(std::map<int64_t, BagItem> items) { return {static_cast<int64_t>(items.size()) + 4, std::move(items)}; }

// The history maps a date text to the price on that day. A price of 0, current or past, stands for
// no usable price in the tests below.
AHItem priced(int64_t id, std::string name, int64_t price, std::map<std::string, int64_t> history = {}) {
    AHItem ah;
    ah.ItemID = id;
    ah.Name = std::move(name);
    ah.Category = "Trade Goods";
    ah.Quality = 1;
    ah.CurrentPrice = price;
    ah.History = std::move(history);
    return ah;
}

void addCharacter(AccountData& account, const std::string& key, Character character) {
    account.Characters[key] = std::make_shared<const Character>(std::move(character));
}

// Items are keyed by id, so a repeated id keeps the last entry. An empty list still sets a scan,
// one without items, which is a different state from having no scan at all.
void setScan(AccountData& account, std::vector<AHItem> items) {
    model::AHPrices prices;
    for (auto& i : items) prices.Items[i.ItemID] = std::move(i);
    account.AHPrices = std::move(prices);
}

// Two characters with ore in bags and bank, a nameless item and gear.
AccountData oreAccount() {
    AccountData account;
    Character miner;
    miner.Name = "Miner";
    miner.Bags[0] = bag({{1, item(23424, "Fel Iron Ore", 20)}, {2, item(2589, "Linen Cloth", 5)}});
    miner.Bags[1] = bag({{3, item(99, "", 1)}});
    miner.Bank[-1] = bag({{7, item(23425, "Adamantite Ore", 12)}});
    // Worn gear with a name that matches the ore query; it must stay out of the results, as the
    // search covers bags and banks.
    miner.Equipment[1] = {30000, "", "Ore Helm"};
    addCharacter(account, "Miner-Realm", miner);
    Character alt;
    alt.Name = "Alt";
    alt.Bank[5] = bag({{0, item(23425, "Adamantite Ore", 3)}});
    addCharacter(account, "Alt-Realm", alt);
    return account;
}

// Flattens each result to a text such as "Miner-Realm Bag 0/1", with the account key, the
// container and the slot, so that whole answers can be compared at once.
std::vector<std::string> describe(const std::vector<InventorySearchResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.Character + " " + r.Location + "/" + std::to_string(r.Slot));
    return out;
}

// The query is trimmed and compared without regard to case. If nothing is left after trimming,
// every bag and bank slot matches, including the nameless item in bag 1, which no typed word could
// find.
TEST(SearchInventory, MatchesNamesCaseInsensitivelyInBagsAndBanks) {
    auto account = oreAccount();
    struct Case {
        const char* query;
        std::vector<std::string> found;  // character, location and slot, in answer order per character
    };
    const Case cases[] = {
        {" ORE  ", {"Alt-Realm Bank 5/0", "Miner-Realm Bag 0/1", "Miner-Realm Bank -1/7"}},
        {"adamantite", {"Alt-Realm Bank 5/0", "Miner-Realm Bank -1/7"}},
        {"helm", {}},
        {"",
         {"Alt-Realm Bank 5/0", "Miner-Realm Bag 0/1", "Miner-Realm Bag 0/2", "Miner-Realm Bag 1/3",
          "Miner-Realm Bank -1/7"}},
        {" \t ",
         {"Alt-Realm Bank 5/0", "Miner-Realm Bag 0/1", "Miner-Realm Bag 0/2", "Miner-Realm Bag 1/3",
          "Miner-Realm Bank -1/7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto found = describe(searchInventory(account, c.query));
        // Characters come in no fixed order; within one, bags precede the bank.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            // Compares just the key before the first blank. Together with the stable sort this
            // leaves the order within a character as it was answered, so that order is still being
            // tested.
            return a.substr(0, a.find(' ')) < b.substr(0, b.find(' '));
        });
        EXPECT_EQ(found, c.found);
    }
    auto ore = searchInventory(account, "fel iron");
    ASSERT_EQ(ore.size(), 1u);
    EXPECT_EQ(ore[0].Item, item(23424, "Fel Iron Ore", 20));
}

// A missing scan and a scan without items both fail, since either would otherwise value everything
// at 0. The empty second argument means that no item list is available for names.
TEST(ValueInventory, WithoutScanItemsFails) {
    auto account = oreAccount();
    auto none = valueInventory(account, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "no AH price data available - run an Auctionator scan first");
    setScan(account, {});
    EXPECT_FALSE(valueInventory(account, {}));
}

// A stack counts if it has a price above 0 and a name from some source: the bag, the scan or the
// item list. Slot 6 has a price but no name, so its 9 × 1000 is left out of the sums as well as
// out of the top list.
TEST(ValueInventory, ValuesStacksAtCurrentPricesAndNamesThem) {
    AccountData account;
    Character c;
    c.Bags[0] = bag({{1, item(1, "Fel Iron Ore", 20)},  // 20 × 1500
                     {2, item(2, "Unpriced", 3)},       // price 0
                     {3, item(3, "Not scanned", 3)},    // not in the scan
                     {4, item(4, "", 2)},               // named by the scan
                     {5, item(5, "", 1)},               // named by the item list
                     {6, item(6, "", 9)}});             // no name anywhere
    c.Bank[-1] = bag({{0, item(1, "Fel Iron Ore", 2)}});
    addCharacter(account, "Trader", c);
    addCharacter(account, "Empty", Character{});
    setScan(account, {priced(1, "Fel Iron Ore", 1500), priced(2, "Unpriced", 0), priced(4, "Scan Name", 100),
                      priced(5, "", 7), priced(6, "", 1000)});
    // Knows id 5 alone and answers an empty text for others, which is how a list says that it has
    // no name.
    auto itemList = [](int64_t id) { return id == 5 ? std::string("List Name") : std::string(); };

    auto valued = valueInventory(account, itemList);
    ASSERT_TRUE(valued) << valued.error().message();
    ASSERT_EQ(valued->size(), 2u);
    // Looked up by name so that the test does not depend on the order in which characters are
    // answered.
    auto trader = std::find_if(valued->begin(), valued->end(), [](auto& v) { return v.Character == "Trader"; });
    auto empty = std::find_if(valued->begin(), valued->end(), [](auto& v) { return v.Character == "Empty"; });
    ASSERT_NE(trader, valued->end());
    ASSERT_NE(empty, valued->end());

    // The stacks of ids 1, 4 and 5: 20 × 1500, 2 × 100 and 1 × 7.
    EXPECT_EQ(trader->BagValue, 30000 + 200 + 7);
    EXPECT_EQ(trader->BankValue, 3000);
    EXPECT_EQ(trader->TotalValue, 33207);
    // Counts valued stacks, not units: three in the bag and one in the bank. The two stacks of id
    // 1 stay separate.
    EXPECT_EQ(trader->ItemCount, 4);
    ASSERT_EQ(trader->TopItems.size(), 4u);
    const auto& top = trader->TopItems[0];
    EXPECT_EQ(top.ItemID, 1);
    EXPECT_EQ(top.Name, "Fel Iron Ore");
    EXPECT_EQ(top.Count, 20);
    EXPECT_EQ(top.UnitPrice, 1500);
    EXPECT_EQ(top.TotalValue, 30000);
    EXPECT_EQ(top.Location, "Bag 0");
    EXPECT_EQ(top.Character, "Trader");
    // Bags and bank share one ranking by value, so the bank stack at 3000 comes between 30000 and
    // 200.
    EXPECT_EQ(trader->TopItems[1].Location, "Bank -1");
    EXPECT_EQ(trader->TopItems[2].Name, "Scan Name");
    EXPECT_EQ(trader->TopItems[3].Name, "List Name");

    EXPECT_EQ(empty->BagValue, 0);
    EXPECT_EQ(empty->TotalValue, 0);
    EXPECT_EQ(empty->ItemCount, 0);
    EXPECT_TRUE(empty->TopItems.empty());
    // A character with nothing to value still gets an entry, and its list is written as an empty
    // array and not as null.
    EXPECT_EQ(nlohmann::json(*empty)["topItems"], nlohmann::json::array());
}

TEST(ValueInventory, KeepsTheTenMostValuableStacks) {
    AccountData account;
    Character c;
    std::vector<AHItem> scan;
    for (int64_t i = 1; i <= 14; ++i) {
        // Integer division puts items 1 to 7 into bag 0 and 8 to 14 into bag 1, so the ranking has
        // to cross bags.
        c.Bags[i / 8].Items[i] = item(i, "Item " + std::to_string(i), 1);
        scan.push_back(priced(i, "", i * 100));
    }
    addCharacter(account, "Hoarder", c);
    setScan(account, scan);
    auto valued = valueInventory(account, {});
    ASSERT_TRUE(valued);
    const auto& v = valued->front();
    // The limit of ten applies to the list alone; all fourteen stacks are still counted.
    EXPECT_EQ(v.ItemCount, 14);
    ASSERT_EQ(v.TopItems.size(), 10u);
    // Stacks are worth 100 to 1400, so the list runs from 1400 down to 500.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(v.TopItems[i].TotalValue, (14 - static_cast<int64_t>(i)) * 100);
}

TEST(ValueInventory, HugeFiguresStopAtTheLimitInsteadOfWrapping) {
    AccountData account;
    Character c;
    // One stack is already worth 1,000,000 × 2^60, far beyond the 64-bit limit just under 2^63.
    // The second stack makes the sum overflow too, so both the product and the addition have to
    // stop at the limit.
    c.Bags[0] = bag({{1, item(1, "Gem", 1'000'000)}, {2, item(1, "Gem", 1'000'000)}});
    addCharacter(account, "Rich", c);
    setScan(account, {priced(1, "Gem", int64_t{1} << 60)});
    auto valued = valueInventory(account, {});
    ASSERT_TRUE(valued);
    EXPECT_EQ(valued->front().BagValue, std::numeric_limits<int64_t>::max());
}

// Groups the price histories of all items by date. A price of 0 is ignored, so 2024-03-11, which
// has no other price, does not appear. The unpadded "2024-3-12" comes first because the character
// 3 sorts after 0.
TEST(ScanHistory, AggregatesPositivePricesPerDateNewestFirst) {
    AccountData account;
    // Having no scan is an empty history here, not an error as it is for valuing an inventory.
    EXPECT_TRUE(scanHistory(account).empty());
    setScan(account, {priced(1, "A", 5, {{"2024-03-09", 100}, {"2024-03-10", 100}, {"2024-03-11", 0}}),
                      priced(2, "B", 5, {{"2024-03-09", 300}, {"2024-03-10", 101}, {"2024-3-12", 50}})});
    auto history = scanHistory(account);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].Date, "2024-3-12");  // dates are texts, compared as written
    EXPECT_EQ(history[1].Date, "2024-03-10");
    EXPECT_EQ(history[1].ItemCount, 2);
    EXPECT_EQ(history[1].TotalValue, 201);
    // 201 / 2 in whole numbers, so the half copper is dropped.
    EXPECT_EQ(history[1].AvgPrice, 100);
    EXPECT_EQ(history[2].Date, "2024-03-09");
    EXPECT_EQ(history[2].ItemCount, 2);
    EXPECT_EQ(history[2].TotalValue, 400);
    EXPECT_EQ(history[2].AvgPrice, 200);
    EXPECT_EQ(nlohmann::json(history[2]),
              (nlohmann::json{{"date", "2024-03-09"}, {"itemCount", 2}, {"totalValue", 400}, {"avgPrice", 200}}));
}

// Lists the items priced above 0 on one date, dearest first, and totals them: 900 + 100 = 1000. No
// scan at all is an error, whereas a date without prices is a valid, empty answer.
TEST(ScanHistoryDetail, ListsTheItemsOfOneDateByPrice) {
    AccountData account;
    auto none = scanHistoryDetail(account, "2024-03-10");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "no AH price data available");

    setScan(account, {priced(1, "Cheap", 5, {{"2024-03-10", 100}}), priced(2, "Dear", 5, {{"2024-03-10", 900}}),
                      priced(3, "Zero", 5, {{"2024-03-10", 0}}), priced(4, "Other day", 5, {{"2024-03-09", 50}})});
    auto detail = scanHistoryDetail(account, "2024-03-10");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->Date, "2024-03-10");
    ASSERT_EQ(detail->Items.size(), 2u);
    EXPECT_EQ(detail->Items[0].Name, "Dear");
    EXPECT_EQ(detail->Items[0].Price, 900);
    EXPECT_EQ(detail->Items[0].Category, "Trade Goods");
    EXPECT_EQ(detail->Items[0].Quality, 1);
    EXPECT_EQ(detail->ItemCount, 2);
    EXPECT_EQ(detail->TotalValue, 1000);

    auto absent = scanHistoryDetail(account, "2020-01-01");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->ItemCount, 0);
    EXPECT_EQ(absent->TotalValue, 0);
    EXPECT_EQ(nlohmann::json(*absent)["items"], nlohmann::json::array());
}

// The look-back window is counted from the clock, so a fixed time and zone keep the dates in the
// test data on the same side of its edge wherever and whenever the tests run.
class MarketTrendsTest : public ::testing::Test {
protected:
    ManualClock clock{1710504000};  // 2024-03-15 12:00 UTC
    model::TimeZone utc = model::TimeZone::utc();
};

// One item passes and three drop out for different reasons. Rising goes from 800 to 1000, which is
// 200 / 800 = 25 %. Stale has no price within the seven days, Flat has not moved, and Gone has no
// current price.
TEST_F(MarketTrendsTest, ReferencePriceFollowsTheChange) {
    AccountData account;
    EXPECT_TRUE(marketTrends(account, 7, clock, utc).empty());
    setScan(account, {priced(1, "Rising", 1000, {{"2024-03-10", 800}}),
                      priced(2, "Stale", 1000, {{"2024-02-01", 500}}),
                      priced(3, "Flat", 1000, {{"2024-03-12", 1000}}),
                      priced(4, "Gone", 0, {{"2024-03-12", 1000}})});
    auto trends = marketTrends(account, 7, clock, utc);
    ASSERT_EQ(trends.size(), 1u);
    EXPECT_EQ(trends[0].ItemID, 1);
    EXPECT_EQ(trends[0].Name, "Rising");
    EXPECT_EQ(trends[0].Category, "Trade Goods");
    EXPECT_EQ(trends[0].NewPrice, 1000);
    EXPECT_DOUBLE_EQ(trends[0].ChangePercent, 25.0);
    EXPECT_EQ(trends[0].OldPrice, 800);
}

TEST_F(MarketTrendsTest, KeepsTheTwentyLargestMovesByMagnitude) {
    AccountData account;
    std::vector<AHItem> items;
    // Item i moves by i percent, rising for odd i and falling for even i.
    for (int64_t i = 1; i <= 30; ++i) {
        // The reference price is 1000, so a difference of 10 is one percent: item 29 stands at
        // 1290 and item 30 at 700.
        int64_t current = i % 2 ? 1000 + i * 10 : 1000 - i * 10;
        items.push_back(priced(i, "Item", current, {{"2024-03-12", 1000}}));
    }
    items.push_back(priced(100, "Crash", 600, {{"2024-03-12", 1000}}));  // -40 %
    setScan(account, items);
    auto trends = marketTrends(account, 7, clock, utc);
    ASSERT_EQ(trends.size(), 20u);
    EXPECT_EQ(trends[0].ItemID, 100);
    EXPECT_DOUBLE_EQ(trends[0].ChangePercent, -40.0);
    EXPECT_EQ(trends[0].OldPrice, 1000);
    EXPECT_EQ(trends[1].ItemID, 30);
    EXPECT_DOUBLE_EQ(trends[1].ChangePercent, -30.0);
    EXPECT_EQ(trends[2].ItemID, 29);
    EXPECT_DOUBLE_EQ(trends[2].ChangePercent, 29.0);
    for (size_t i = 1; i < trends.size(); ++i) {
        // Magnitudes are compared, so a fall can rank above a smaller rise.
        EXPECT_GE(std::fabs(trends[i - 1].ChangePercent), std::fabs(trends[i].ChangePercent));
    }
    // Of 31 moves twenty are kept: the crash and the nineteen items from 30 down to 12.
    EXPECT_EQ(trends.back().ItemID, 12);
}

// The first comparison is exact, so an unset auction price has to leave its key out entirely; a
// null value would fail it.
TEST(MarketJson, RecordsUseTheirKeysAndOmitAnAbsentAuctionPrice) {
    InventorySearchResult found{"Miner-Realm", "Bag 0", 3, item(23424, "Fel Iron Ore", 20)};
    EXPECT_EQ(nlohmann::json(found),
              (nlohmann::json{{"character", "Miner-Realm"},
                              {"location", "Bag 0"},
                              {"slot", 3},
                              {"item", {{"id", 23424}, {"count", 20}, {"link", ""}, {"name", "Fel Iron Ore"}}}}));
    found.Item.AuctionPrice = 1234;
    EXPECT_EQ(nlohmann::json(found)["item"]["auctionPrice"], 1234);

    // The byte ff cannot occur in valid UTF-8, and the JSON library throws when it writes out such
    // text. The encoder therefore has to put in the replacement character, whose three bytes are
    // ef bf bd.
    MarketTrend trend{1, "Ore\xff", "Trade Goods", 800, 1000, 25.0};
    auto encoded = nlohmann::json(trend);
    EXPECT_EQ(encoded["oldPrice"], 800);
    EXPECT_EQ(encoded["newPrice"], 1000);
    EXPECT_EQ(encoded["changePercent"], 25.0);
    EXPECT_EQ(encoded["name"], "Ore\xef\xbf\xbd") << "invalid UTF-8 is replaced, never thrown";

    EXPECT_EQ(nlohmann::json(GoldSnapshot{1700000000, 5}), (nlohmann::json{{"timestamp", 1700000000}, {"gold", 5}}));
    // An empty list has to be written as an array, so that readers can loop over it without a
    // special case.
    EXPECT_EQ(nlohmann::json(std::vector<InventoryValuation>{}).dump(), "[]");
}

}  // namespace
}  // namespace velmora::market
