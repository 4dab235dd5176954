// The advisor's developer-server routes against a real App and route table.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "advisor/fake_assistants.hpp"
#include "app/app.hpp"
#include "cloud/fake_cloud.hpp"
#include "devserver/dev_server_fixture.hpp"
#include "devserver/routes.hpp"
#include "support/app_config.hpp"

namespace velmora::devserver {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using velmora::testing::FakeCloud;
using velmora::testing::FakeReply;

class AdvisorRoutesTest : public ::testing::Test {
protected:
    velmora::testing::FakeAssistants assistants;
    FakeCloud cloud;
    App app{velmora::testing::changed(velmora::testing::appConfigUnder(assistants.root(), cloud.url()),
                                      [this](AppConfig& config) {
                                          const std::string url = cloud.url();
                                          config.modelHosts = {url, url, url, url};
                                          config.assistantTimeout = 30s;
                                      })};
    std::optional<velmora::testing::RunningDevServer> server;

    AdvisorRoutesTest() {
        velmora::testing::isolateUserFolders(assistants.root());
        app.buildServices();
        app.buildServices();
        app.buildServices();
        server.emplace(app, appRoutes());
    }
    ~AdvisorRoutesTest() override {
        server.reset();
        app.shutdown();
    }
    static json bodyOf(const httplib::Result& res) { return json::parse(res->body); }
};

TEST_F(AdvisorRoutesTest, ChatAnswersWithoutStoringAnything) {
    cloud.on("POST", "/api/chat", FakeReply{.body = R"({"response":"hello"})"});
    auto client = server->client();
    auto res = client.Post("/api/chat", R"({"message":"hi","history":[{"role":"user","content":"x"},7],"advisorType":""})",
                           "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(bodyOf(res), json::parse(R"({"response":"hello","sources":[],"suggestedActions":null,
        "provider":"Velmora AI","fallback":false,"rateLimited":false})"));
    json sent = json::parse(cloud.requestsTo("/api/chat").at(0).body);
    EXPECT_EQ(sent["conversationHistory"], json::parse(R"([{"role":"user","content":"x"}])"));
    EXPECT_EQ(bodyOf(client.Get("/api/chat-sessions")), json::array());
}

TEST_F(AdvisorRoutesTest, ProviderAndAddressRoutes) {
    auto client = server->client();
    auto providers = client.Get("/api/providers");
    ASSERT_TRUE(providers);
    ASSERT_EQ(bodyOf(providers).size(), 7u);
    EXPECT_EQ(bodyOf(providers)[6], json::parse(R"j({"name":"groq","installed":true,"label":"Groq (Free Tier)",
        "isApi":true,"hasApiKey":false,"description":"Llama 3.3 70B - free at console.groq.com"})j"));

    EXPECT_EQ(bodyOf(client.Get("/api/llm-provider")), (json{{"provider", "rag"}}));
    EXPECT_EQ(client.Post("/api/llm-provider", R"({"provider":"openai"})", "application/json")->body, "{\"ok\":true}\n");
    EXPECT_EQ(bodyOf(client.Get("/api/llm-provider")), (json{{"provider", "openai"}}));
    EXPECT_EQ(bodyOf(client.Get("/api/current-provider")), (json{{"provider", "openai"}}));

    EXPECT_EQ(bodyOf(client.Get("/api/rag-health")), (json{{"healthy", false}}));
    cloud.on("GET", "/health", FakeReply{.body = "{}"});
    EXPECT_EQ(bodyOf(client.Get("/api/rag-health")), (json{{"healthy", true}}));
    EXPECT_EQ(bodyOf(client.Get("/api/rag-url")), (json{{"url", cloud.url()}}));
    EXPECT_EQ(client.Post("/api/rag-url", R"({"url":"http://127.0.0.1:1"})", "application/json")->status, 200);
    EXPECT_EQ(bodyOf(client.Get("/api/rag-url")), (json{{"url", "http://127.0.0.1:1"}}));
}

TEST_F(AdvisorRoutesTest, SessionRoutes) {
    auto client = server->client();
    auto bad = client.Post("/api/chat-sessions", "{not json", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(bad->body, "invalid request body\n");

    auto created = client.Post("/api/chat-sessions", R"({"title":"Gold"})", "application/json");
    ASSERT_TRUE(created);
    const std::string id = bodyOf(created)["id"];
    auto saved = client.Post("/api/chat-messages",
                             json{{"sessionId", id}, {"role", "assistant"}, {"content", "a"}, {"provider", "Groq"}}.dump(),
                             "application/json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->body, "{\"ok\":true}\n");
    auto messages = bodyOf(client.Get("/api/chat-messages?sessionId=" + id));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["provider"], "Groq");

    EXPECT_EQ(client.Post("/api/chat-session-title", json{{"sessionId", id}, {"title", "Motes"}}.dump(),
                          "application/json")->status, 200);
    auto sessions = bodyOf(client.Get("/api/chat-sessions"));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["title"], "Motes");

    EXPECT_EQ(client.Get("/api/chat-session-delete?sessionId=" + id)->status, 200);
    EXPECT_EQ(bodyOf(client.Get("/api/chat-sessions")), json::array());
}

}  // namespace
}  // namespace velmora::devserver
