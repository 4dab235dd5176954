#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "advisor/api_client.hpp"
#include "cloud/fake_cloud.hpp"
#include "support/temp_dir.hpp"

namespace velmora::advisor {
namespace {

using nlohmann::json;
using testing::FakeCloud;
using testing::FakeReply;

constexpr const char* kKey = "sk-secret-key-1234";

struct APIClientTest : ::testing::Test {
    FakeCloud server;
    APIClient client{std::chrono::seconds(10),
                     APIHosts{server.url(), server.url(), server.url(), server.url()}};
};

struct ProviderCase {
    const char* name;
    const char* path;
    const char* okBody;
    const char* notConfigured;
    const char* rateLimited;
    const char* empty;
    const char* emptyBody;
};

const ProviderCase kCases[] = {
    {"claude_api", "/v1/messages", R"({"content":[{"type":"text","text":"hi"}]})",
     "Claude API key not configured", "Claude API rate limited (429): ", "empty response from Claude API",
     R"({"content":[]})"},
    {"openai", "/v1/chat/completions",
     R"({"choices":[{"message":{"role":"assistant","content":"hi"}}]})", "OpenAI API key not configured",
     "OpenAI API rate limited (429): ", "empty response from OpenAI API", R"({"choices":[]})"},
    {"gemini_api", "/v1beta/models/gemini-2.5-flash:generateContent",
     R"({"candidates":[{"content":{"parts":[{"text":"hi"},{"text":"ignored"}]}}]})", "Gemini API key not configured",
     "Gemini API rate limited (429): ", "empty response from Gemini API", R"({"candidates":[{"content":{}}]})"},
    {"groq", "/openai/v1/chat/completions",
     R"({"choices":[{"message":{"content":"hi"}}]})", "Groq API key not configured",
     "Groq API rate limited (429): ", "empty response from Groq API", R"({"unrelated":1})"},
};

TEST_F(APIClientTest, EachProviderSendsItsRequestAndReadsItsAnswer) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.on("POST", c.path, FakeReply{.body = c.okBody});
        auto answer = client.execute(c.name, kKey, "the prompt");
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(*answer, "hi");

        auto sent = server.requestsTo(c.path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].header("content-type"), "application/json");
        json body = json::parse(sent[0].body);
        const std::string provider = c.name;
        if (provider == "gemini_api") {
            EXPECT_EQ(body, json::parse(R"({"contents":[{"parts":[{"text":"the prompt"}]}]})"));
            EXPECT_EQ(sent[0].header("x-goog-api-key"), kKey);
            EXPECT_EQ(sent[0].header("authorization"), "");
        } else {
            EXPECT_EQ(body["max_tokens"], 2048);
            EXPECT_EQ(body["messages"], json::parse(R"([{"role":"user","content":"the prompt"}])"));
            if (provider == "claude_api") {
                EXPECT_EQ(body["model"], "claude-sonnet-4-20250514");
                EXPECT_EQ(sent[0].header("x-api-key"), kKey);
                EXPECT_EQ(sent[0].header("anthropic-version"), "2023-06-01");
                EXPECT_EQ(sent[0].header("authorization"), "");
            } else {
                EXPECT_EQ(body["model"], provider == "openai" ? "gpt-4o" : "meta-llama/llama-4-scout-17b-16e-instruct");
                EXPECT_EQ(sent[0].header("authorization"), std::string("Bearer ") + kKey);
            }
        }
        // The key rides only in its header.
        EXPECT_EQ(sent[0].body.find(kKey), std::string::npos);
        EXPECT_EQ(sent[0].target.find(kKey), std::string::npos);
    }
}

TEST_F(APIClientTest, FailuresCarryTheProvidersTextsAndNeverTheKey) {
    testing::LogCapture log;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        auto missing = client.execute(c.name, "", "p");
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().message(), c.notConfigured);
        EXPECT_TRUE(server.requests().empty());

        server.on("POST", c.path, FakeReply{.status = 429, .body = "slow down"});
        auto limited = client.execute(c.name, kKey, "p");
        ASSERT_FALSE(limited);
        ASSERT_TRUE(limited.error().rateLimit);
        EXPECT_EQ(limited.error().rateLimit->Provider, c.name);
        EXPECT_EQ(limited.error().message(), std::string(c.rateLimited) + "slow down");

        server.on("POST", c.path, FakeReply{.status = 500, .body = "boom"});
        auto broken = client.execute(c.name, kKey, "p");
        ASSERT_FALSE(broken);
        EXPECT_FALSE(broken.error().rateLimit);
        EXPECT_EQ(broken.error().message(), "API error (status 500): boom");

        server.on("POST", c.path, FakeReply{.body = c.emptyBody});
        auto empty = client.execute(c.name, kKey, "p");
        ASSERT_FALSE(empty);
        EXPECT_EQ(empty.error().message(), c.empty);

        server.on("POST", c.path, FakeReply{.body = "not json"});
        auto garbled = client.execute(c.name, kKey, "p");
        ASSERT_FALSE(garbled);
        EXPECT_TRUE(garbled.error().message().starts_with("failed to parse response: ")) << garbled.error().message();

        for (const auto* e : {&limited, &broken, &empty, &garbled})
            EXPECT_EQ(e->error().message().find(kKey), std::string::npos);
    }
    EXPECT_FALSE(log.contains(kKey));
}

TEST_F(APIClientTest, ClaudeEmptyTextIsAnAnswer) {
    server.on("POST", "/v1/messages", FakeReply{.body = R"({"content":[{"type":"text","text":""}]})"});
    auto answer = client.ClaudeAPIExecute(kKey, "p");
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(*answer, "");
}

TEST_F(APIClientTest, GeminiCandidateWithoutPartsIsEmpty) {
    server.on("POST", "/v1beta/models/gemini-2.5-flash:generateContent",
              FakeReply{.body = R"({"candidates":[{"content":{"parts":[]}}]})"});
    auto answer = client.GeminiAPIExecute(kKey, "p");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "empty response from Gemini API");
}

TEST_F(APIClientTest, OnlyTheHostedAPIsAreServed) {
    for (const auto& c : kCases) EXPECT_TRUE(APIClient::serves(c.name)) << c.name;
    for (std::string_view other :
         {kClaude, kGemini, kRAG, std::string_view(""), std::string_view("claude_api ")}) {
        EXPECT_FALSE(APIClient::serves(other)) << other;
        auto answer = client.execute(other, kKey, "p");
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message(), "unknown provider: " + std::string(other));
    }
    EXPECT_TRUE(server.requestsTo("/v1/messages").empty());
}

TEST(APIClientTransport, SilentServerTimesOutAsRequestFailure) {
    FakeCloud server;
    server.on("POST", "/v1/chat/completions", FakeReply{.hang = true});
    APIClient client{std::chrono::milliseconds(300), APIHosts{server.url(), server.url(), server.url(), server.url()}};
    auto answer = client.OpenAIExecute(kKey, "p");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().message().starts_with("API request failed: ")) << answer.error().message();
    EXPECT_EQ(answer.error().message().find(kKey), std::string::npos);
}

}  // namespace
}  // namespace velmora::advisor
