// The account kept in memory: read once per change, answered exactly as a
// fresh load answers.
#include "loading/account_cache.hpp"

#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery/game_files.hpp"
#include "model/account_json.hpp"
#include "store/database.hpp"

namespace velmora::loading {
namespace {

namespace fs = std::filesystem;
using velmora::testing::dataFilePath;
using velmora::testing::FakeCharacter;
using velmora::testing::LogCapture;
using velmora::testing::luaDataFile;

// How often `needle` occurs in `text`.
size_t count(const std::string& text, std::string_view needle) {
    size_t n = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// The modification time of `path` moved by `seconds`, everything else kept.
void shiftModificationTime(const fs::path& path, time_t seconds) {
    struct stat st {};
    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // runs on.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // utimbuf holds whole seconds, so any fraction of the old times is dropped.
    utimbuf times{st.st_atime, st.st_mtime + seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Gives each test a temporary installation, a database and a cache that trusts files at once. The
// order of the members matters: the installation path is built from the folder, and destruction
// runs backwards, so the cache can finish a pending write while the database and its folder still
// exist.
class AccountCacheTest : public ::testing::Test {
public:  // the table rows arrange through these
    velmora::testing::TempDir dir;
    fs::path installation = dir.path() / "World of Warcraft" / "_anniversary_";
    std::unique_ptr<store::Database> db;
    // Every file is trusted at once; the settle time has a test of its own.
    AccountCache cache{AccountCache::Options{std::chrono::milliseconds(0)}};

    void SetUp() override { db = openDatabase(dir.path() / "config"); }

    static std::unique_ptr<store::Database> openDatabase(const fs::path& configHome) {
        store::Options options;
        options.configHome = configHome;
        auto opened = store::Database::New(options);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. On failure
        // the caller gets a null pointer.
        EXPECT_TRUE(opened) << opened.error().message();
        return opened ? std::move(*opened) : nullptr;
    }
    // Writes the whole file anew below the current value of installation, which a test may have
    // changed.
    void account(const std::string& name, const std::string& content) {
        velmora::testing::writeDataFile(dir, installation, name, content);
    }
    LoadSources sources() const { return {installation.string(), db.get(), nullptr}; }
    AnswerPtr get() { return cache.get(sources()); }
    // A missing key makes at() throw, which the test framework reports as a failure.
    int64_t moneyOf(const AnswerPtr& answer, const std::string& key) {
        return answer->account().value()->Characters.at(key)->Money;
    }
    // Counts the recorded totals, which is how tests see the number of answers that were recorded.
    size_t totals() { return db->GetGoldHistory(1).value().size(); }
};

TEST_F(AccountCacheTest, AnUnchangedInstallationIsNotReadAgain) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1234567}}));
    account("B", luaDataFile({{"Poor-R", "Poor", 10, 5}}));
    LogCapture log;
    auto first = get();
    ASSERT_TRUE(first->account()) << first->account().error().message();
    EXPECT_EQ(cache.loads(), 1u);
    // This compares pointers: the same answer object has to come back, not merely an equal one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get(), first) << "answered from memory";
    EXPECT_EQ(cache.loads(), 1u);
    // The copy is written on another task, so the log is complete only after the flush.
    cache.flush();
    EXPECT_EQ(count(log.text(), "Cached account data: "), 1u) << "the cached copy is written once";
    // Gold snapshots keep their own rules: every answer records the total,
    // as every load did (the store throttles the characters).
    EXPECT_EQ(totals(), 4u);
}

TEST_F(AccountCacheTest, AChangeOfOneAccountFileIsRead) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1234567}}));
    account("B", luaDataFile({{"Poor-R", "Poor", 10, 5}}));
    auto first = get();
    // 5 becomes 777, so the file also grows by two bytes and the change shows even if the clock
    // has not moved on.
    account("B", luaDataFile({{"Poor-R", "Poor", 10, 777}}));
    auto second = get();
    EXPECT_EQ(cache.loads(), 2u);
    // The first answer still holds 5 after the second load, so a caller may keep reading it while
    // newer data arrives.
    EXPECT_EQ(moneyOf(first, "Poor-R"), 5) << "an answer never changes once given";
    EXPECT_EQ(moneyOf(second, "Poor-R"), 777);
    EXPECT_EQ(moneyOf(second, "Rich-R"), 1234567);
    EXPECT_EQ(get(), second);
}

// Four loads in all: the first one, the rewrite in place, the replacement by another file and the
// new account folder.
TEST_F(AccountCacheTest, AFileReplacedWithTheSameSizeIsRead) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1111}}));
    const fs::path file = dataFilePath(installation, "A");
    ASSERT_EQ(moneyOf(get(), "Rich-R"), 1111);

    // Rewritten in place: same size, a new modification time.
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 2222}}));
    // A whole minute makes the new time differ whatever the resolution of the file system's clock.
    shiftModificationTime(file, 60);
    EXPECT_EQ(moneyOf(get(), "Rich-R"), 2222);

    // Replaced by another file of the same size whose modification time is
    // put back to the old one: the inode and the status change tell.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const fs::path other = dir.write("other.lua", luaDataFile({{"Rich-R", "Rich", 70, 3333}}));
    // The shift above left the file's time on a whole second, so copying st_mtime restores it
    // exactly and the time cannot give the replacement away.
    utimbuf times{before.st_atime, before.st_mtime};
    ASSERT_EQ(::utime(other.c_str(), &times), 0);
    // Renaming puts the other file, with its own inode, in place of the old one. The time has to
    // be set before this step, while the file still has its separate path.
    fs::rename(other, file);
    EXPECT_EQ(moneyOf(get(), "Rich-R"), 3333);

    // A new account folder is a new listing.
    account("B", luaDataFile({{"New-R", "New", 70, 1}}));
    EXPECT_TRUE(get()->account().value()->Characters.contains("New-R"));
    EXPECT_EQ(cache.loads(), 4u);
}

TEST_F(AccountCacheTest, TheWatchersChangeIsReadEvenWhenTheFilesLookTheSame) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1111}}));
    auto first = get();
    // The files are untouched, so only this call can cause the second load. It counts for one
    // load: the request after that is answered from memory again.
    cache.invalidate();
    auto second = get();
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.loads(), 2u);
    EXPECT_EQ(get(), second);
}

TEST_F(AccountCacheTest, FilesStillBeingWrittenAreReadAgain) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1111}}));
    // The file was written a moment ago, well inside the hour, so each request has to load it
    // again.
    AccountCache recent{AccountCache::Options{std::chrono::hours(1)}};
    (void)recent.get(sources());
    (void)recent.get(sources());
    EXPECT_EQ(recent.loads(), 2u) << "changed within the settle time: not trusted";
}

// Loading and writing are decided separately. The touched file causes a second load, but its
// account equals the first, so the stored copy is left alone; only the new amount, 2222, causes a
// second write.
TEST_F(AccountCacheTest, TheCachedCopyIsWrittenOnlyWhenTheAccountChanged) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1111}}));
    const fs::path file = dataFilePath(installation, "A");
    LogCapture log;
    auto first = get();
    cache.flush();
    shiftModificationTime(file, 60);  // the game wrote the same data again
    auto touched = get();
    cache.flush();
    EXPECT_EQ(cache.loads(), 2u);
    EXPECT_EQ(count(log.text(), "Cached account data: "), 1u);
    EXPECT_EQ(*touched->json(), db->GetCachedAccountData()->DataJSON);
    // Pointers again: the text is shared, not encoded a second time.
    EXPECT_EQ(touched->json(), first->json()) << "an equal account reuses the text";

    account("A", luaDataFile({{"Rich-R", "Rich", 70, 2222}}));
    auto changed = get();
    cache.flush();
    EXPECT_EQ(count(log.text(), "Cached account data: "), 2u);
    EXPECT_EQ(*changed->json(), db->GetCachedAccountData()->DataJSON);
    EXPECT_EQ(totals(), 3u) << "each answer recorded the total";
}

TEST_F(AccountCacheTest, AFailedCacheWriteIsTriedAgainWithTheSameAccount) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1111}}));
    auto closed = openDatabase(dir.path() / "closed");
    // Closing the database makes the coming write fail while the load itself can still go ahead.
    ASSERT_TRUE(closed->Close());
    LogCapture log;
    const LoadSources failing{installation.string(), closed.get(), nullptr};
    (void)cache.get(failing);
    // The failure happens on the writer's task, so it is in the log for certain only after the
    // flush.
    cache.flush();
    EXPECT_TRUE(log.contains("Failed to cache account data: "));
    (void)get();  // another database: read again, and this one is written
    cache.flush();
    EXPECT_EQ(cache.loads(), 2u);
    // The failure message says "cache", not "Cached", so it is not counted here; the one match is
    // the second request's write.
    EXPECT_EQ(count(log.text(), "Cached account data: "), 1u);
}

// Every situation of the pipeline, once through the cache (a load and then
// memory) and once as a fresh load: the same JSON or the same error.
TEST_F(AccountCacheTest, AFallbackToTheCachedCopyWaitsForItsWrite) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1234567}}));
    auto valid = get();  // its cached copy is written on the writer's task
    // An amount of 0 makes the account incomplete, and the load then falls back to the stored
    // copy. There is deliberately no flush in between: the load itself has to wait for the first
    // write, or it could find no copy yet.
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 0}}));
    auto incomplete = get();
    ASSERT_TRUE(incomplete->account());
    EXPECT_EQ(**incomplete->account(), **valid->account()) << "the copy the first load wrote";
}

TEST_F(AccountCacheTest, APendingCacheWriteIsFinishedWhenTheCacheGoes) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1234567}}));
    std::string json;
    {
        AccountCache shortLived{AccountCache::Options{std::chrono::milliseconds(0)}};
        // The text is copied because the answer it belongs to is a temporary that is gone after
        // this statement.
        json = *shortLived.get(sources())->json();
    }
    // There was no flush, so the copy can be here only if destroying the cache completed the
    // write.
    EXPECT_EQ(db->GetCachedAccountData()->DataJSON, json);
}

// Seven situations run under three setups: without a database, with an empty one and with one
// already holding a copy, which makes 21 rows. Each row compares a fresh load with two requests to
// a new cache, the first loading and the second answered from memory.
TEST_F(AccountCacheTest, AnswersAreThoseOfAFreshLoad) {
    // One situation; arrange builds the files, and the flags choose whether a database is passed
    // on and whether it holds a copy beforehand.
    struct Row {
        const char* label;
        std::function<void(AccountCacheTest&)> arrange;
        bool withCache;
        bool withDatabase;
        std::string wowPath = "@";  // "@": the test installation
    };
    auto valid = [](AccountCacheTest& t) {
        t.account("A", luaDataFile({{"Rich-R", "Rich", 70, 1234567, 2}}));
    };
    auto incomplete = [](AccountCacheTest& t) { t.account("A", luaDataFile({{"Empty-R", "Empty", 70, 0}})); };
    auto noFolder = [](AccountCacheTest& t) { velmora::testing::makeFolder(t.installation / "WTF"); };
    auto noFile = [](AccountCacheTest& t) { velmora::testing::makeFolder(t.installation / "WTF/Account/A"); };
    auto broken = [](AccountCacheTest& t) { t.account("A", "VelmoraDB = 5"); };
    auto partlyBroken = [](AccountCacheTest& t) {
        // The table is cut off, so this file fails to parse while account B stays readable.
        t.account("A", "VelmoraDB = { characters = {");
        t.account("B", luaDataFile({{"Good-R", "Good", 70, 5}}));
    };
    std::vector<Row> rows;
    for (bool withCache : {false, true}) {
        for (bool withDatabase : {false, true}) {
            // A stored copy needs a database to hold it, so this combination does not exist.
            if (withCache && !withDatabase) continue;
            rows.push_back({"valid", valid, withCache, withDatabase});
            rows.push_back({"incomplete", incomplete, withCache, withDatabase});
            rows.push_back({"no game path", [](AccountCacheTest&) {}, withCache, withDatabase, ""});
            rows.push_back({"account folder cannot be listed", noFolder, withCache, withDatabase});
            rows.push_back({"no data file", noFile, withCache, withDatabase});
            rows.push_back({"every file fails", broken, withCache, withDatabase});
            rows.push_back({"one file fails", partlyBroken, withCache, withDatabase});
        }
    }
    // Turns success and failure alike into text, so one comparison covers both outcomes.
    auto describe = [](const Result<model::AccountData>& r) {
        return r ? model::toJson(*r) : "error: " + r.error().message();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.label) + (row.withCache ? ", cached copy" : "") +
                     (row.withDatabase ? "" : ", no database"));
        velmora::testing::TempDir fresh;
        // Has to be set before arrange runs, because the row's files are written below this
        // member.
        installation = fresh.path() / "World of Warcraft" / "_anniversary_";
        // Two databases, because a load also stores its account: with a shared one, the first run
        // could change what the second falls back to.
        auto cachedDb = openDatabase(fresh.path() / "cached");
        auto freshDb = openDatabase(fresh.path() / "fresh");
        row.arrange(*this);
        if (row.withCache) {
            model::AccountData cached;
            auto c = std::make_shared<model::Character>();
            c->Name = "Cached";
            c->Money = 50000;
            cached.Characters["Cached-Realm"] = c;
            // The totals must be set before encoding, since the stored JSON is made from this
            // object.
            cached.CalculateTotals();
            for (auto* d : {cachedDb.get(), freshDb.get()}) {
                ASSERT_TRUE(d->CacheAccountData(&cached, model::toJson(cached)));
            }
        }
        const std::string wowPath = row.wowPath == "@" ? installation.string() : row.wowPath;
        // Declared after the databases and so destroyed before them, in case a write is still
        // pending.
        AccountCache kept{AccountCache::Options{std::chrono::milliseconds(0)}};
        const LoadSources viaCache{wowPath, row.withDatabase ? cachedDb.get() : nullptr, nullptr};
        const LoadSources viaLoad{wowPath, row.withDatabase ? freshDb.get() : nullptr, nullptr};

        const std::string expected = describe(loadAccountData(viaLoad));
        for (int i = 0; i < 2; ++i) {
            auto answer = kept.get(viaCache);
            const auto& account = answer->account();
            EXPECT_EQ(account ? *answer->json() : "error: " + account.error().message(), expected);
            if (account) {
                EXPECT_EQ(model::toJson(**account), expected);
            }
        }
        // Failures are kept too: the second request must not load again even when the first one
        // ended in an error.
        EXPECT_EQ(kept.loads(), 1u);
        // Without this the stored copy might be compared before it is written.
        kept.flush();
        if (row.withDatabase) {
            EXPECT_EQ(cachedDb->GetCachedAccountData()->DataJSON, freshDb->GetCachedAccountData()->DataJSON);
        }
    }
}

// Going from no database to one, and then to an empty path, makes three loads. The fourth request
// repeats the third and gets the same failed answer, which has an error but no JSON.
TEST_F(AccountCacheTest, AnotherDatabaseOrGamePathIsReadAgain) {
    account("A", luaDataFile({{"Rich-R", "Rich", 70, 1111}}));
    (void)cache.get({installation.string(), nullptr, nullptr});
    (void)cache.get(sources());
    auto noPath = cache.get({"", nullptr, nullptr});
    ASSERT_FALSE(noPath->account());
    EXPECT_EQ(noPath->account().error().message(), "WoW path not set");
    EXPECT_EQ(noPath->json(), nullptr);
    EXPECT_EQ(cache.get({"", nullptr, nullptr}), noPath) << "a failure is kept like an answer";
    EXPECT_EQ(cache.loads(), 3u);
}

TEST_F(AccountCacheTest, RequestsArrivingDuringALoadReadTheFilesOnce) {
    // Enough characters that the load takes a while.
    std::vector<FakeCharacter> many;
    for (int i = 0; i < 3000; ++i) many.push_back({"C" + std::to_string(i) + "-R", "C", 70, 10 + i, 1});
    account("A", luaDataFile(many));
    constexpr int kRequests = 6;
    // Releases the six threads together, so that requests are likely to arrive while the load is
    // running. One that comes later is answered from memory, so the expected counts hold either
    // way.
    std::barrier start(kRequests);
    std::vector<AnswerPtr> answers(kRequests);
    {
        // The threads join when this inner block ends, so the checks below see every answer.
        std::vector<std::jthread> requests;
        for (int i = 0; i < kRequests; ++i) {
            requests.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each thread writes only its own element of a vector that no longer grows, so no
                // lock is needed.
                answers[i] = get();
            });
        }
    }
    EXPECT_EQ(cache.loads(), 1u);
    for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
    EXPECT_EQ(answers[0]->account().value()->Characters.size(), 3000u);
    EXPECT_EQ(totals(), static_cast<size_t>(kRequests)) << "one total per answered request";
}

TEST_F(AccountCacheTest, TwentyThousandCharactersLoadWithTheirSnapshots) {
    std::string characters;
    // Index 5 gives Char5-Realm with 1005 money. The doubled braces come out as single ones, and
    // {0} is used twice for the key and the name.
    for (int i = 0; i < 20000; ++i) {
        characters += fmt::format(
            R"(["Char{0}-Realm"] = {{ name = "Char{0}", realm = "Realm", level = 70, money = {1} }},)", i,
            1000 + i);
        characters += '\n';
    }
    account("A", "VelmoraDB = {\n  characters = {\n" + characters + "  },\n}\n");
    auto answer = get();
    ASSERT_TRUE(answer->account()) << answer->account().error().message();
    EXPECT_EQ(answer->account().value()->Characters.size(), 20000u);
    // 20000 times 1000 plus the sum of 0 to 19999 is 20000000 + 199990000 = 219990000; every step
    // stays within a 32-bit int.
    EXPECT_EQ(answer->account().value()->TotalGold, 20000 * 1000 + 19999 * 20000 / 2);
    // A second answer within 300 seconds adds the total only.
    (void)get();
    EXPECT_EQ(totals(), 2u);
}

TEST_F(AccountCacheTest, TheJsonIsEncodedOnceAndShared) {
    account("A", luaDataFile({{"Empty-R", "Empty", 70, 0}}));  // not cached: nothing encoded by the load
    auto answer = get();
    // The text is first made by this call, since an account with no money is not stored. The
    // second call has to return the same pointer.
    auto json = answer->json();
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(*json, model::toJson(*answer->account().value()));
    EXPECT_EQ(answer->json(), json);
}

}  // namespace
}  // namespace velmora::loading
