/*
 * Checks which gold rows a snapshot call writes and which of them the history returns. The tests
 * move the fixture's clock by hand and use raw SQL on the same file to count or plant rows, so the
 * results do not rest on the Database code alone. Each successful call adds a '_total_' row, while
 * a character gets a row only when it has none from the last 300 seconds. GetGoldHistory reads the
 * totals alone, within a window counted in local calendar days.
 */
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "store_fixture.hpp"
#include "support/scoped_time_zone.hpp"

namespace velmora::store::testing {
namespace {

// The amounts add up to 1'250'010, the total passed along in several tests.
const std::vector<CharacterGold> kThree = {
    {"Thrall-Gehennas", 1'000'000}, {"Jaina-Gehennas", 250'000}, {"Rexxar-Faerlina", 10}};

int64_t rows(RawFile& raw) { return raw.integer("SELECT count(*) FROM gold_snapshots"); }

TEST_F(StoreTest, SnapshotThrottlePerCharacter) {
    open();
    RawFile raw(dbFile());
    const int64_t start = clock.now();
    struct Step {
        int64_t at;
        int64_t added;
    };
    // 10 s and 300 s after the first call only the total is recorded; 301 s after, everything.
    for (auto step : {Step{0, 4}, Step{10, 1}, Step{300, 1}, Step{301, 4}}) {
        SCOPED_TRACE(step.at);
        // Offsets count from the first call, so the last step comes only 1 s after the previous
        // one. It records everything because the throttle looks at a character's own last row, not
        // at the last call.
        clock.set(start + step.at);
        int64_t before = rows(raw);
        ASSERT_TRUE(db->RecordGoldSnapshot(kThree, 1'250'010));
        EXPECT_EQ(rows(raw) - before, step.added);
    }
    // One total for each of the four calls.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM gold_snapshots WHERE character = '_total_'"), 4);
    EXPECT_EQ(raw.integer("SELECT gold FROM gold_snapshots WHERE character = 'Thrall-Gehennas' ORDER BY id DESC"),
              1'000'000);
    // Three characters and the total share one timestamp.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM gold_snapshots WHERE timestamp = " + std::to_string(start + 301)), 4);
}

// The throttle is kept per character: 5 s after the first call its one character is held back,
// while the two without a row are recorded, giving 1 + 2 = 3.
TEST_F(StoreTest, NewCharacterIsRecordedAtOnce) {
    open();
    ASSERT_TRUE(db->RecordGoldSnapshot(std::span(kThree).first(1), 5));
    clock.advance(5);
    ASSERT_TRUE(db->RecordGoldSnapshot(kThree, 5));
    RawFile raw(dbFile());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM gold_snapshots WHERE character != '_total_'"), 3);
}

TEST_F(StoreTest, SnapshotIsAllOrNothing) {
    open();
    RawFile raw(dbFile());
    // Stands in for any failure in the middle of the call (a full disk, an I/O error).
    raw.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON gold_snapshots WHEN NEW.character = 'Jaina-Gehennas' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    auto status = db->RecordGoldSnapshot(kThree, 1);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "disk full");
    // The refused character is the second of the three, so whatever the call had written before it
    // must be rolled back.
    EXPECT_EQ(rows(raw), 0);

    raw.exec("DROP TRIGGER refuse");
    // Had the failed call left a row or other trace, the throttle would hold that character back
    // and fewer than 4 rows would appear.
    ASSERT_TRUE(db->RecordGoldSnapshot(kThree, 1));
    EXPECT_EQ(rows(raw), 4);
}

TEST_F(StoreTest, AnEarlierFileGainsTheSnapshotIndexAndKeepsItsHistory) {
    std::filesystem::create_directories(dbFile().parent_path());
    const int64_t start = clock.now();
    {
        // The inner scope closes this connection before the store opens the file. The table has
        // the two single-column indexes but not the combined one.
        RawFile old(dbFile());
        old.exec(
            "CREATE TABLE gold_snapshots (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp INTEGER NOT NULL, "
            "character TEXT NOT NULL, gold INTEGER NOT NULL)");
        old.exec("CREATE INDEX idx_gold_timestamp ON gold_snapshots(timestamp)");
        old.exec("CREATE INDEX idx_gold_character ON gold_snapshots(character)");
        old.exec("INSERT INTO gold_snapshots (timestamp, character, gold) VALUES (" + std::to_string(start - 10) +
                 ", 'Thrall-Gehennas', 7), (" + std::to_string(start - 10) + ", '_total_', 7)");
    }
    open();
    RawFile raw(dbFile());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM sqlite_master WHERE name = 'idx_gold_character_timestamp'"), 1);
    // The character recorded 10 s ago is throttled; the two new ones are not.
    ASSERT_TRUE(db->RecordGoldSnapshot(kThree, 1'250'010));
    EXPECT_EQ(raw.integer("SELECT count(*) FROM gold_snapshots WHERE character = 'Thrall-Gehennas'"), 1);
    // Two planted rows, plus the new total and the two characters that had no row.
    EXPECT_EQ(rows(raw), 2 + 3);
    auto history = db->GetGoldHistory(1).value();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Gold, 7);
    EXPECT_EQ(history[1].Gold, 1'250'010);
}

TEST_F(StoreTest, ManyCharactersInOneCallAreEachRecordedOnce) {
    open();
    std::vector<std::string> keys;
    // 2000 characters in one call. The second call, 30 s later, is inside the throttle and adds
    // only its total, hence 2000 + 2 rows.
    for (int i = 0; i < 2000; ++i) keys.push_back("Char" + std::to_string(i) + "-Realm");
    std::vector<CharacterGold> gold;
    for (const auto& key : keys) gold.push_back({key, 5});
    ASSERT_TRUE(db->RecordGoldSnapshot(gold, 10'000));
    clock.advance(30);
    ASSERT_TRUE(db->RecordGoldSnapshot(gold, 10'000));
    RawFile raw(dbFile());
    EXPECT_EQ(rows(raw), 2000 + 2);
}

using ZoneGuard = velmora::testing::ScopedTimeZone;

TEST_F(StoreTest, GoldHistoryWindowsInCalendarDays) {
    // Central European time; the window crosses the spring change, so 30
    // calendar days back at the same clock time are 30 * 24 h - 1 h.
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const int64_t now = 1'712'743'200;  // 2024-04-10 12:00 CEST
    clock.set(now);
    open();
    const int64_t day = 86'400;
    const int64_t cutoff30 = now - 30 * day + 3600;  // 2024-03-11 12:00 CET
    RawFile raw(dbFile());
    // Gold is derived from the timestamp, so the loop below can tell whether each returned amount
    // belongs to its row.
    auto add = [&](int64_t at, const char* character) {
        raw.exec("INSERT INTO gold_snapshots (timestamp, character, gold) VALUES (" + std::to_string(at) + ", '" +
                 character + "', " + std::to_string(at % 1000) + ")");
    };
    add(now - 40 * day, "_total_");
    add(cutoff30 - 1800, "_total_");        // inside 30 * 24 h, but not inside 30 calendar days
    add(cutoff30, "_total_");               // exactly at the cut-off: out
    add(cutoff30 + 1, "_total_");
    add(now - 2 * day, "Thrall-Gehennas");  // not a total
    // Inserted before the older row that follows, so the expected order can come only from sorting
    // by time, not by insertion.
    add(now - 3600, "_total_");
    add(now - 2 * day, "_total_");
    add(now, "_total_");                    // recorded "now": never newer than a 0-day window

    struct Case {
        int days;
        std::vector<int64_t> expected;
    };
    // Only rows strictly newer than the cut-off count. With 0 days the cut-off is now itself, so
    // even the row at now is out; with -5 it lies in the future. 3650 days take in all seven
    // totals but not the character row.
    for (const auto& c : {Case{30, {cutoff30 + 1, now - 2 * day, now - 3600, now}},
                          Case{1, {now - 3600, now}},
                          Case{0, {}},
                          Case{3650, {now - 40 * day, cutoff30 - 1800, cutoff30, cutoff30 + 1, now - 2 * day, now - 3600, now}},
                          Case{-5, {}}}) {
        SCOPED_TRACE(c.days);
        auto history = db->GetGoldHistory(c.days).value();
        std::vector<int64_t> times;
        for (const auto& s : history) {
            EXPECT_EQ(s.Character, "_total_");
            EXPECT_EQ(s.Gold, s.Timestamp % 1000);
            EXPECT_GT(s.ID, 0);
            times.push_back(s.Timestamp);
        }
        EXPECT_EQ(times, c.expected);
    }
}

TEST_F(StoreTest, GoldHistorySurvivesExtremeDayCounts) {
    open();
    // A snapshot without characters still records its total.
    ASSERT_TRUE(db->RecordGoldSnapshot({}, 42));
    // Counting back this many days must neither overflow nor fail: the largest count takes in
    // everything, the smallest nothing.
    EXPECT_EQ(db->GetGoldHistory(std::numeric_limits<int>::max()).value().size(), 1u);
    EXPECT_TRUE(db->GetGoldHistory(std::numeric_limits<int>::min()).value().empty());
}

}  // namespace
}  // namespace velmora::store::testing
