// The binding table: typed decoding, answers and errors, without a window.
#include "app/bindings.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/app.hpp"

namespace velmora {
namespace {

struct Member {
    std::string name;
    int64_t level = 0;
};
// The at() calls throw when a key is missing, which is how the incomplete member in the table
// below ends up as a parameter error. The JSON library finds both conversion functions through the
// namespace of Member, so they belong beside it.
void from_json(const nlohmann::json& j, Member& m) {
    j.at("name").get_to(m.name);
    j.at("level").get_to(m.level);
}
void to_json(nlohmann::json& j, const Member& m) { j = {{"name", m.name}, {"level", m.level}}; }

}  // namespace

// A specialization has to be declared in a namespace enclosing the template, so the unnamed
// namespace is closed above and reopened below. The name given here appears in signatures as
// R.Member.
template <>
struct binding::TypeScript<Member> : binding::Record<"Member"> {};

namespace {

// Binds one small operation for each kind of argument, answer or failure under test. Each of these
// handlers increments runs first, so a test can tell a call refused during decoding (0) from one
// that failed inside its handler (1).
class BindingsTest : public ::testing::Test {
protected:
    BindingsTest() : app("http://127.0.0.1:1"), bindings(app) {
        bindings.bind("TestDays", [this](App&, int64_t days) -> Result<std::vector<int64_t>> {
            ++runs;
            // Must come before the cast: -1 converted to size_t would ask for an enormous vector.
            if (days < 0) return fail("days must not be negative");
            return std::vector<int64_t>(static_cast<size_t>(days), 7);
        });
        // A plain JSON answer has no static shape to derive a type from, so the page's type is
        // passed as text.
        bindings.bind("TestEcho", "{ text: string; flag: boolean }", [this](App&, const std::string& text, bool flag) {
            ++runs;
            return nlohmann::json{{"text", text}, {"flag", flag}};
        });
        bindings.bind("TestMembers", [this](App&, std::vector<Member> members, Member extra) {
            ++runs;
            members.push_back(std::move(extra));
            return members;
        });
        // An empty list must reach the page as [] and not as null.
        bindings.bind("TestNothing", [this](App&) -> std::vector<std::string> {
            ++runs;
            return {};
        });
        // A successful Status is answered as null. The 32-bit parameter lets the table check the
        // range: 4294967296 is 2^32 and is refused before the handler runs.
        bindings.bind("TestStatus", [this](App&, int32_t code) -> Status {
            ++runs;
            if (code != 0) return fail("code " + std::to_string(code));
            return {};
        });
        // An exception must come back as an error answer that names the operation, not escape from
        // callJson.
        bindings.bind("TestThrows", [this](App&) -> int {
            ++runs;
            throw std::runtime_error("exploded");
        });
    }

    // Declared before bindings because members are initialized in declaration order and the
    // constructor hands app to bindings.
    App app;
    Bindings bindings;
    std::atomic<int> runs{0};
};

struct Case {
    const char* name;
    const char* args;
    bool ok;
    const char* answer;  // JSON text, or the error message
    int runs;            // 0 when the call must fail before running
};

// Decoding is strict about count and type: 2.5 and true are no integers, and 1 is no boolean. The
// exception is null for a string, which becomes "". One bad element spoils its whole array, so the
// error names the parameter and not the element.
TEST_F(BindingsTest, DecodesArgumentsAndEncodesAnswers) {
    const Case cases[] = {
        {"TestDays", "[2]", true, "[7,7]", 1},
        {"TestDays", "[0]", true, "[]", 1},
        {"TestDays", "[-1]", false, "days must not be negative", 1},
        {"TestDays", R"(["thirty"])", false, "Expected parameter 1 to be of type integer", 0},
        {"TestDays", "[2.5]", false, "Expected parameter 1 to be of type integer", 0},
        {"TestDays", "[true]", false, "Expected parameter 1 to be of type integer", 0},
        {"TestDays", "[]", false, "Expected 1 argument, got 0", 0},
        {"TestDays", "[1,2]", false, "Expected 1 argument, got 2", 0},
        {"TestDays", R"({"days":1})", false, "arguments must be a JSON array", 0},
        {"TestDays", "[1", false, "arguments are not valid JSON", 0},
        {"TestEcho", R"(["héllo",true])", true, R"({"flag":true,"text":"héllo"})", 1},
        {"TestEcho", "[null,false]", true, R"({"flag":false,"text":""})", 1},
        {"TestEcho", R"(["x",1])", false, "Expected parameter 2 to be of type boolean", 0},
        {"TestEcho", R"([5,true])", false, "Expected parameter 1 to be of type string", 0},
        {"TestMembers", R"([[{"name":"a","level":1}],{"name":"b","level":70}])", true,
         R"([{"level":1,"name":"a"},{"level":70,"name":"b"}])", 1},
        {"TestMembers", R"([[{"name":"a"}],{"name":"b","level":70}])", false,
         "Expected parameter 1 to be of type array", 0},
        {"TestMembers", R"([[],"b"])", false, "Expected parameter 2 to be of type object", 0},
        {"TestNothing", "[]", true, "[]", 1},
        {"TestStatus", "[0]", true, "null", 1},
        {"TestStatus", "[3]", false, "code 3", 1},
        {"TestStatus", "[4294967296]", false, "Expected parameter 1 to be of type integer", 0},
        {"TestThrows", "[]", false, "TestThrows failed: exploded", 1},
        {"NoSuchOperation", "[]", false, "unknown operation \"NoSuchOperation\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        // All cases share one fixture, so the count has to start again for each call.
        runs = 0;
        auto answer = bindings.callJson(c.name, c.args);
        ASSERT_EQ(answer.has_value(), c.ok) << (answer ? *answer : answer.error().message());
        // Answers are compared as text, which works because the JSON library writes object keys in
        // sorted order: "level" comes before "name" whatever order to_json uses.
        EXPECT_EQ(c.ok ? *answer : answer.error().message(), c.answer);
        EXPECT_EQ(runs.load(), c.runs);
    }
}

// QuitApp and SelectDirectory are not bound by the fixture, so finding them shows that Bindings
// registers the application's own operations when constructed. Names are case-sensitive.
TEST_F(BindingsTest, ListsBoundNamesSorted) {
    auto names = bindings.names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* name : {"QuitApp", "SelectDirectory", "TestDays"}) {
        EXPECT_TRUE(bindings.contains(name)) << name;
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_FALSE(bindings.contains("quitapp"));
}

// Integer widths all become number, a Status becomes null, and record types carry the prefix R.
// The rows also cover some of the application's own operations, so changing their parameters or
// answers means updating this table.
TEST_F(BindingsTest, SignaturesUseThePagesTypeNames) {
    const std::pair<const char*, const char*> rows[] = {
        {"TestDays", "[number] -> number[]"},
        {"TestEcho", "[string, boolean] -> { text: string; flag: boolean }"},
        {"TestMembers", "[R.Member[], R.Member] -> R.Member[]"},
        {"TestNothing", "[] -> string[]"},
        {"TestStatus", "[number] -> null"},
        {"QuitApp", "[] -> null"},
        {"GetPhaseConfig", "[] -> R.PhaseConfig | null"},
        {"SetAuthState", "[string, R.AuthUser | null] -> null"},
        {"SendChatMessage", "[string, R.ChatMessage[], string, string] -> R.ChatResponse"},
        {"GetAccountData", "[] -> R.AccountData"},
    };
    auto signatures = bindings.signatures();
    for (const auto& [name, expected] : rows) {
        auto found = std::find_if(signatures.begin(), signatures.end(), [&](const auto& s) { return s.first == name; });
        ASSERT_NE(found, signatures.end()) << name;
        std::string text = "[";
        // The text starts as "[", of length 1, so the first parameter gets no separator and later
        // ones do: "[string", then "[string, boolean".
        for (const auto& parameter : found->second.parameters) text += (text.size() > 1 ? ", " : "") + parameter;
        text += "] -> " + found->second.answer;
        EXPECT_EQ(text, expected) << name;
    }
}

TEST_F(BindingsTest, InvalidUtf8InAnAnswerIsReplacedNotFatal) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape. The byte 0xFF never occurs in valid UTF-8; the answer must hold U+FFFD, encoded as
    // EF BF BD, in its place.
    bindings.bind("TestBytes", [](App&) { return std::string("a\xff" "b"); });
    auto answer = bindings.callJson("TestBytes", "[]");
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(*answer, "\"a\xEF\xBF\xBD" "b\"");
}

// A missing window is no error here: the call still succeeds and leaves the quitting flag set.
TEST_F(BindingsTest, QuitAppWithoutWindowOnlySetsQuitting) {
    auto answer = bindings.callJson("QuitApp", "[]");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "null");
    EXPECT_TRUE(app.window().quitting().load());
}

// Unlike quitting, this operation cannot do anything useful without a window, so it must report an
// error.
TEST_F(BindingsTest, SelectDirectoryWithoutWindowFailsClearly) {
    auto answer = bindings.callJson("SelectDirectory", "[]");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "no window to show the folder dialog in");
}

TEST(AppWindowRules, CloseRuleLetsTheWindowCloseUnlessTheTrayCanBringItBack) {
    struct Row {
        bool quitting, trayReady, cancelled;
    };
    // Closing is cancelled only when the tray is ready and the application is not quitting. With
    // no tray, a cancelled close would leave no way back to the window; while quitting, it would
    // block the exit.
    for (auto row : {Row{false, false, false}, Row{true, false, false}, Row{true, true, false},
                     Row{false, true, true}}) {
        // A new App for each row keeps the flags of one row out of the next.
        App app("http://127.0.0.1:1");
        app.window().quitting() = row.quitting;
        app.window().trayReady() = row.trayReady;
        EXPECT_EQ(app.window().onBeforeClose(), row.cancelled) << row.quitting << row.trayReady;
    }
}

TEST(AppWindowRules, EventsReachTheSinkOnlyWhileOneIsSet) {
    App app("http://127.0.0.1:1");
    // Events are not queued: this one must not turn up once a sink is set, so only two of the four
    // emitted events are recorded. An event without arguments arrives as an empty JSON array.
    app.core().emitEvent("data-updated");  // no sink: dropped
    std::vector<std::string> seen;
    app.core().setEventSink(
        [&](const std::string& name, const std::string& args) { seen.push_back(name + " " + args); });
    app.core().emitEvent("data-updated");
    app.core().emitEvent("update-available", R"([{"available":true}])");
    // Removes the sink, which holds a reference to seen, so the last event must be dropped like
    // the first.
    app.core().setEventSink(nullptr);
    app.core().emitEvent("data-updated");
    EXPECT_EQ(seen, (std::vector<std::string>{"data-updated []", R"(update-available [{"available":true}])"}));
}

}  // namespace
}  // namespace velmora
