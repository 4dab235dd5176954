// Hostile and broken files end in an error within the bounds, and the next
// call works normally.
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "read_helpers.hpp"
#include "savedvars_generator.hpp"

namespace velmora::savedvars {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using velmora::testing::LogCapture;
using namespace savedvars::testing;

// A small memory cap; the time budget is short only where running into it is
// the point, so a loaded machine cannot turn one bound into the other.
ReaderLimits limits(std::chrono::milliseconds timeBudget = std::chrono::minutes(2)) {
    ReaderLimits l;
    l.timeBudget = timeBudget;
    l.baseMemoryBytes = uint64_t{16} << 20;
    return l;
}

ReaderLimits shortBudget() { return limits(std::chrono::milliseconds(300)); }

void expectNextCallWorks() {
    auto account = readText(tools::generateSavedVariables(tools::GeneratorOptions::small()));
    ASSERT_TRUE(account.has_value()) << account.error().message();
    EXPECT_EQ(account->Characters.size(), 2u);
}

TEST(Hostile, EndlessLoopsStopAtTheTimeBudget) {
    for (const char* text : {
             "VelmoraDB = {} while true do end",
             "VelmoraDB = {} while true do pcall(function() while true do end end) end",
             "VelmoraDB = {} local function f() return f() end f()",
             "VelmoraDB = {} while true do xpcall(function() error('x') end, function() while true do end end) end",
             "VelmoraDB = {} coroutine.wrap(function() while true do end end)()",
             "VelmoraDB = {} local t = setmetatable({}, { __index = function(t, k) return t[k + 1] end }) "
             "while true do pcall(function() return t[1] end) end",
             "VelmoraDB = {} while true do collectgarbage() end",
             "VelmoraDB = {} xpcall(function() while true do end end, function() while true do end end)",
             "VelmoraDB = {} local t = setmetatable({}, { __lt = function() while true do end end }) "
             "table.sort({ t, t, t })",
             "VelmoraDB = {} while true do local s = string.rep('', 2^31 - 1) .. string.rep('x', 0) end",
             "VelmoraDB = { (function() while true do end end)() }",
             "VelmoraDB = { lastSync = (function() repeat until false end)() }",
             "VelmoraDB = {} for i = 1, math.huge do end",
             "VelmoraDB = {} for _ in function() return 1 end do end",
             "VelmoraDB = {} table.foreach({ 1 }, function() while true do end end)",
             "VelmoraDB = {} tostring(setmetatable({}, { __tostring = function() while true do end end }))",
         }) {
        auto result = readText(text, shortBudget());
        ASSERT_FALSE(result.has_value()) << text;
        EXPECT_EQ(result.error().message(),
                  "failed to parse lua file (may be corrupted): evaluation exceeded its time budget of 300 ms")
            << text;
        expectNextCallWorks();
    }
}

// One sort without a comparator that outlasts the budget: its comparisons
// stop too, not only the code around the call (sorting two million numbers
// inside C takes seconds, and crafted input makes it quadratic).
TEST(Hostile, ASortWithoutComparatorStopsInsideTheSort) {
    ReaderLimits l;
    l.timeBudget = std::chrono::milliseconds(300);
    const auto started = std::chrono::steady_clock::now();
    auto result =
        readText("local t = {} for i = 1, 2e6 do t[i] = (i * 7919) % 1000003 end table.sort(t) VelmoraDB = {}", l);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "failed to parse lua file (may be corrupted): evaluation exceeded its time budget of 300 ms");
    // Both readers ran (readText compares them); each stopped near its budget.
    EXPECT_LT(took, std::chrono::milliseconds(2 * 300 + 2000));
    expectNextCallWorks();
}

TEST(Hostile, SortKeepsItsOrderAndItsErrors) {
    const auto account = mustRead(R"(
        local t = { 5, 3, 9, 1 } table.sort(t)
        local s = { "b", "c", "a" } table.sort(s, function(a, b) return a > b end)
        local ok, message = pcall(table.sort, { 1, "x" })
        local bad, why = pcall(function() table.sort(nil) end)
        local wrong, order = pcall(function() table.sort({ 3, 2, 1, 5, 4, 7, 6 }, function() return true end) end)
        VelmoraDB = { addonVersion = table.concat(t, ",") .. ";" .. table.concat(s) .. ";" .. tostring(ok) ..
                                     ";" .. message .. ";" .. why .. ";" .. order })");
    // The messages Lua 5.1's own table.sort gives.
    EXPECT_EQ(account.AddonVersion,
              "1,3,5,9;cba;false;attempt to compare string with number;VelmoraCompanion.lua:5: bad argument #1 to "
              "'sort' (table expected, got nil);VelmoraCompanion.lua:6: invalid order function for sorting");
}

// The budget that applies when nothing is set: a looping file ends with the
// reader's error within it, not after it.
TEST(Hostile, LoopingFilesEndWithinTheDefaultBudget) {
    const ReaderLimits defaults;
    ASSERT_LE(defaults.timeBudget, std::chrono::seconds(5));
    for (const char* text : {"VelmoraDB = {} while true do end",
                             "VelmoraDB = { characters = { (function() while true do end end)() } }"}) {
        velmora::testing::TempDir dir;
        const auto path = dir.write("VelmoraCompanion.lua", text);
        const auto started = std::chrono::steady_clock::now();
        auto result = ParseSavedVariables(path);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(result.has_value()) << text;
        EXPECT_EQ(result.error().message(),
                  "failed to parse lua file (may be corrupted): evaluation exceeded its time budget of " +
                      std::to_string(defaults.timeBudget.count()) + " ms")
            << text;
        // Generous for a loaded machine or a sanitizer build; a budget that
        // did not fire would take forever.
        EXPECT_LT(took, defaults.timeBudget + std::chrono::seconds(3)) << text;
    }
    expectNextCallWorks();
}

TEST(Hostile, MemoryBombsStopAtTheMemoryCap) {
    for (const char* text : {
             "VelmoraDB = {} local t = {} for i = 1, 1e9 do t[i] = i end",
             "VelmoraDB = {} local s = string.rep('x', 2^30)",
             "VelmoraDB = {} local s = 'x' while true do s = s .. s end",
             "VelmoraDB = {} local t = {} for i = 1, 1e9 do t[i] = {} end",
         }) {
        auto result = readText(text, limits());
        ASSERT_FALSE(result.has_value()) << text;
        EXPECT_THAT(result.error().message(),
                    StartsWith("failed to parse lua file (may be corrupted): evaluation needs more than "))
            << text;
        EXPECT_THAT(result.error().message(), HasSubstr("MiB of memory")) << text;
        expectNextCallWorks();
    }
    // Swallowing the memory error with pcall only leads into the time budget.
    auto swallowed = readText("VelmoraDB = {} while true do pcall(string.rep, 'x', 2^30) end",
                              limits(std::chrono::seconds(1)));
    ASSERT_FALSE(swallowed.has_value());
    EXPECT_THAT(swallowed.error().message(), HasSubstr("time budget"));
    expectNextCallWorks();
}

TEST(Hostile, DeeplyNestedSourceIsASyntaxError) {
    for (const std::string& open : {std::string("{"), std::string("{ x = "), std::string("(")}) {
        std::string text = "VelmoraDB = ";
        std::string close = open == "(" ? ")" : "}";
        for (int i = 0; i < 200000; ++i) text += open;
        for (int i = 0; i < 200000; ++i) text += close;
        auto result = readText(text, limits());
        ASSERT_FALSE(result.has_value());
        EXPECT_THAT(result.error().message(), StartsWith("failed to parse lua file (may be corrupted): "));
        EXPECT_THAT(result.error().message(), HasSubstr("too many syntax levels"));
        expectNextCallWorks();
    }
}

TEST(Hostile, SlowCompilationStopsAtTheTimeBudget) {
    // Long constants of one length that differ only where Lua 5.1's string
    // hash does not look all land in one hash chain: compiling is quadratic.
    // The local keeps the file away from the literal reader, which would not
    // need the interpreter for it.
    std::string text = "local _ = 0\nVelmoraDB = {\n";
    std::string constant(1024, 'a');
    for (int i = 0; i < 40000; ++i) {
        constant[1] = static_cast<char>('a' + i % 26);
        constant[2] = static_cast<char>('a' + i / 26 % 26);
        constant[3] = static_cast<char>('a' + i / 676 % 26);
        constant[4] = static_cast<char>('a' + i / 17576 % 26);
        text += "\"" + constant + "\",\n";
    }
    text += "}\n";
    auto result = readText(text, shortBudget());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "failed to parse lua file (may be corrupted): evaluation exceeded its time budget of 300 ms");
    expectNextCallWorks();
}

TEST(Hostile, DeeplyNestedTablesBuiltAtRunTimeAreCutOff) {
    auto account = readText(
        "local t = {} for i = 1, 50000 do t = { t, name = 'n' } end VelmoraDB = { characters = t }", limits());
    ASSERT_TRUE(account.has_value()) << account.error().message();
    EXPECT_EQ(account->Characters.size(), 1u);
    expectNextCallWorks();
}

TEST(Hostile, SharedTablesCannotMultiplyTheModel) {
    // Tiny in the interpreter, 8 billion bag items as a tree.
    const char* text = R"(
        local item = { id = 1 } local items = {} for i = 1, 2000 do items[i] = item end
        local bags = {} for i = 1, 2000 do bags[i] = { size = 1, items = items } end
        local character = { bags = bags }
        local characters = {} for i = 1, 2000 do characters["c" .. i] = character end
        VelmoraDB = { characters = characters })";
    auto result = readText(text, limits());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "failed to parse lua file (may be corrupted): VelmoraDB repeats shared or cyclic tables beyond what "
              "the file can hold");
    expectNextCallWorks();

    // A cycle ends at the layout's depth.
    velmora::testing::TempDir dir;
    const auto cyclic = dir.write("VelmoraCompanion.lua", "local t = {} t.characters = { a = t } t.bags = t VelmoraDB = t");
    EXPECT_TRUE(ParseSavedVariables(cyclic, limits()).has_value());
}

TEST(Hostile, AChunkThatStopsJustShortOfTheMemoryCapStillReads) {
    // Fills memory until refused, swallows the error, then assigns the data.
    auto account = readText(R"(
        local hog = {} pcall(function() for i = 1, 1e9 do hog[i] = i end end)
        VelmoraDB = { characters = { A = { money = #hog > 0 and 5 or 0 } } })",
                            limits());
    ASSERT_TRUE(account.has_value()) << account.error().message();
    EXPECT_EQ(account->TotalGold, 5);
    expectNextCallWorks();
}

TEST(Hostile, TruncatedFileWarnsAndFails) {
    const std::string full = tools::generateSavedVariables(tools::GeneratorOptions::small());
    for (size_t cut : {full.size() / 3, full.size() / 2, full.size() - 3}) {
        LogCapture log;
        auto result = readText(std::string_view(full).substr(0, cut), limits());
        ASSERT_FALSE(result.has_value());
        EXPECT_THAT(result.error().message(), StartsWith("failed to parse lua file (may be corrupted): "));
        EXPECT_TRUE(log.contains("Warning: SavedVariables file may be truncated (doesn't end with })"));
        expectNextCallWorks();
    }
}

}  // namespace
}  // namespace velmora::savedvars
