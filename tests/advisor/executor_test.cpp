/*
 * Runs the Executor from question to answer against a local fake HTTP server and shell scripts
 * that stand in for the command-line assistants. The selected provider is tried first; if it
 * fails, the others follow in a fixed order until one answers, and the result says who answered,
 * whether it was a fallback and whether the selection was rate limited. Much of that path is
 * visible only in the log, so tests capture it and match its exact wording. The last test covers
 * the provider registry, which lists the choices and picks a default.
 */
#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "advisor/executor.hpp"
#include "advisor/fake_assistants.hpp"
#include "cloud/fake_cloud.hpp"

namespace velmora::advisor {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeAssistants;
using testing::FakeCloud;
using testing::FakeReply;
using testing::LogCapture;

// Neither answer contains a single quote, so a script can echo it inside single quotes unchanged.
constexpr const char* kClaudeAnswer = R"({"type":"result","result":"from claude"})";
constexpr const char* kGeminiAnswer = R"({"type":"message","role":"assistant","content":"from gemini"})";

// Member order matters: the executor is built from cloud.url(), so cloud has to be declared before
// it. Being last, the executor is also destroyed first, while the server and the keys it refers to
// still exist. All four API hosts point at the same server, and the request path tells the
// providers apart.
struct ExecutorTest : ::testing::Test {
    FakeAssistants assistants;
    FakeCloud cloud;
    std::map<std::string, std::string, std::less<>> keys;
    Executor executor{std::make_shared<RAGClient>(cloud.url(), 10s),
                      std::make_shared<APIClient>(10s, APIHosts{cloud.url(), cloud.url(), cloud.url(), cloud.url()})};

    ExecutorTest() {
        // Keys are looked up when the executor asks, so a test can add one after construction. An
        // empty string means that no key is set.
        executor.SetAPIKeyGetter([this](std::string_view provider) {
            auto it = keys.find(provider);
            return it == keys.end() ? std::string() : it->second;
        });
        executor.setCLITimeout(30s);
        // By default retrieval succeeds with no knowledge; a test that needs some registers its
        // own answer for the same path.
        cloud.on("POST", "/api/retrieve", FakeReply{.body = R"({"formatted_context":""})"});
    }
    // A script that records that it ran, then behaves as `body`.
    void assistant(const std::string& name, const std::string& body) {
        // The marker is written before the body runs, so a script that exits with an error still
        // counts as having run.
        assistants.install(name, "echo run >> '" + assistants.file(name + ".ran").string() + "'\n" + body);
    }
    bool ran(const std::string& name) const { return std::filesystem::exists(assistants.file(name + ".ran")); }
};

// With nothing selected there is no walk through the fallbacks, just an error telling the user
// what to set up.
TEST_F(ExecutorTest, NoProviderSelectedIsAnError) {
    auto result = executor.Execute("q", nullptr, {}, nullptr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "no LLM provider configured. Please install Claude Code CLI, Gemini CLI, or configure an API key in "
              "Settings");
}

TEST_F(ExecutorTest, SelectedProviderAnswersWithRetrievedKnowledgeInThePrompt) {
    LogCapture log;
    cloud.on("POST", "/api/retrieve", FakeReply{.body = R"({"formatted_context":"Motes drop in Nagrand."})"});
    cloud.on("POST", "/openai/v1/chat/completions", FakeReply{.body = R"({"choices":[{"message":{"content":"ok"}}]})"});
    keys["groq"] = "gsk";
    executor.SetProvider("groq");
    AccountContext context;
    context.AdvisorType = "ah";
    context.CharacterList = "Main (70 Mage)";
    auto result = executor.Execute("motes?", &context, {{"user", "hi"}}, nullptr);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->Response, "ok");
    EXPECT_EQ(result->Provider, "groq");
    EXPECT_FALSE(result->Fallback);
    // Retrieved text is written back into the caller's context, so the object passed in changes
    // during Execute.
    EXPECT_EQ(context.RetrievedKnowledge, "Motes drop in Nagrand.");

    json retrieve = json::parse(cloud.requestsTo("/api/retrieve").at(0).body);
    EXPECT_EQ(retrieve["advisorType"], "ah");
    std::string prompt = json::parse(cloud.requestsTo("/openai/v1/chat/completions").at(0).body)["messages"][0]["content"];
    EXPECT_NE(prompt.find("Motes drop in Nagrand."), std::string::npos);
    EXPECT_TRUE(prompt.ends_with("motes?"));
    // The log gives lengths, not contents: "Motes drop in Nagrand." has 22 characters and "Main
    // (70 Mage)" has 14. The token figure is the prompt length divided by four, rounded down.
    EXPECT_TRUE(log.contains("RAG: Retrieved knowledge context (22 chars)"));
    EXPECT_TRUE(log.contains("[Prompt debug] CharacterList=14, Cooldowns=0, TopItems=0, AHInsights=0, CrowdPrices=0, "
                             "Equipment=0, RAG=22, History=1 msgs"));
    EXPECT_TRUE(log.contains(fmt::format("[Prompt debug] Total prompt length: {} chars (~{} tokens)", prompt.size(),
                                         prompt.size() / 4)));
}

// A missing key counts as an ordinary failure, so RateLimited stays false. Provider names the one
// that answered, while the stored selection remains groq for the next question.
TEST_F(ExecutorTest, GroqWithoutKeyFallsBackToClaude) {
    assistant("claude", std::string("echo '") + kClaudeAnswer + "'");
    executor.SetProvider("groq");
    auto result = executor.Execute("q", nullptr, {}, nullptr);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->Response, "from claude");
    EXPECT_EQ(result->Provider, "claude");
    EXPECT_TRUE(result->Fallback);
    EXPECT_FALSE(result->RateLimited);
    EXPECT_EQ(executor.GetProvider(), "groq");
}

// Status 429 is remembered through the whole fallback walk: claude is not installed and fails
// next, gemini answers, and the result still carries RateLimited. The key must not show up in the
// log.
TEST_F(ExecutorTest, RateLimitedSelectionIsReportedOnTheFallbackAnswer) {
    LogCapture log;
    assistant("gemini", std::string("echo '") + kGeminiAnswer + "'");
    keys["claude_api"] = "sk-ant";
    cloud.on("POST", "/v1/messages", FakeReply{.status = 429, .body = "too many"});
    executor.SetProvider("claude_api");
    auto result = executor.Execute("q", nullptr, {}, nullptr);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->Provider, "gemini");
    EXPECT_TRUE(result->Fallback);
    EXPECT_TRUE(result->RateLimited);
    EXPECT_TRUE(log.contains("Provider claude_api rate limited (429), trying fallback..."));
    EXPECT_TRUE(log.contains("Fallback claude failed: Claude Code CLI not installed"));
    EXPECT_TRUE(log.contains("Fallback to gemini succeeded"));
    EXPECT_FALSE(log.contains("sk-ant"));
}

// An assistant that is installed but fails rules out the other one too. Gemini would have answered
// here, so the absent marker shows it was skipped, not tried. The walk continues with the API
// providers, which have no keys, and ends at the knowledge service.
TEST_F(ExecutorTest, FailingAssistantSkipsBothAssistants) {
    LogCapture log;
    assistant("claude", "exit 1");
    assistant("gemini", std::string("echo '") + kGeminiAnswer + "'");
    cloud.on("POST", "/api/chat", FakeReply{.body = R"({"response":"from rag"})"});
    executor.SetProvider("claude");
    auto result = executor.Execute("q", nullptr, {}, nullptr);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->Provider, "rag");
    EXPECT_EQ(result->Response, "from rag");
    EXPECT_FALSE(ran("gemini"));
    EXPECT_TRUE(log.contains("Provider claude failed: claude code failed: exit status 1, trying fallback..."));
    EXPECT_TRUE(log.contains("Fallback gemini_api failed: Gemini API key not configured"));
}

TEST_F(ExecutorTest, FailingKnowledgeServiceRetrievesThenWalksTheOtherSix) {
    LogCapture log;
    cloud.on("POST", "/api/chat", FakeReply{.status = 503, .body = "down"});
    executor.SetProvider("rag");
    AccountContext context;
    context.AdvisorType = "general";
    auto result = executor.Execute("q", &context, {}, nullptr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "all providers failed. Last error: OpenAI API key not configured");
    ASSERT_NE(result.error().cause(), nullptr);

    // The knowledge service was asked to answer first, then for knowledge.
    auto requests = cloud.requests();
    // Two requests in total: providers without a key fail before they send anything.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/chat");
    EXPECT_EQ(requests[1].path, "/api/retrieve");
    const std::string text = log.text();
    size_t at = 0;
    for (const char* provider : {"claude", "gemini", "gemini_api", "groq", "claude_api", "openai"}) {
        // Each search starts at the previous hit, so providers logged out of order fail the test.
        // The " failed: " after the name keeps "gemini" from matching the "gemini_api" line.
        size_t next = text.find(fmt::format("Fallback {} failed: ", provider), at);
        ASSERT_NE(next, std::string::npos) << provider;
        at = next;
    }
    // The selected provider has already failed and is not tried a second time as a fallback.
    EXPECT_EQ(text.find("Fallback rag failed"), std::string::npos);
    EXPECT_EQ(text.find("[Prompt debug]"), std::string::npos);
}

// A name outside the known list takes none of the seven out of the walk. The knowledge service
// comes last, so its status 500 is what the final error reports.
TEST_F(ExecutorTest, UnknownProviderTriesAllSeven) {
    LogCapture log;
    cloud.on("POST", "/api/chat", FakeReply{.status = 500, .body = "x"});
    executor.SetProvider("mystery");
    auto result = executor.Execute("q", nullptr, {}, nullptr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "all providers failed. Last error: RAG service returned status 500: x");
    EXPECT_TRUE(log.contains("Provider mystery failed: unknown provider: mystery, trying fallback..."));
    for (const char* provider : {"claude", "gemini", "gemini_api", "groq", "claude_api", "openai", "rag"})
        EXPECT_TRUE(log.contains(fmt::format("Fallback {} failed: ", provider))) << provider;
}

TEST_F(ExecutorTest, HealthAndKnowledgeAddress) {
    keys["openai"] = "sk";
    // A stored key alone does not make an API provider healthy. For claude an installed program is
    // enough, and for rag the server has to answer on /health.
    EXPECT_FALSE(executor.CheckProviderHealth("openai"));
    EXPECT_FALSE(executor.CheckProviderHealth("claude"));
    assistant("claude", "exit 0");
    EXPECT_TRUE(executor.CheckProviderHealth("claude"));
    cloud.on("GET", "/health", FakeReply{});
    EXPECT_TRUE(executor.CheckProviderHealth("rag"));

    auto before = executor.ragClient();
    executor.SetRAGURL("http://127.0.0.1:1");
    // Changing the address replaces the client object instead of altering the one already in use.
    EXPECT_NE(executor.ragClient(), before);
    EXPECT_EQ(executor.ragClient()->baseURL(), "http://127.0.0.1:1");
    EXPECT_FALSE(executor.CheckProviderHealth("rag"));
}

TEST(Registry, RowsAndDefaultChoice) {
    // Put in place before the first query, so neither assistant counts as installed until the test
    // adds it.
    FakeAssistants assistants;
    std::map<std::string, std::string, std::less<>> keys;
    APIKeyGetter getter = [&](std::string_view provider) {
        auto it = keys.find(provider);
        return it == keys.end() ? std::string() : it->second;
    };
    auto rows = GetAvailableProvidersWithKeys(getter);
    ASSERT_EQ(rows.size(), 7u);
    // Display order, which differs from the fallback order: rag is third here but last when
    // providers are tried.
    const char* names[] = {"claude", "gemini", "rag", "claude_api", "openai", "gemini_api", "groq"};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Name, names[i]);
    EXPECT_FALSE(rows[0].Installed);
    EXPECT_TRUE(rows[2].Installed);
    EXPECT_FALSE(rows[2].IsAPI);
    EXPECT_TRUE(rows[6].IsAPI);
    EXPECT_EQ(rows[6].Label, "Groq (Free Tier)");
    EXPECT_EQ(rows[2].Description, "Built-in AI advisor - works out of the box, no setup needed");

    // The default goes to claude, then gemini, then a provider with a key, and to rag when nothing
    // else is available. Groq wins over openai although its row comes later. A null getter is
    // treated as having no keys.
    EXPECT_EQ(GetFirstAvailableProviderWithKeys(getter), "rag");
    keys["openai"] = "a";
    keys["groq"] = "b";
    EXPECT_EQ(GetFirstAvailableProviderWithKeys(getter), "groq");
    EXPECT_EQ(GetFirstAvailableProviderWithKeys(nullptr), "rag");
    EXPECT_TRUE(GetAvailableProvidersWithKeys(getter)[4].HasAPIKey);
    EXPECT_FALSE(GetAvailableProvidersWithKeys(nullptr)[4].HasAPIKey);
    assistants.install("gemini", "exit 0");
    EXPECT_EQ(GetFirstAvailableProviderWithKeys(getter), "gemini");
    assistants.install("claude", "exit 0");
    EXPECT_EQ(GetFirstAvailableProviderWithKeys(getter), "claude");

    EXPECT_EQ(providerDisplayName("claude"), "Claude Code");
    EXPECT_EQ(providerDisplayName("rag"), "Velmora AI");
    // A name the registry does not know is returned unchanged.
    EXPECT_EQ(providerDisplayName("other"), "other");
}

}  // namespace
}  // namespace velmora::advisor
