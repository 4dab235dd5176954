/*
 * Pins three conversions: number text to double, double to text, and double to a 64-bit integer.
 * Each test walks a table of inputs and expected results. readLuaNumber gives an empty result for
 * text it refuses, and one check feeds the output of numberText back into it.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "savedvars/lua_number.hpp"

namespace velmora::savedvars {
namespace {

// Out-of-range magnitudes are still numbers: "1e400" reads as infinity and "1e-400" as 0. A
// leading zero does not mean octal. The last expected value is not representable as a double and
// rounds to 2^64.
TEST(LuaNumber, ReadsWhatLua51Reads) {
    const struct {
        const char* text;
        double value;
    } numbers[] = {
        {"12", 12},       {" 12 ", 12},     {"\t\n12\r\n\v\f", 12}, {"-0.5", -0.5}, {"+3", 3},
        {"1e3", 1000},    {"1E+2", 100},    {"2.5e-1", 0.25},       {".5", 0.5},    {"5.", 5},
        {"0x1F", 31},     {"0X1f", 31},     {"-0x10", -16},         {"  0x10  ", 16}, {"007", 7},
        {"1500", 1500},   {"0", 0},         {"1e400", INFINITY},    {"1e-400", 0},
        {"0xFFFFFFFFFFFFFFFFFF", 18446744073709551615.0},
    };
    for (const auto& n : numbers) {
        auto value = readLuaNumber(n.text);
        ASSERT_TRUE(value.has_value()) << n.text;
        EXPECT_EQ(*value, n.value) << n.text;
    }
}

TEST(LuaNumber, RefusesEverythingElse) {
    for (const char* text : {"", " ", "abc", "1e", "1e+", "0x", "0x1G", "1.5x", "inf", "nan", "-inf", "0x1p4",
                             "0x1.8", "1 2", "--1", "- 1", "12abc", "1..2", ".", "+", "1,5", "1_000"}) {
        EXPECT_FALSE(readLuaNumber(text).has_value()) << text;
    }
}

TEST(LuaNumber, TextFormIsDigitsOrShortestRoundTrip) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {60, "60"},     {-1, "-1"},     {2.5, "2.5"},     {0.1, "0.1"},        {12345.9, "12345.9"},
        {-0.0, "0"},    {1e20, "100000000000000000000"}, {0x1p63, "9223372036854775808"},
        {1e-7, "1e-07"}, {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
    // The 16 digits printed for 1/3 must read back as exactly the same double.
    EXPECT_EQ(readLuaNumber(numberText(1.0 / 3)), 1.0 / 3);
}

TEST(LuaNumber, TruncatesTowardZeroAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        int64_t truncated;
    } cases[] = {
        {12345.9, 12345}, {-0.5, 0}, {-1.9, -1}, {nan, 0}, {1e300, INT64_MAX}, {-1e300, INT64_MIN},
        {INFINITY, INT64_MAX}, {-INFINITY, INT64_MIN}, {0x1p63, INT64_MAX}, {-0x1p63, INT64_MIN},
    };
    // Converting an out-of-range double to an integer is undefined in C++, hence the clamping:
    // 2^63 is one above INT64_MAX, while -2^63 is exactly INT64_MIN.
    for (const auto& c : cases) EXPECT_EQ(truncateToInt64(c.value), c.truncated) << c.value;
}

}  // namespace
}  // namespace velmora::savedvars
