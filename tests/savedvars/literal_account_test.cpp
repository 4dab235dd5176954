// Reading VelmoraDB straight into the model, converting characters and
// auction items as they are read and dropping the text behind the reader,
// must give the model of the whole tree and of the sandbox.

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "read_helpers.hpp"
#include "savedvars/literal_account.hpp"
#include "savedvars_generator.hpp"
#include "support/temp_dir.hpp"

namespace velmora::savedvars {
namespace {

// Files in the addon's layout with what a hand-edited or broken file may add:
// repeated keys at every level (records, their maps, the record tables
// themselves, VelmoraDB), positional records, nil entries, records that are
// no tables, strings with escapes, comments, other globals. Keys that are
// different to Lua but one key to the model (1, "1" and 1.5) are mixed only
// when asked for: then the order of iteration decides which one the model
// keeps, and the sandbox iterates in an order of its own.
class AccountWriter {
public:
    AccountWriter(uint64_t seed, bool mergingKeys) : rng_(seed), mergingKeys_(mergingKeys) {}

    std::string file() {
        out_.clear();
        if (pick(0, 3) == 0) out_ += "OtherAddonDB = { characters = { x = { name = 'not ours' } } }\n";
        const int assignments = pick(0, 5) == 0 ? 2 : 1;
        for (int i = 0; i < assignments; ++i) {
            out_ += "VelmoraDB = {\n";
            for (int field = pick(1, 6); field > 0; --field) rootField();
            out_ += "}\n";
        }
        return out_;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    void gap() {
        static const char* kGaps[] = {"\n", " ", "\t", " -- note\n", "--[[ c ]]", "\r\n"};
        out_ += kGaps[pick(0, 5)];
    }

    std::string text() {
        static const char* kTexts[] = {"Thrall", "Khorium \\\"Hood\\\"", "caf\\195\\169", "a\\\nb", "", "x]]y"};
        return fmt::format("\"{}\"", kTexts[pick(0, 5)]);
    }

    // A field name as `name =` or `["name"] =`, sometimes a name no one reads.
    void field(std::string_view name) {
        if (pick(0, 12) == 0) name = "unknownField";
        out_ += pick(0, 1) == 0 ? fmt::format("{} = ", name) : fmt::format("[\"{}\"] = ", name);
    }

    void scalar() {
        switch (pick(0, 4)) {
            case 0: out_ += std::to_string(pick(-5, 100000)); break;
            case 1: out_ += text(); break;
            case 2: out_ += fmt::format("\"{}\"", pick(0, 99)); break;
            case 3: out_ += pick(0, 1) == 0 ? "true" : "false"; break;
            default: out_ += "nil"; break;
        }
    }

    void rootField() {
        switch (pick(0, 4)) {
            case 0: field("lastSync"); scalar(); break;
            case 1: field("addonVersion"); out_ += text(); break;
            case 2: field("characters"); characters(); break;
            default: field("ahPrices"); ahPrices(); break;
        }
        out_ += ",";
        gap();
    }

    void characters() {
        if (pick(0, 9) == 0) return scalar();
        out_ += "{";
        const bool numbered = pick(0, 3) == 0;
        for (int i = pick(0, 5); i > 0; --i) {
            if (mergingKeys_ && pick(0, 2) == 0) {
                out_ += fmt::format(fmt::runtime(pick(0, 1) == 0 ? "[{}] = " : "[\"{}\"] = "), pick(1, 3));
            } else if (!numbered) {
                out_ += fmt::format("[\"{}-Realm\"] = ", pick(0, 3));
            } else if (pick(0, 1) == 0) {
                out_ += fmt::format("[{}] = ", pick(1, 4));
            }
            if (pick(0, 7) == 0) {
                scalar();
            } else {
                character();
            }
            out_ += ",";
            gap();
        }
        out_ += "}";
    }

    void character() {
        out_ += "{";
        for (int i = pick(0, 8); i > 0; --i) {
            switch (pick(0, 7)) {
                case 0: field("name"); out_ += text(); break;
                case 1: field("level"); scalar(); break;
                case 2: field("money"); scalar(); break;
                case 3: field("guild"); out_ += pick(0, 2) == 0 ? "nil" : fmt::format("{{ name = {}, rankIndex = 2 }}", text()); break;
                case 4:
                    field("bags");
                    out_ += fmt::format("{{ [0] = {{ size = 16, items = {{ [{}] = {{ id = {}, count = 2, link = {} }} }} }}, {{ size = 4 }} }}",
                                        pick(1, 3), pick(1, 40000), text());
                    break;
                case 5: field("professions"); out_ += fmt::format("{{ [{}] = {{ skill = {}, maxSkill = 375 }} }}", text(), pick(1, 375)); break;
                case 6: field("spec"); out_ += "{ activeSpec = 1, trees = { { name = 'Fire', points = 41 }, [3] = { points = 20 } } }"; break;
                default: field("combatStats"); out_ += fmt::format("{{ spellPower = {}, crit = 5.25 }}", pick(0, 900)); break;
            }
            out_ += pick(0, 4) == 0 ? ";" : ",";
            gap();
        }
        out_ += "}";
    }

    void ahPrices() {
        if (pick(0, 9) == 0) return scalar();
        out_ += "{";
        for (int i = pick(0, 5); i > 0; --i) {
            switch (pick(0, 4)) {
                case 0: field("scanTime"); scalar(); break;
                case 1: field("realm"); out_ += text(); break;
                default: field("items"); items(); break;
            }
            out_ += ",";
            gap();
        }
        out_ += "}";
    }

    void items() {
        if (pick(0, 9) == 0) return scalar();
        out_ += "{";
        const bool positional = pick(0, 3) == 0;
        for (int i = pick(0, 60); i > 0; --i) {
            if (mergingKeys_ && pick(0, 2) == 0) {
                static const char* kForms[] = {"[{}] = ", "[\"{}\"] = ", "[{}.5] = "};
                out_ += fmt::format(fmt::runtime(kForms[pick(0, 2)]), pick(1, 3));
            } else if (!positional || pick(0, 2) == 0) {
                out_ += fmt::format("[{}] = ", positional ? pick(1, 70) : pick(1, 25) * 1000);
            }
            if (pick(0, 9) == 0) {
                scalar();
            } else {
                item();
            }
            out_ += ",";
            if (pick(0, 3) == 0) gap();
        }
        out_ += "}";
    }

    void item() {
        out_ += "{";
        for (int i = pick(0, 7); i > 0; --i) {
            switch (pick(0, 5)) {
                case 0: field("name"); out_ += text(); break;
                case 1: field("price"); scalar(); break;
                case 2: field("quality"); scalar(); break;
                case 3: field("needsEnrichment"); out_ += pick(0, 1) == 0 ? "true" : "nil"; break;
                default:
                    field("history");
                    out_ += "{";
                    for (int day = pick(0, 6); day > 0; --day) {
                        out_ += fmt::format("[\"2024-05-{:02d}\"] = ", pick(1, 9));
                        scalar();
                        out_ += ", ";
                    }
                    out_ += "}";
                    break;
            }
            out_ += ",";
        }
        out_ += "}";
    }

    std::mt19937_64 rng_;
    bool mergingKeys_;
    std::string out_;
};

using testing::sandboxModel;
Result<model::AccountData> treeModel(std::string_view text) { return testing::literalTreeModel(text); }

// Reads `text` record by record; every byte the reader says it has passed
// is overwritten at once, so a value still taken from there shows.
Result<model::AccountData> streamedModel(std::string text, size_t* passedUpTo = nullptr) {
    size_t wiped = 0;
    const TextPassed wipe = [&](size_t offset) {
        ASSERT_GE(offset, wiped);
        ASSERT_LE(offset, text.size());
        std::memset(text.data() + wiped, '#', offset - wiped);
        wiped = offset;
    };
    auto read = readLiteralAccount(text, wipe);
    if (passedUpTo != nullptr) *passedUpTo = wiped;
    if (!read) return fail("not literal: " + read.error().reason);
    return std::move(*read);
}

void expectSame(const Result<model::AccountData>& a, const Result<model::AccountData>& b, const std::string& text) {
    ASSERT_EQ(a.has_value(), b.has_value()) << (a ? b.error().message() : a.error().message()) << "\n" << text;
    if (a) {
        EXPECT_TRUE(*a == *b) << text;
    } else {
        EXPECT_EQ(a.error().message(), b.error().message()) << text;
    }
}

TEST(LiteralAccount, RandomAccountFilesGiveTheTreeAndSandboxModel) {
    AccountWriter writer(20261215, false);
    for (int i = 0; i < 400; ++i) {
        const std::string text = writer.file();
        const auto streamed = streamedModel(text);
        expectSame(streamed, treeModel(text), text);
        expectSame(streamed, sandboxModel(text), text);
        if (HasFatalFailure()) return;
    }
}

TEST(LiteralAccount, KeysTheModelMergesKeepTheTreesOrder) {
    AccountWriter writer(1215, true);
    for (int i = 0; i < 400; ++i) {
        const std::string text = writer.file();
        expectSame(streamedModel(text), treeModel(text), text);
        if (HasFatalFailure()) return;
    }
}

TEST(LiteralAccount, GeneratedFilesGiveTheSandboxModelAndPassTheirWholeText) {
    for (const auto& options : {tools::GeneratorOptions::small(), tools::GeneratorOptions::realistic()}) {
        const std::string text = tools::generateSavedVariables(options);
        size_t passed = 0;
        expectSame(streamedModel(text, &passed), sandboxModel(text), "generated file");
        EXPECT_EQ(passed, text.size());
    }
}

TEST(LiteralAccount, NilOrNonTableVelmoraDBGivesTheConversionsMessage) {
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"OtherDB = {}", "VelmoraDB not found in file"},
             {"VelmoraDB = {} VelmoraDB = nil", "VelmoraDB not found in file"},
             {"VelmoraDB = 'x'", "VelmoraDB is not a table"},
         }) {
        auto read = readLiteralAccount(text);
        ASSERT_TRUE(read.has_value()) << text;
        ASSERT_FALSE(read->has_value()) << text;
        EXPECT_EQ(read->error().message(), message);
    }
}

// What is built from the records counts against the reader's memory bound:
// the game's files stay well inside it, a file of tiny entries that would
// make a model ten times its size is left to the sandbox and its bound.
TEST(LiteralAccount, RecordsCountAgainstTheMemoryBound) {
    LiteralLimits noBase;
    noBase.baseTreeBytes = 0;
    const std::string realistic = tools::generateSavedVariables(tools::GeneratorOptions::realistic());
    EXPECT_TRUE(readLiteralAccount(realistic, {}, noBase).has_value());

    std::string tiny = "VelmoraDB = { ahPrices = { items = {\n";
    for (int item = 0; item < 2000; ++item) {
        tiny += "{history={";
        for (int day = 0; day < 50; ++day) tiny += fmt::format("[\"{}\"]=1,", day);
        tiny += "}},\n";
    }
    tiny += "} } }\n";
    auto refused = readLiteralAccount(tiny, {}, noBase);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, "the tree needs more memory than allowed");
    EXPECT_TRUE(readLiteralAccount(tiny).has_value());  // the base allowance covers a file this small
}

// A file that turns out not to be literal after much of it has been read
// (and its text given back) is read again and evaluated whole.
TEST(LiteralAccount, ParseSavedVariablesRereadsTextGivenBackBeforeFallingBack) {
    tools::GeneratorOptions options = tools::GeneratorOptions::realistic();
    options.auctionItems = 7000;
    const std::string literal = tools::generateSavedVariables(options);
    ASSERT_GT(literal.size(), size_t{4} << 20);
    const std::string text = literal + "\nVelmoraDB.lastSync = 2^10\n";
    size_t passed = 0;
    ASSERT_FALSE(streamedModel(text, &passed).has_value());
    EXPECT_GT(passed, size_t{2} << 20);

    velmora::testing::TempDir dir;
    auto parsed = ParseSavedVariables(dir.write("VelmoraCompanion.lua", text));
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    EXPECT_EQ(parsed->LastSync, 1024);
    expectSame(parsed, sandboxModel(text), "generated file with a statement");
}

}  // namespace
}  // namespace velmora::savedvars
