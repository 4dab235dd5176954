/*
 * Drives account loading from data files on disk to the answered model, and checks the helpers
 * that read the cache, store the main character and narrow an account to it. Most tests write Lua
 * data files for accounts under a temporary installation, call loadAccountData, then inspect the
 * answer, the store and the log. The load merges the accounts, enriches scan items, and then
 * either caches the result with a gold snapshot or falls back to an earlier cached copy. Log text
 * shows which of these branches ran, so a LogCapture has to exist before the call it observes. A
 * null database switches off caching, snapshots and the fallback.
 */
#include "loading/account_loader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery/game_files.hpp"
#include "items/item_db.hpp"
#include "loading/merge.hpp"
#include "model/account_json.hpp"
#include "store/database.hpp"

namespace velmora::loading {
namespace {

namespace fs = std::filesystem;
using velmora::testing::FakeCharacter;
using velmora::testing::LogCapture;
using velmora::testing::luaDataFile;

// Without withItem the character has no bags at all, so money and the item can be varied
// separately when validity is tested. A level of 0 stands for a character whose level is not known
// to the filter.
model::CharacterPtr character(const std::string& name, int64_t level, int64_t money = 0, bool withItem = false) {
    auto c = std::make_shared<model::Character>();
    c->Name = name;
    c->Class = "Mage";
    c->Level = level;
    c->Money = money;
    if (withItem) c->Bags[0].Items[1] = model::BagItem{2589, 1, "", "Linen Cloth", std::nullopt};
    return c;
}

// Googletest builds a new fixture for each test, so files and cached rows do not leak from one
// test to the next. Member order matters: installation is computed from dir, and db, declared
// last, is destroyed before the folder object that holds its files.
class LoadingTest : public ::testing::Test {
public:  // the table rows of the failure test arrange through these
    velmora::testing::TempDir dir;
    // Just a path: joining the parts creates nothing on disk. The folders appear when a test
    // writes a data file or makes a folder, which lets the failure rows start from a missing tree.
    fs::path installation = dir.path() / "World of Warcraft" / "_anniversary_";
    std::unique_ptr<store::Database> db;

    void SetUp() override {
        store::Options options;
        options.configHome = dir.path() / "config";
        auto opened = store::Database::New(options);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use db
        // without checking it for null.
        ASSERT_TRUE(opened) << opened.error().message();
        db = std::move(*opened);
    }

    // Reads installation at the time of the call, so after the failure test has pointed it at
    // another tree, later writes land there.
    void account(const std::string& name, const std::string& content) {
        velmora::testing::writeDataFile(dir, installation, name, content);
    }
    // Passing null for the database selects the path without cache and snapshot. The third source
    // stays null here, as it does in the direct calls below.
    LoadSources sources(store::Database* database) const { return {installation.string(), database, nullptr}; }

    // A valid cached copy: one character with 5 gold.
    void cacheSomething() {
        // The totals have to be computed before the record is built, because TotalGold goes both
        // into the summary and into the JSON. The fallback log line later reports that figure,
        // 50000. A failed assertion in here ends this helper but not the calling test.
        model::AccountData cached;
        cached.Characters["Cached-Realm"] = character("Cached", 60, 50000);
        cached.CalculateTotals();
        ASSERT_TRUE(db->CacheAccountData({cached.TotalGold, 1, 0}, model::toJson(cached)));
    }
    // Dereferences the result unchecked, so the query itself has to succeed. With nothing cached
    // it still answers a record, whose JSON is empty; the tests use that to tell whether a load
    // stored anything.
    std::string cachedJson() { return db->GetCachedAccountData()->DataJSON; }
};

// Characters and sync data follow different rules. A character from the later account replaces one
// with the same key whatever the sync times are, while LastSync and the version move together and
// need a strictly greater value. In the first row B wins the character although its sync is 50,
// and version 1.0 stays with sync 100. With both at 0 nothing is greater, so the version stays
// empty.
TEST_F(LoadingTest, MergeFollowsTheAccountOrder) {
    struct Row {
        const char* label;
        std::string a, b;  // data files of accounts A and B (sorted A first)
        std::string expectedName, expectedVersion;
        int64_t expectedLastSync;
    };
    const Row rows[] = {
        {"one character key in two accounts: the later account wins",
         luaDataFile({{"Same-Realm", "FromA", 70, 10}}, 100, "1.0"),
         luaDataFile({{"Same-Realm", "FromB", 70, 20}}, 50, "0.9"), "FromB", "1.0", 100},
        {"equal LastSync keeps the earlier version", luaDataFile({{"Same-Realm", "FromA", 70, 10}}, 100, "1.0"),
         luaDataFile({{"Same-Realm", "FromB", 70, 20}}, 100, "1.1"), "FromB", "1.0", 100},
        {"a newer LastSync brings its version", luaDataFile({{"Same-Realm", "FromA", 70, 10}}, 100, "1.0"),
         luaDataFile({{"Same-Realm", "FromB", 70, 20}}, 101, "1.1"), "FromB", "1.1", 101},
        {"LastSync 0 never sets the version", luaDataFile({{"Same-Realm", "FromA", 70, 10}}, 0, "1.0"),
         luaDataFile({{"Same-Realm", "FromB", 70, 20}}, 0, "1.1"), "FromB", "", 0},
    };
    for (const auto& row : rows) {
        // A new tree for each row keeps the files of the previous row out of the merge.
        velmora::testing::TempDir tree;
        fs::path wow = tree.path() / "wow";
        velmora::testing::writeDataFile(tree, wow, "A", row.a);
        velmora::testing::writeDataFile(tree, wow, "B", row.b);
        // With no database, neither a cached copy nor a snapshot can influence the answer, so the
        // row tests the merge alone.
        auto account = loadAccountData({wow.string(), nullptr, nullptr});
        ASSERT_TRUE(account) << row.label << ": " << account.error().message();
        ASSERT_EQ(account->Characters.size(), 1u) << row.label;
        EXPECT_EQ(account->Characters.at("Same-Realm")->Name, row.expectedName) << row.label;
        EXPECT_EQ(account->AddonVersion, row.expectedVersion) << row.label;
        EXPECT_EQ(account->LastSync, row.expectedLastSync) << row.label;
        // The total is 20, not 10 + 20 = 30: gold counts for the characters that survive the
        // merge, not once per file read.
        EXPECT_EQ(account->TotalGold, 20) << row.label;
    }
}

// Builds the Lua text of one scan, ready to be placed among the other fields of a data file, hence
// the closing comma. Ids start at 100000 in both accounts, so their scans overlap and a blend of
// the two would show in the item count.
std::string scan(int64_t scanTime, int items, const std::string& realm) {
    std::string entries;
    for (int i = 0; i < items; ++i) entries += fmt::format("[{}] = {{ name = \"Item{}\", category = \"Trade Goods\", price = 5 }}, ", 100000 + i, i);
    // Doubled braces are how fmt writes a literal brace; the single pairs are the places for the
    // arguments.
    return fmt::format(R"(ahPrices = {{ scanTime = {}, realm = "{}", faction = "Horde", items = {{ {} }} }},)", scanTime,
                       realm, entries);
}

// Two scans are not combined item by item: the one with the greater scanTime replaces the other
// completely. In the first row A has 10 items at time 500 and B has 1000 at time 400, and the
// answer holds 10; joining by id would give 1000. On equal times the scan met first stays.
TEST_F(LoadingTest, NewestScanIsTakenWhole) {
    struct Row {
        const char* label;
        // An empty text gives that account no scan block at all.
        std::string scanA, scanB;
        std::string expectedRealm;
        size_t expectedItems;
    };
    const Row rows[] = {
        {"newer scan in the earlier account", scan(500, 10, "A"), scan(400, 1000, "B"), "A", 10},
        {"newer scan in the later account", scan(400, 10, "A"), scan(500, 3, "B"), "B", 3},
        {"equal times keep the earlier", scan(500, 10, "A"), scan(500, 3, "B"), "A", 10},
        {"only one account has a scan", "", scan(1, 2, "B"), "B", 2},
    };
    for (const auto& row : rows) {
        velmora::testing::TempDir tree;
        fs::path wow = tree.path() / "wow";
        // Both accounts carry sync time 0, so nothing but scanTime can decide which scan is kept.
        velmora::testing::writeDataFile(tree, wow, "A", luaDataFile({{"A-R", "A"}}, 0, "", row.scanA));
        velmora::testing::writeDataFile(tree, wow, "B", luaDataFile({{"B-R", "B"}}, 0, "", row.scanB));
        auto account = loadAccountData({wow.string(), nullptr, nullptr});
        ASSERT_TRUE(account) << row.label;
        ASSERT_TRUE(account->AHPrices) << row.label;
        EXPECT_EQ(account->AHPrices->Realm, row.expectedRealm) << row.label;
        EXPECT_EQ(account->AHPrices->Items.size(), row.expectedItems) << row.label;
    }
}

// Four items cover the cases. 2589 has a name and a category and does not ask, so it is left
// alone; the word "Unknown" is a name like any other. 25 asks through its flag, 39 qualifies by
// its empty name, and 26 asks but is not in the item list.
TEST_F(LoadingTest, EnrichesOnlyItemsThatAskOrLackNameOrCategory) {
    LogCapture log;
    account("A", luaDataFile({{"A-R", "A", 70, 100}}, 0, "", R"(ahPrices = { scanTime = 1, items = {
        [2589] = { name = "Unknown", category = "Trade Goods", needsEnrichment = false, price = 10 },
        [25] = { name = "Unknown", category = "Other", needsEnrichment = true, price = 10 },
        [39] = { name = "", category = "Armor", price = 10 },
        [26] = { needsEnrichment = true, price = 10 },
    } },)"));
    auto account = loadAccountData(sources(nullptr));
    ASSERT_TRUE(account);
    const auto& items = account->AHPrices->Items;
    EXPECT_EQ(items.at(2589).Name, "Unknown") << "not sent to the item list";
    EXPECT_EQ(items.at(2589).SubCategory, "");
    EXPECT_EQ(items.at(25).Name, "Worn Shortsword");
    EXPECT_EQ(items.at(25).Category, "Weapon");
    EXPECT_EQ(items.at(25).Icon, "inv_sword_04");
    EXPECT_EQ(items.at(25).Quality, 1);
    EXPECT_FALSE(items.at(25).NeedsEnrichment);
    EXPECT_EQ(items.at(39).Name, "Recruit's Pants");
    EXPECT_EQ(items.at(39).Category, "Armor");
    // The flag is cleared on success alone, so an item that could not be found still shows that it
    // wants data.
    EXPECT_TRUE(items.at(26).NeedsEnrichment) << "unknown to the list";
    // Counts the items that were filled, 25 and 39, and not the three that were looked up.
    EXPECT_TRUE(log.contains("Enriched 2 items from item database"));
}

// Covers the full successful path: two files are merged, the merged account is stored, and its
// gold is recorded.
TEST_F(LoadingTest, ValidDataIsCachedAndSnapshotted) {
    LogCapture log;
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1234567}}));
    account("B", luaDataFile({{"Poor-R", "Poor", 10, 0}}));
    auto account = loadAccountData(sources(db.get()));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->TotalGold, 1234567);
    // The log shows whole gold at 10000 copper each: 1234567 / 10000 gives 123, and the rest is
    // dropped.
    EXPECT_TRUE(log.contains("Cached account data: 123 gold, 2 characters"));
    auto cached = model::fromJson(cachedJson());
    ASSERT_TRUE(cached);
    // The decoded copy holds its own character records, so this equality depends on accounts
    // comparing the contents of characters and not their addresses.
    EXPECT_EQ(*cached, *account);
    auto history = db->GetGoldHistory(1);
    ASSERT_TRUE(history);
    // One load leaves one snapshot of the merged total, not one for each data file.
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ((*history)[0].Gold, 1234567);
}

// The same file is loaded twice, and the state of the cache alone changes the outcome. The
// character has neither money nor bag items, so the data counts as incomplete; such data is
// answered when nothing better exists, but it is not stored, which keeps it from displacing a good
// copy or adding a zero to the gold history.
TEST_F(LoadingTest, IncompleteDataFallsBackToAValidCache) {
    account("A", luaDataFile({{"Empty-R", "Empty", 70, 0}}));
    {
        LogCapture log;
        auto fresh = loadAccountData(sources(db.get()));
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(fresh->Characters.contains("Empty-R")) << "no cache: the fresh data";
        EXPECT_TRUE(log.contains("SavedVariables data looks incomplete (gold: 0, chars with bags: 0), checking cache..."));
        EXPECT_EQ(cachedJson(), "") << "nothing cached";
        EXPECT_TRUE(db->GetGoldHistory(1)->empty()) << "no snapshot";
    }
    // Has to come after the first load, which needs an empty cache to show that the fresh data is
    // answered.
    cacheSomething();
    LogCapture log;
    auto answered = loadAccountData(sources(db.get()));
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->Characters.contains("Cached-Realm"));
    EXPECT_TRUE(log.contains("Using cached data (gold: 50000)"));
}

// Money is 0, so the carried items are all that makes this account valid. The non-empty cached
// text proves it, since an incomplete load stores nothing.
TEST_F(LoadingTest, ItemsWithoutMoneyStillMakeDataValid) {
    account("A", luaDataFile({FakeCharacter{"Bags-R", "Bags", 70, 0, 2}}));
    auto account = loadAccountData(sources(db.get()));
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->Characters.contains("Bags-R"));
    EXPECT_NE(cachedJson(), "");
}

// Each failure is run with an empty cache, with a filled cache and without a database. The
// expected error is the same in all of them; what changes is whether it is returned or merely
// logged as the reason for using the cache.
TEST_F(LoadingTest, FailuresAnswerTheCacheOrTheError) {
    struct Row {
        const char* label;
        // Receives the fixture as an argument because the table is built once, while installation
        // is replaced before each pass.
        std::function<void(LoadingTest&)> arrange;
        std::string wowPath;  // "" = not set; "@" = the test installation
        // Compared as a prefix, so a row can stop where the wording of the operating system
        // begins, as after "open ".
        std::string error;
    };
    const std::string notFound =
        "VelmoraCompanion.lua not found - make sure the addon is installed and you've logged in";
    // The rows follow the load from stage to stage: no path, no account folder, no data file in a
    // real account, and finally files that yield no characters. A file that cannot be used does
    // not surface as its own error when it is the only one; the load goes on and ends with the
    // message about missing character data.
    const Row rows[] = {
        {"no game path", [](LoadingTest&) {}, "", "WoW path not set"},
        {"account folder cannot be listed", [](LoadingTest& t) { velmora::testing::makeFolder(t.installation / "WTF"); },
         "@", "failed to read WTF/Account: open "},
        {"no data file", [](LoadingTest& t) { velmora::testing::makeFolder(t.installation / "WTF/Account/A"); }, "@",
         notFound},
        {"only the account-wide folder has one",
         [](LoadingTest& t) { t.account("SavedVariables", luaDataFile({{"X-R", "X", 70, 5}})); }, "@", notFound},
        {"every file fails", [](LoadingTest& t) { t.account("A", "VelmoraDB = 5"); }, "@",
         "no character data found - log into WoW and type /orvane"},
        {"files without characters", [](LoadingTest& t) { t.account("A", luaDataFile({})); }, "@",
         "no character data found - log into WoW and type /orvane"},
    };
    for (const auto& row : rows) {
        for (bool withCache : {false, true}) {
            velmora::testing::TempDir fresh;
            // Set before arrange and cacheSomething run, since both work through the fixture's
            // members and have to reach the tree and database of this pass.
            installation = fresh.path() / "World of Warcraft" / "_anniversary_";
            store::Options options;
            options.configHome = fresh.path() / "config";
            auto opened = store::Database::New(options);
            ASSERT_TRUE(opened);
            db = std::move(*opened);
            row.arrange(*this);
            if (withCache) cacheSomething();
            // The marker is resolved here because the installation path differs in each pass and
            // is unknown when the table is built.
            std::string wowPath = row.wowPath == "@" ? installation.string() : row.wowPath;

            LogCapture log;
            auto answer = loadAccountData({wowPath, db.get(), nullptr});
            if (withCache) {
                ASSERT_TRUE(answer) << row.label;
                EXPECT_TRUE(answer->Characters.contains("Cached-Realm")) << row.label;
                EXPECT_TRUE(log.contains("Using cached data due to: " + row.error)) << row.label << log.text();
            } else {
                // With an empty cache the caller gets the original failure, not a message about
                // the cache having nothing to offer.
                ASSERT_FALSE(answer) << row.label;
                EXPECT_THAT(answer.error().message(), ::testing::StartsWith(row.error)) << row.label;
            }
            // Without a database the failure itself is answered, never a cache.
            auto noDb = loadAccountData({wowPath, nullptr, nullptr});
            ASSERT_FALSE(noDb) << row.label;
            EXPECT_THAT(noDb.error().message(), ::testing::StartsWith(row.error)) << row.label;
        }
    }
}

// One damaged file must not cost the user the other accounts. A breaks off inside a table, so it
// is reported with its full path and passed over, and B still loads. The check ends at the colon
// because the parser's own words follow.
TEST_F(LoadingTest, UnreadableFilesAreLoggedAndSkipped) {
    LogCapture log;
    account("A", "VelmoraDB = { characters = {");
    account("B", luaDataFile({{"Good-R", "Good", 70, 5}}));
    auto account = loadAccountData(sources(nullptr));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->Characters.size(), 1u);
    EXPECT_TRUE(log.contains("Warning: failed to parse " + velmora::testing::dataFilePath(installation, "A").string() +
                             ": failed to parse lua file (may be corrupted): "))
        << log.text();
}

// The same incomplete data as in the fallback test, but with no store to ask, so there is no
// alternative to the fresh data.
TEST_F(LoadingTest, WithoutDatabaseTheFreshDataIsAnsweredEvenWhenIncomplete) {
    account("A", luaDataFile({{"Empty-R", "Empty", 70, 0}}));
    auto account = loadAccountData(sources(nullptr));
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->Characters.contains("Empty-R"));
}

// A closed database is still a non-null pointer, so the load tries to write to it. The money makes
// the data valid, without which no write would be attempted. Both messages are expected: a failed
// cache write does not prevent the attempt at the snapshot, and neither failure spoils the answer.
TEST_F(LoadingTest, StoreFailuresAreLoggedAndTheFreshDataAnswered) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 10000}}));
    ASSERT_TRUE(db->Close());
    LogCapture log;
    auto account = loadAccountData(sources(db.get()));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->TotalGold, 10000);
    EXPECT_TRUE(log.contains("Failed to cache account data: ")) << log.text();
    EXPECT_TRUE(log.contains("Failed to record gold snapshot: ")) << log.text();
}

// Takes one database through its states in order, from empty to undecodable to good. The empty
// case has to run before the first write, and each later write replaces the copy that is read.
TEST_F(LoadingTest, LoadFromCache) {
    auto noDb = loadFromCache(nullptr);
    ASSERT_FALSE(noDb);
    EXPECT_EQ(noDb.error().message(), "database not initialized");

    auto empty = loadFromCache(db.get());
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message(), "no cached data available");

    // Well-formed JSON with the wrong shape: characters is a number where an object is needed, so
    // the failure comes from decoding the model.
    ASSERT_TRUE(db->CacheAccountData({1, 1, 0}, R"({"characters": 5})"));
    auto broken = loadFromCache(db.get());
    ASSERT_FALSE(broken);
    EXPECT_THAT(broken.error().message(), ::testing::StartsWith("failed to unmarshal cached data: "));

    // Stored as it was: totals are not recomputed.
    ASSERT_TRUE(db->CacheAccountData({5, 1, 0}, R"({"characters": {"A": {"name": "A", "money": 7}}, "totalGold": 5})"));
    LogCapture log;
    auto cached = loadFromCache(db.get());
    ASSERT_TRUE(cached);
    // The character holds 7 and the stored total is 5; adding up again would give 7.
    EXPECT_EQ(cached->TotalGold, 5);
    EXPECT_TRUE(log.contains("Loaded account data from cache (last updated: "));
}

// Reading without a database quietly answers an empty name, whereas writing reports an error,
// because a lost setting should not look saved. Storing an empty name clears the choice and then
// reads like one that was not made.
TEST_F(LoadingTest, MainCharacterSetting) {
    EXPECT_EQ(GetMainCharacter(nullptr), "");
    auto noDb = SetMainCharacter(nullptr, "A");
    ASSERT_FALSE(noDb);
    EXPECT_EQ(noDb.error().message(), "database not initialized");

    EXPECT_EQ(GetMainCharacter(db.get()), "");
    LogCapture log;
    ASSERT_TRUE(SetMainCharacter(db.get(), "Thrall-Realm"));
    EXPECT_TRUE(log.contains("[Settings] Main character set to: Thrall-Realm"));
    EXPECT_EQ(GetMainCharacter(db.get()), "Thrall-Realm");
    ASSERT_TRUE(SetMainCharacter(db.get(), ""));
    EXPECT_EQ(GetMainCharacter(db.get()), "");
}

// The filter answers a view with one character but keeps the figures of the whole account. A
// stored main is used if the account has it; otherwise the highest level decides.
TEST_F(LoadingTest, FilterToMainCharacter) {
    model::AccountData account;
    account.Characters["Low-R"] = character("Low", 20, 100);
    account.Characters["High-R"] = character("High", 70, 200);
    account.Characters["Mid-R"] = character("Mid", 60, 300);
    account.TotalGold = 600;
    account.LastSync = 9;
    account.AddonVersion = "1.2";
    account.AHPrices = model::AHPrices{{}, 5, "Realm", "Horde"};

    struct Row {
        const char* label;
        std::string main;
        std::string expectedKey;
        const char* logLine;
    };
    // The first log line has a blank before its bracket because class and specialisation are
    // joined by a space and this character has no specialisation. The last row gives just the
    // start of its line, as the text is searched for and not compared whole.
    const Row rows[] = {
        {"stored main", "Mid-R", "Mid-R", "[RAG] Focused on main character: Mid (Mage )"},
        {"no main: highest level", "", "High-R", "[RAG] No main set, using highest level: High (Mage, level 70)"},
        {"stored main not in the account", "Gone-R", "High-R", "[RAG] No main set, using highest level: High"},
    };
    for (const auto& row : rows) {
        // Written for each row, so an empty main also clears the one left by the row before.
        ASSERT_TRUE(SetMainCharacter(db.get(), row.main));
        LogCapture log;
        auto view = filterToMainCharacter(account, db.get());
        ASSERT_EQ(view.Characters.size(), 1u) << row.label;
        ASSERT_TRUE(view.Characters.contains(row.expectedKey)) << row.label;
        // Compares pointers, so a copy with equal contents would fail.
        EXPECT_EQ(view.Characters.at(row.expectedKey), account.Characters.at(row.expectedKey)) << "shared record";
        // Stays at 600 although Mid alone has 300: the view still speaks for the account's total
        // wealth.
        EXPECT_EQ(view.TotalGold, 600) << row.label;
        EXPECT_EQ(view.LastSync, 9);
        EXPECT_EQ(view.AddonVersion, "1.2");
        EXPECT_EQ(view.AHPrices, account.AHPrices);
        EXPECT_TRUE(log.contains(row.logLine)) << row.label << ": " << log.text();
    }

    // Characters are held through pointers to const, so a change means copying the record and
    // putting the copy in its place.
    auto withSpec = std::make_shared<model::Character>(*account.Characters.at("Mid-R"));
    withSpec->Spec = model::SpecInfo{};
    withSpec->Spec->PrimaryTreeName = "Frost";
    account.Characters["Mid-R"] = withSpec;
    // Needed again because the last row of the table left a name that is not in the account.
    ASSERT_TRUE(SetMainCharacter(db.get(), "Mid-R"));
    LogCapture log;
    filterToMainCharacter(account, db.get());
    EXPECT_TRUE(log.contains("[RAG] Focused on main character: Mid (Mage Frost)"));
}

// Shows when the filter steps aside. A lone character needs no choice, even at level 0. With
// several and no stored main, a level above 0 is needed to be picked, so two characters at level 0
// both stay. A null database behaves like one with no main set.
TEST_F(LoadingTest, FilterLeavesSmallOrLevellessAccountsUnchanged) {
    model::AccountData one;
    one.Characters["Only-R"] = character("Only", 0);
    EXPECT_EQ(filterToMainCharacter(one, db.get()), one);

    model::AccountData levelless;
    levelless.Characters["A-R"] = character("A", 0);
    levelless.Characters["B-R"] = character("B", 0);
    EXPECT_EQ(filterToMainCharacter(levelless, db.get()).Characters.size(), 2u);
    EXPECT_EQ(filterToMainCharacter(levelless, nullptr).Characters.size(), 2u);
}

// Plain functions over a model, so no folder or database is needed. One character with money or
// one with an item in a bag is enough for the whole account; the count covers bags alone, and
// money does not enter it.
TEST(LoadingValidityTest, ValidMeansMoneyOrACarriedItem) {
    struct Row {
        const char* label;
        std::vector<model::CharacterPtr> characters;
        bool valid;
        int64_t withBags;
    };
    // Bank contents count neither for validity nor for the number of characters with bags.
    auto bankOnly = std::make_shared<model::Character>();
    bankOnly->Bank[-1].Items[1] = model::BagItem{1, 1, "", "", std::nullopt};
    const Row rows[] = {
        {"no characters", {}, false, 0},
        {"no money, empty bags", {character("A", 70)}, false, 0},
        {"money", {character("A", 70, 1)}, true, 0},
        {"an item in a bag", {character("A", 70, 0, true)}, true, 1},
        {"only the bank has items", {bankOnly}, false, 0},
        {"mixed", {character("A", 70, 0, true), character("B", 70, 5, true), character("C", 1)}, true, 2},
    };
    for (const auto& row : rows) {
        model::AccountData account;
        // Keys are positions, so characters with equal names in one row cannot overwrite each
        // other.
        for (size_t i = 0; i < row.characters.size(); ++i) account.Characters[std::to_string(i)] = row.characters[i];
        // The totals have not been calculated here, so the money row passes only if the
        // characters' own money is examined.
        EXPECT_EQ(isDataValid(account), row.valid) << row.label;
        EXPECT_EQ(countCharsWithBags(account), row.withBags) << row.label;
    }
}

}  // namespace
}  // namespace velmora::loading
