/*
 * Pins what Lua code in a saved file can do while it is evaluated: which library functions are
 * absent, which parts of the language remain, that fetching the global triggers no metamethods,
 * and that binary chunks are refused. The texts go through readText or mustRead, so both
 * conversion paths must agree on every outcome.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "read_helpers.hpp"

namespace velmora::savedvars {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace savedvars::testing;

TEST(Sandbox, OffersNoFileOutputOrLoaderFunctions) {
    for (const char* call : {"io.open('x')", "os.exit(1)", "os.execute('true')", "require('x')", "dofile('x')",
                             "loadfile('x')", "loadstring('return 1')", "load(function() end)", "print('x')",
                             "package.loaded.x = 1", "debug.getinfo(1)", "module('x')",
                             "string.find('a', 'a')", "('a'):gsub('a', 'b')", "string.match('a', 'a')",
                             "string.gmatch('a', 'a')", "newproxy(true)"}) {
        // The assignment before the call is valid, so a failure can only come from the call. An
        // absent function shows up as Lua's error about calling or indexing a nil value.
        auto result = readText(std::string("VelmoraDB = {}\n") + call);
        ASSERT_FALSE(result.has_value()) << call;
        EXPECT_THAT(result.error().message(), StartsWith("failed to parse lua file (may be corrupted): ")) << call;
        EXPECT_THAT(result.error().message(), HasSubstr("nil value")) << call;
    }
}

TEST(Sandbox, KeepsTheLanguageAndItsBasicLibraries) {
    // lastSync adds up to 10 + 3 + 2 + 2 = 17. The version joins "1.4", "-", "true" (ok is false
    // because pcall caught the error) and "X". As print is absent, the second xpcall gets a nil
    // handler, which goes unused because its function succeeds.
    const auto account = mustRead(R"(
        local n = math.floor(10.5) + #string.rep("a", 3) + #table.concat({"a", "b"}) + select("#", 1, 2)
        local ok = pcall(error, "caught")
        local t = {}
        table.insert(t, string.format("%d.%d", 1, 4))
        local handled, message = xpcall(function() error("inner", 0) end, function(e) return "handled " .. e end)
        local passed, value = xpcall(function() return 5 end, print)
        assert(not handled and message == "handled inner" and passed and value == 5)
        local failed, why = xpcall(error, function() error("again") end)
        assert(not failed and why == "error in error handling")
        local co = coroutine.wrap(function() coroutine.yield(tostring(not ok)) end)
        VelmoraDB = setmetatable({ lastSync = n, addonVersion = t[1] .. "-" .. co() .. string.upper("x") }, {}))");
    EXPECT_EQ(account.LastSync, 17);
    EXPECT_EQ(account.AddonVersion, "1.4-trueX");
}

TEST(Sandbox, ReadsTheGlobalWithoutMetamethods) {
    // Neither a metatable on the globals nor one on the table runs code while it is read.
    const auto account = mustRead(R"(
        VelmoraDB = setmetatable({ lastSync = 3 }, { __index = function() while true do end end })
        setmetatable(_G, { __index = function() error("no") end, __newindex = function() error("no") end }))");
    EXPECT_EQ(account.LastSync, 3);
    // The name stands in a comment only to pass the text check. An ordinary lookup would get a
    // table from __index, so "not found" proves the read is raw.
    auto hidden = readText("setmetatable(_G, { __index = function() return {} end }) -- VelmoraDB");
    ASSERT_FALSE(hidden.has_value());
    EXPECT_EQ(hidden.error().message(), "VelmoraDB not found in file");
}

TEST(Sandbox, RefusesPrecompiledChunks) {
    // The explicit length of 16 is needed because the zero byte would otherwise end the string
    // after five characters. The escape byte followed by "Lua" marks a precompiled chunk.
    auto result = readText(std::string("\x1bLua\x51\x00 VelmoraDB", 16));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "failed to parse lua file (may be corrupted): binary chunks are not accepted");
}

}  // namespace
}  // namespace velmora::savedvars
