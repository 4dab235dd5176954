// The literal reader against the Lua sandbox: whatever both read must come
// out the same, value for value and model for model; whatever the literal
// reader refuses must give exactly the sandbox's answer.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "read_helpers.hpp"
#include "savedvars/convert.hpp"
#include "savedvars/literal_reader.hpp"
#include "savedvars/lua_evaluation.hpp"
#include "savedvars/reader.hpp"
#include "savedvars_generator.hpp"
#include "support/temp_dir.hpp"

namespace velmora::savedvars {
namespace {

// A text form of a value in which tables list their entries sorted, so two
// trees compare equal exactly when Lua would see the same values.
std::string canonical(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Nil: return "nil";
        case ValueKind::Boolean: return v.asBoolean() ? "true" : "false";
        // Lua holds -0 and 0 equal, so both print as 0. Seventeen significant digits are enough to
        // tell any two different doubles apart.
        case ValueKind::Number: return fmt::format("{:.17g}", v.asNumber() == 0 ? 0.0 : v.asNumber());
        case ValueKind::String: {
            std::string out = "\"";
            for (unsigned char c : v.asString()) {
                // Quotes and backslashes are escaped along with unprintable bytes, so different
                // strings cannot share one text form: a quote becomes \x22. The byte is unsigned,
                // or the comparison with 0x7f would miss bytes from 0x80 up where char is signed.
                if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
                    out += fmt::format("\\x{:02x}", c);
                } else {
                    out += static_cast<char>(c);
                }
            }
            return out + "\"";
        }
        case ValueKind::Table: {
            std::vector<std::string> entries;
            // Keys and values go through the same function, so nested tables are already sorted
            // inside when their text is compared here.
            for (const Entry& e : v.asTable()) entries.push_back(canonical(e.key) + "=" + canonical(e.value));
            std::sort(entries.begin(), entries.end());
            std::string out = "{";
            for (const auto& e : entries) out += e + ",";
            return out + "}";
        }
        case ValueKind::Other: return "other";
    }
    return "?";
}

// Evaluates the text in the sandbox and returns the global's canonical form. A failure comes back
// as text beginning with "error: ", which no canonical form begins with, so callers can tell the
// two apart by the prefix.
std::string luaGlobal(std::string_view text, std::string_view name) {
    auto evaluation = LuaEvaluation::run(text, "t.lua", ReaderLimits{});
    if (!evaluation) return "error: " + evaluation.error().message();
    auto document = evaluation->global(name);
    if (!document) return "error: " + document.error().message();
    return canonical(document->root);
}

// The counterpart of luaGlobal for the literal reader. Its refusals begin with "not literal: ", a
// different prefix from the sandbox's, so a text that both reject never compares equal.
std::string literalGlobal(std::string_view text, std::string_view name) {
    auto document = readLiteralGlobal(text, name);
    if (!document) return "not literal: " + document.error().reason;
    return canonical(document->root);
}

using testing::sandboxModel;
Result<model::AccountData> literalModel(std::string_view text) { return testing::literalTreeModel(text); }

// A failing ASSERT returns only from this helper, and the calling test goes on. Both results are
// checked before they are dereferenced.
void expectSameModel(std::string_view text) {
    auto fast = literalModel(text);
    auto lua = sandboxModel(text);
    ASSERT_TRUE(fast.has_value()) << fast.error().message();
    ASSERT_TRUE(lua.has_value()) << lua.error().message();
    EXPECT_TRUE(*fast == *lua);
}

TEST(LiteralReader, ReadsEveryQuotingNumberAndTableFormAsLuaDoes) {
    // Decimal escapes take at most three digits, so \0067 is byte 6 and then '7', and \1234 is '{'
    // and then '4'. Lua 5.1 has no hex escapes: \x41 reads as x41. Positional entries are stored
    // after the keyed ones around them, so {[1] = 5, 7} and {7, [1] = 5} both hold 7 at 1. A long
    // string drops a newline right after its opening bracket and turns \r\n into \n.
    const std::vector<std::string> cases = {
        // strings
        R"(x = "a\tb\nc\ad\be\ff\rg\vh\\i\"j\'k")",
        R"(x = 'it\'s "quoted"')",
        R"(x = "\65\066\0067\0\255\1234")",
        "x = \"line\\\nnext\\\r\nthird\\\n\rfourth\"",
        R"(x = "\q\x41\z\?")",
        "x = \"caf\xc3\xa9 \xff\"",
        "x = [[long]]",
        "x = [[\nfirst newline skipped]]",
        "x = [[\r\nfirst pair skipped\r\nand\rnormalised\n\r]]",
        "x = [==[ a ]] ]=] [[ ]==]",
        "x = [=[\n]]]=]",
        "x = ''",
        "x = [[]]",
        // numbers
        "x = {1, -1, 1.5, .5, 5., 1e3, 1E-3, -  2, 0x1F, 0XfF, 0x0, 3.14159265358979}",
        "x = {1e400, -1e400, -0, 123456789012345678901, 0x7fffffffffffffff, 0xFFFFFFFFFFFFFFFF}",
        "x = {9007199254740993, 0.1, 2.5e-300}",
        "x = - --[[comment]] 7",
        // tables and Lua's order of assignment
        "x = {1, 2, nil, 4}",
        "x = {[1] = 5, 7}",
        "x = {7, [1] = 5}",
        "x = {a = 1, a = nil}",
        "x = {a = 1; b = 2;}",
        "x = {[1.0] = 'x', [1] = 'y'}",
        "x = {1, 2, [1] = nil}",
        "x = {[1] = 'keyed', nil}",
        "x = {[true] = 1, [false] = 2, [-0] = 3, [0] = 4}",
        "x = {nil, nil}",
        "x = {[2] = nil}",
        "x = {['a'] = 1, a = 2, [ [[a]] ] = 3}",
        "x = {{}, {{}}, {a = {b = {c = {}}}}}",
        "x = {true, false, nil, true}",
        // several statements
        "x = 1 x = 2",
        "x = {} ; y = 2",
        "y = 1 --[==[ long\n comment ]==] x = 'last' -- trailing",
        "--[==x a short comment\nx = 3",
        "x = nil",
        "y = 1",
    };
    for (const std::string& text : cases) {
        const std::string fast = literalGlobal(text, "x");
        // Searching from position 0 makes this a test for the prefix, so the same words inside a
        // value would not count.
        EXPECT_EQ(fast.rfind("not literal", 0), std::string::npos) << text << "\n" << fast;
        EXPECT_EQ(fast, luaGlobal(text, "x")) << text;
    }
}

TEST(LiteralReader, PositionalBatchesRunAfterTheKeyedEntriesBeforeThem) {
    // Lua sets positional entries 50 at a time, when the next field begins.
    for (int positional : {49, 50, 51, 99, 100, 101}) {
        std::string text = "x = {";
        for (int i = 1; i <= positional; ++i) text += fmt::format("'p{}', ", i);
        // With 50 positional entries the batch is stored as [1] begins, so 'k1' replaces 'p1'.
        // With 49 the batch is still open, fills up with 'after' and is stored later, so 'p1'
        // replaces 'k1'.
        text += "[1] = 'k1', [50] = 'k50', [51] = 'k51', [100] = 'k100', 'after', [";
        // This key is the position of 'after'. With 49 entries before it, 'after' completes a
        // batch that is stored first, and nil then removes it. With 50 it waits in the next batch
        // and is stored after the nil, so it stays.
        text += std::to_string(positional + 1) + "] = nil, nil, }";
        EXPECT_EQ(literalGlobal(text, "x"), luaGlobal(text, "x")) << positional;
    }
}

TEST(LiteralReader, LeavesEverythingElseToTheInterpreter) {
    // Some of these are valid Lua that needs evaluating, such as 2^63, and others are syntax
    // errors, such as a second semicolon. The reader need not tell them apart, since a refusal
    // leaves the answer to the sandbox. Literals can be refused too: 0xFFFFFFFFFFFFFFFF is read in
    // the test above, but a wider hex number is not.
    const std::vector<std::string> cases = {
        "x = 0/0", "x = 2^63", "x = f()", "local x = 1", "x = 'a' .. 'b'", "x = y", "x = {a = b}",
        "x, y = 1, 2", "for i = 1, 2 do end", "x = 1;;", "; x = 1", "x = {[nil] = 1}", "x = '\\300'",
        "x = 0x1p4", "x = 1e", "x = 3..2", "x = 'unfinished", "x = 'broken\nline'", "x = [[ a [[ b ]]",
        "x = [=[ unfinished ]]", "x = -{}", "x.y = 1", "x = {end = 1}", "x = {a == 1}", "x = {1 2}",
        "x = {", "x =", "x = (1)", "x = {[{}] = 1}", "x = 0x1FFFFFFFFFFFFFFFFF", "x = 4e-320",
        "x = --[[ unfinished comment", "x = [= [", "return {}", "\x1bLua", "x = 1 + 2", "nil = 1",
        "x = { y = 1 } z",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(literalGlobal(text, "x").rfind("not literal", 0), 0u) << text;
    }
}

TEST(LiteralReader, ParseSavedVariablesAnswersLikeTheSandbox) {
    // Through ParseSavedVariables (literal reader, then the sandbox) and
    // through the sandbox alone: the same model or the same message.
    const std::vector<std::string> cases = {
        "VelmoraDB = 0/0",
        "VelmoraDB = 'text'",
        "VelmoraDB = nil",
        "NotVelmoraDB = {}",
        "VelmoraDB = {}",
        "VelmoraDB = { lastSync = 2^40 }",
        "VelmoraDB = { lastSync = 5, addonVersion = '1.0' } x = f()",
        "VelmoraDB = { characters = { ['A-B'] = { name = 'A', level = '60', money = 1.9 } } }",
        "VelmoraDB = { characters = { [1] = { name = \"\\65\" } } } VelmoraDB = { lastSync = -3.5 }",
        "VelmoraDB = { 'unfinished }",
        "VelmoraDB = { ahPrices = { items = { [17] = { history = { ['2024-01-01'] = '12', x = 0x10 } } } } }",
    };
    for (const std::string& text : cases) {
        // The result is dropped because the helper itself compares the two ways of reading. The
        // lines below compare the models once more for the texts the literal reader can turn into
        // one.
        testing::readText(text);
        auto fast = literalModel(text);
        if (!fast) continue;
        auto lua = sandboxModel(text);
        ASSERT_TRUE(lua.has_value()) << text;
        EXPECT_TRUE(*fast == *lua) << text;
    }
}

TEST(LiteralReader, GeneratedFilesGiveTheSandboxModel) {
    for (uint64_t seed : {1, 2, 3}) {
        tools::GeneratorOptions small = tools::GeneratorOptions::small();
        small.seed = seed;
        // Seed 2 gets the full inventory and seed 3 goes without a bank, so the three files differ
        // in shape as well as in content.
        small.fullInventory = seed % 2 == 0;
        small.withBank = seed != 3;
        expectSameModel(tools::generateSavedVariables(small));
    }
    const std::string realistic = tools::generateSavedVariables(tools::GeneratorOptions::realistic());
    expectSameModel(realistic);
    velmora::testing::TempDir dir;
    auto parsed = ParseSavedVariables(dir.write("VelmoraCompanion.lua", realistic));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(*parsed == *sandboxModel(realistic));
}

TEST(LiteralReader, ReadsPastTheInterpretersConstantLimit) {
    std::string text = "VelmoraDB = { ahPrices = { items = {\n";
    // Together that is 280000 constants, more than the 262143 that Lua 5.1 can address in one
    // function.
    constexpr int kItems = 140000;  // two distinct constants each
    for (int i = 0; i < kItems; ++i) text += fmt::format("[{}] = {{ name = \"Item {}\" }},\n", 100000 + i, i);
    text += "} } }\n";
    // The sandbox has to fail here, or the text would not be past the limit and the rest would
    // prove nothing.
    ASSERT_FALSE(sandboxModel(text).has_value());
    auto fast = literalModel(text);
    ASSERT_TRUE(fast.has_value()) << fast.error().message();
    ASSERT_TRUE(fast->AHPrices.has_value());
    EXPECT_EQ(fast->AHPrices->Items.size(), static_cast<size_t>(kItems));
    EXPECT_EQ(fast->AHPrices->Items.at(100005).Name, "Item 5");
}

TEST(LiteralReader, DeepNestingIsLeftToTheInterpreter) {
    // 150 levels are the last depth read and 151 the first refused. At 100000 the refusal has to
    // come from counting levels, before recursion could use up the stack.
    for (int depth : {150, 151, 100000}) {
        std::string text = "x = " + std::string(static_cast<size_t>(depth), '{') + std::string(static_cast<size_t>(depth), '}');
        const bool literal = readLiteralGlobal(text, "x").has_value();
        EXPECT_EQ(literal, depth <= 150) << depth;
    }
}

TEST(LiteralReader, ATreeBeyondItsMemoryBoundIsLeftToTheInterpreter) {
    std::string text = "x = {";
    for (int i = 0; i < 100000; ++i) text += "{1},";
    text += "}";
    LiteralLimits tight;
    tight.baseTreeBytes = 0;
    // Each "{1}," is four bytes of text, so this allows about 16 bytes for a table together with
    // its entry, too little to hold them.
    tight.treeBytesPerTextByte = 4;
    auto refused = readLiteralGlobal(text, "x", tight);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, "the tree needs more memory than allowed");
    EXPECT_TRUE(readLiteralGlobal(text, "x").has_value());
}

TEST(LiteralReader, StringsBeyondTheirBoundAreLeftToTheInterpreter) {
    LiteralLimits tight;
    // The bound counts bytes after reading, not in the source: \n written as an escape is one
    // byte, and so is a \r\n pair in a long string. Names used as keys are held to it as well.
    tight.maxStringBytes = 10;
    // Each form at the bound (10 bytes once read) and one byte beyond.
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"x = '0123456789'", "x = '0123456789a'"},
        {"x = '012345678\\n'", "x = '0123456789\\n'"},
        {"x = [[0123456789]]", "x = [[0123456789a]]"},
        {"x = [[01234567\r\n8]]", "x = [[01234567\r\n89]]"},
        {"x = { abcdefghij = 1 }", "x = { abcdefghijk = 1 }"},
    };
    for (const auto& [within, beyond] : forms) {
        EXPECT_TRUE(readLiteralGlobal(within, "x", tight).has_value()) << within;
        auto refused = readLiteralGlobal(beyond, "x", tight);
        ASSERT_FALSE(refused.has_value()) << beyond;
        EXPECT_EQ(refused.error().reason, "string longer than allowed");
    }
}

// ------------------------------------------------------------ random literal tables

class LiteralWriter {
public:
    // All choices come from this one generator, so a seed gives the same texts on every run. The
    // standard leaves the distribution's algorithm open, so another standard library may give
    // different ones.
    explicit LiteralWriter(uint64_t seed) : rng_(seed) {}

    // One to three table assignments, about a quarter of them to y. So x may be assigned more than
    // once, where the last one counts, or not at all.
    std::string chunk() {
        out_.clear();
        const int globals = pick(1, 3);
        for (int i = 0; i < globals; ++i) {
            space();
            out_ += pick(0, 3) == 0 ? "y" : "x";
            space();
            out_ += "=";
            space();
            table(0);
            space();
            if (pick(0, 1) == 0) out_ += ";";
        }
        space();
        return out_;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    void space() {
        // Each of these may stand between any two tokens. The line comment carries its own
        // newline, or it would swallow the token after it. The index in the next line must stay
        // within these nine.
        static const char* kSpaces[] = {"", "", " ", "\n", "\t", " -- c\n", "--[[x]]", "--[==[ ]] ]==]\n", "\r\n"};
        out_ += kSpaces[pick(0, 8)];
    }

    std::string content() {
        // The lengths are given because the second part begins with a zero byte, which would end a
        // plain C string at once.
        static const std::string kChars = std::string("aZ09 _-[]=\"'\\\n\r\t", 16) + std::string("\0\xff\xc3\xa9{}", 6);
        std::string s;
        const int length = pick(0, 8);
        for (int i = 0; i < length; ++i) s += kChars[static_cast<size_t>(pick(0, static_cast<int>(kChars.size()) - 1))];
        return s;
    }

    void quoted(const std::string& s) {
        const char quote = pick(0, 1) == 0 ? '"' : '\'';
        out_ += quote;
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // A short decimal escape would take in a digit that follows: byte 0 before '9' written
            // as \09 reads as byte 9, while \0009 keeps the two apart.
            const bool digitNext = i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
            if (c == static_cast<unsigned char>(quote) || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c == '\n') {
                // An escaped n and a backslash before a real line break both read as a newline.
                out_ += pick(0, 1) == 0 ? "\\n" : "\\\n";
            } else if (c == '\r') {
                // A carriage return cannot stand as it is: raw it breaks the string, and after a
                // backslash it reads as a newline.
                out_ += "\\r";
            } else if (c < 0x20 || c >= 0x7f || pick(0, 9) == 0) {
                out_ += digitNext ? fmt::format("\\{:03d}", c) : fmt::format("\\{}", c);
            } else {
                out_ += static_cast<char>(c);
            }
        }
        out_ += quote;
    }

    // The level is the number of equals signs: level 0 gives [[ and level 2 gives [==[.
    static std::string bracket(char side, int level) {
        std::string b(static_cast<size_t>(level) + 2, '=');
        b.front() = side;
        b.back() = side;
        return b;
    }

    void string() {
        const std::string s = content();
        // Long strings turn a carriage return into a newline, so text containing one has to be
        // quoted to come back unchanged.
        if (pick(0, 2) != 0 || s.find('\r') != std::string::npos) return quoted(s);
        for (int level = 0; level < 4; ++level) {
            const std::string close = bracket(']', level);
            // The added bracket stands for the first one of the closing bracket. Text ending in ]
            // would otherwise close one character early at level 0: "a]" followed by ]] ends after
            // the a.
            if ((s + "]").find(close) != std::string::npos) continue;
            // Lua 5.1 rejects [[ inside a level 0 long string.
            if (level == 0 && s.find("[[") != std::string::npos) continue;
            out_ += bracket('[', level);
            // Lua skips a newline right after the opening bracket, so a leading one is written
            // twice to keep one.
            if (!s.empty() && s[0] == '\n') out_ += "\n";
            out_ += s + close;
            return;
        }
        quoted(s);
    }

    void number() {
        switch (pick(0, 5)) {
            // Small whole numbers meet the positions of positional entries when used as keys, and
            // so do forms like 3.0, which is the same key as 3.
            case 0: out_ += std::to_string(pick(0, 20)); break;
            case 1: out_ += "-" + std::to_string(pick(0, 100000)); break;
            case 2: out_ += fmt::format("{}.{}", pick(0, 99), pick(0, 99)); break;
            case 3: out_ += fmt::format("{}e{}", pick(1, 9), pick(-5, 20)); break;
            case 4: out_ += fmt::format("0x{:x}", pick(0, 1 << 30)); break;
            default: out_ += fmt::format("{}.0", pick(0, 5)); break;
        }
    }

    void key() {
        switch (pick(0, 3)) {
            case 0: out_ += "["; number(); out_ += "]"; break;
            // The spaces matter when the key is a long string: [[[a]]] would be taken as a long
            // string opening at the first two brackets. Nil is never written as a key because Lua
            // raises an error for it.
            case 1: out_ += "[ "; string(); out_ += " ]"; break;
            case 2: out_ += pick(0, 1) == 0 ? "[true]" : "[false]"; break;
            default: out_ += pick(0, 1) == 0 ? "a" : "b_2"; break;
        }
        space();
        out_ += "=";
        space();
    }

    void value(int depth) {
        switch (pick(0, 5)) {
            case 0: number(); break;
            case 1: string(); break;
            case 2: out_ += pick(0, 1) == 0 ? "true" : "false"; break;
            case 3: out_ += "nil"; break;
            default:
                // The outermost table has depth 0, so tables nest six deep at most and a number
                // takes the place of a seventh.
                if (depth < 5) {
                    table(depth + 1);
                } else {
                    number();
                }
        }
    }

    void table(int depth) {
        out_ += "{";
        // Only the outermost table can be long enough for more than 50 positional entries, which
        // is where a second batch begins.
        const int entries = pick(0, depth == 0 ? 70 : 8);
        for (int i = 0; i < entries; ++i) {
            space();
            if (pick(0, 2) != 0) key();
            value(depth);
            space();
            // Between entries a separator is required; after the last one it is optional, so both
            // endings occur.
            if (i + 1 < entries || pick(0, 1) == 0) out_ += pick(0, 1) == 0 ? "," : ";";
        }
        space();
        out_ += "}";
    }

    std::mt19937_64 rng_;
    std::string out_;
};

TEST(LiteralReader, RandomLiteralTablesReadAsLuaReadsThem) {
    LiteralWriter writer(20240611);
    for (int i = 0; i < 300; ++i) {
        const std::string text = writer.chunk();
        const std::string lua = luaGlobal(text, "x");
        // The writer produces only valid Lua, so an error here means the writer is wrong. A
        // refusal by the literal reader fails the comparison below, since its text never equals a
        // value.
        ASSERT_EQ(lua.rfind("error", 0), std::string::npos) << lua << "\n" << text;
        ASSERT_EQ(literalGlobal(text, "x"), lua) << text;
    }
}

// Mutated literal text: the reader never crashes, and what it accepts Lua
// reads the same way.
TEST(LiteralReader, MutatedTextIsReadAsLuaReadsItOrLeftToLua) {
    static const std::string kBytes = std::string("{}[]=,;'\"\\-.0x1e9 \n\rabntz") + std::string("\0\xff", 2);
    LiteralWriter writer(77);
    // Mutations draw from a generator of their own, so changing them leaves the sequence of chunks
    // as it was.
    std::mt19937_64 rng(78);
    auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    int accepted = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string text = writer.chunk();
        // One to three changes. The loop ends early once the text is empty, because below(0) would
        // divide by zero.
        for (size_t m = 1 + below(3); m > 0 && !text.empty(); --m) {
            const size_t at = below(text.size());
            switch (below(4)) {
                case 0: text[at] = kBytes[below(kBytes.size())]; break;
                case 1: text.erase(at, 1 + below(3)); break;
                case 2: text.insert(at, 1, kBytes[below(kBytes.size())]); break;
                default: text.resize(at); break;
            }
        }
        const std::string fast = literalGlobal(text, "x");
        // Refusing is a right answer for broken text, so the sandbox is asked only about what the
        // reader accepted.
        if (fast.rfind("not literal", 0) == 0) continue;
        ++accepted;
        ASSERT_EQ(fast, luaGlobal(text, "x")) << text;
    }
    // Without this the test would also pass if the reader refused everything.
    EXPECT_GT(accepted, 30);
}

}  // namespace
}  // namespace velmora::savedvars
