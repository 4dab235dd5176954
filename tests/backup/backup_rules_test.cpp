#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/copy_name.hpp"
#include "backup/pruning.hpp"
#include "backup/wipe_rule.hpp"
#include "backup/zstd_codec.hpp"

namespace velmora::backup {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(WipeRule, TellsWipesFromOrdinaryChanges) {
    const FileSummary good{.characters = 6, .scanItems = 40000, .scanDays = 30};
    struct Row {
        const char* shape;
        FileSummary good;
        FileSummary fresh;
        std::optional<WipeLoss> expected;
    };
    const Row rows[] = {
        {"empty file", good, {}, WipeLoss{6, 40000, 30}},
        {"no characters, scan intact", good, {0, 40000, 30}, WipeLoss{6, 0, 0}},
        {"scan cut to 1 %", good, {6, 400, 30}, WipeLoss{0, 39600, 0}},
        {"history cut to 1 day", good, {6, 40000, 1}, WipeLoss{0, 0, 29}},
        {"scan just below half", good, {6, 19999, 30}, WipeLoss{0, 20001, 0}},
        {"scan at half is not a wipe", good, {6, 20000, 30}, std::nullopt},
        {"normal small change", good, {6, 39850, 31}, std::nullopt},
        {"one character deleted", good, {5, 40000, 30}, std::nullopt},
        {"more of everything", good, {7, 45000, 31}, std::nullopt},
        {"small scan is not judged", {2, 49, 3}, {2, 0, 0}, std::nullopt},
        {"scan at the minimum is judged", {2, 50, 0}, {2, 10, 0}, WipeLoss{0, 40, 0}},
        {"history at the minimum is judged", {2, 0, 4}, {2, 0, 1}, WipeLoss{0, 0, 3}},
        {"nothing before, nothing now", {}, {}, std::nullopt},
        {"first characters", {}, {3, 0, 0}, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(detectWipe(row.good, row.fresh), row.expected) << row.shape;
    }
}

TEST(CopyName, RoundTripsEveryPart) {
    const CopyName name{.time = 1'797'342'300,  // 2026-12-15 13:45:00 UTC
                        .sequence = 0,
                        .summary = {12, 40000, 30},
                        .originalSize = 45'000'000,
                        .hash = "0123456789abcdef",
                        .wiped = false};
    EXPECT_EQ(formatCopyName(name), "20261215T134500Z.c12.i40000.d30.s45000000.0123456789abcdef.lua.zst");
    auto wiped = name;
    wiped.wiped = true;
    wiped.sequence = 2;
    EXPECT_EQ(formatCopyName(wiped),
              "20261215T134500Z-2.c12.i40000.d30.s45000000.0123456789abcdef.wiped.lua.zst");
    for (const auto& original : {name, wiped}) {
        auto parsed = parseCopyName(formatCopyName(original));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->time, original.time);
        EXPECT_EQ(parsed->sequence, original.sequence);
        EXPECT_EQ(parsed->summary, original.summary);
        EXPECT_EQ(parsed->originalSize, original.originalSize);
        EXPECT_EQ(parsed->hash, original.hash);
        EXPECT_EQ(parsed->wiped, original.wiped);
    }
}

TEST(CopyName, RefusesAnythingElse) {
    const char* rows[] = {
        "",
        "../20261215T134500Z.c1.i0.d0.s10.0123456789abcdef.lua.zst",
        "/etc/passwd",
        "x/20261215T134500Z.c1.i0.d0.s10.0123456789abcdef.lua.zst",
        "20261215T134500Z.c1.i0.d0.s10.0123456789abcdef.lua.zst/..",
        "20261215T134500Z.c1.i0.d0.s10.0123456789ABCDEF.lua.zst",
        "20261315T134500Z.c1.i0.d0.s10.0123456789abcdef.lua.zst",
        "20261215T134500Z.c1.i0.d0.s10.0123456789abcdef.lua",
        ".20261215T134500Z.c1.i0.d0.s10.0123456789abcdef.lua.zst.123.0.tmp",
        "20261215T134500Z.c-1.i0.d0.s10.0123456789abcdef.lua.zst",
    };
    for (const char* id : rows) EXPECT_FALSE(parseCopyName(id)) << id;
}

TEST(AccountName, AcceptsGameFoldersOnly) {
    for (const char* ok : {"ACCOUNT1", "123456789#1", "my_account", "WOW-2", "name@example.com", "a.b"}) {
        EXPECT_TRUE(isSafeAccountName(ok)) << ok;
    }
    for (const char* bad : {"", ".", "..", "../x", "/etc", "a/b", "a\\b", ".hidden", "a b", "acc\n",
                            "0123456789012345678901234567890123456789012345678901234567890123456789"}) {
        EXPECT_FALSE(isSafeAccountName(bad)) << bad;
    }
    EXPECT_FALSE(isSafeAccountName(std::string_view("a\0b", 3)));
}

// 2026-12-15 12:00:00 UTC.
constexpr int64_t kNow = 1'797'336'000;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

PruneCandidate copyAt(std::string id, int64_t time, bool wiped = false, int64_t size = 100) {
    return {.id = std::move(id), .time = time, .sequence = 0, .compressedSize = size, .wiped = wiped};
}

TEST(Pruning, KeepsRecentDailyAndMonthlyCopies) {
    constexpr int64_t kUnlimited = int64_t{1} << 60;
    // Day boundaries are UTC: kNow - 10 * kDay is 12:00 of 2026-12-05.
    const int64_t tenDaysAgo = kNow - 10 * kDay;
    struct Row {
        const char* name;
        std::vector<PruneCandidate> copies;
        std::vector<std::string> pruned;
    };
    const std::vector<Row> rows = {
        {"all of the last 7 days stay",
         {copyAt("1h", kNow - kHour), copyAt("1h+", kNow - kHour - 1), copyAt("3d", kNow - 3 * kDay),
          copyAt("6d23h", kNow - 7 * kDay + kHour)},
         {}},
        {"one a day after 7 days: the newest of the day",
         {copyAt("new", kNow), copyAt("10d 18:00", tenDaysAgo + 6 * kHour),
          copyAt("10d 13:00", tenDaysAgo + kHour), copyAt("10d 01:00", tenDaysAgo - 11 * kHour),
          copyAt("11d", tenDaysAgo - kDay)},
         {"10d 01:00", "10d 13:00"}},
        {"a good copy speaks for its day rather than a wiped one",
         {copyAt("new", kNow), copyAt("10d wiped", tenDaysAgo + 6 * kHour, true),
          copyAt("10d good", tenDaysAgo + kHour)},
         {"10d wiped"}},
        {"one a month after 90 days",
         // 2026-08-20, 2026-08-10 and 2026-08-01 share August; 2026-07-31 is July.
         {copyAt("new", kNow), copyAt("aug 20", 1'787'227'200), copyAt("aug 10", 1'786'363'200),
          copyAt("aug 1", 1'785'585'600), copyAt("jul 31", 1'785'499'200)},
         {"aug 1", "aug 10"}},
        {"89 days is still daily",
         {copyAt("new", kNow), copyAt("89d a", kNow - 89 * kDay), copyAt("89d b", kNow - 89 * kDay - kHour),
          copyAt("80d", kNow - 80 * kDay)},
         {"89d b"}},
        {"the newest copy and the newest good copy always stay",
         {copyAt("wiped newest", kNow - 200 * kDay, true), copyAt("good", kNow - 200 * kDay - kHour),
          copyAt("older good", kNow - 200 * kDay - 2 * kHour)},
         {"older good"}},
        {"no copies", {}, {}},
    };
    for (const auto& row : rows) {
        EXPECT_THAT(copiesToPrune(row.copies, kNow, kUnlimited), ElementsAreArray(row.pruned)) << row.name;
    }
}

TEST(Pruning, DropsOldestFirstToHoldTheBudget) {
    std::vector<PruneCandidate> copies;
    for (int i = 0; i < 5; ++i) copies.push_back(copyAt("c" + std::to_string(i), kNow - i * kHour));
    EXPECT_THAT(copiesToPrune(copies, kNow, 250), ElementsAreArray({"c4", "c3", "c2"}));
    EXPECT_THAT(copiesToPrune(copies, kNow, 500), IsEmpty());
    // Even a budget too small for one copy keeps the newest.
    EXPECT_THAT(copiesToPrune(copies, kNow, 0), ElementsAreArray({"c4", "c3", "c2", "c1"}));

    // The newest good copy outlives the budget too, however old it is.
    copies[0].wiped = true;
    copies[1].wiped = true;
    EXPECT_THAT(copiesToPrune(copies, kNow, 0), ElementsAreArray({"c4", "c3", "c1"}));
}

TEST(Zstd, RoundTripsAndRefusesDamage) {
    const std::string text(100000, 'x');
    auto frame = compress(text);
    ASSERT_TRUE(frame);
    EXPECT_LT(frame->size(), 1000u);
    auto back = decompress(*frame, 1 << 20);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);

    EXPECT_THAT(decompress("not zstd at all", 1 << 20).error().message(),
                HasSubstr("not a zstd compressed file"));
    EXPECT_THAT(decompress(frame->substr(0, frame->size() / 2), 1 << 20).error().message(),
                HasSubstr("damaged"));
    EXPECT_THAT(decompress(*frame, 1000).error().message(), HasSubstr("limit"));
}

}  // namespace
}  // namespace velmora::backup
