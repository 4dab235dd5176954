// The real route table against a real App: each route reaches the same bound
// operation the window's page calls.

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "dev_server_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

using velmora::testing::RunningDevServer;
using velmora::testing::TempDir;

nlohmann::json bodyOf(const httplib::Result& res) { return nlohmann::json::parse(res->body); }

class AppRoutesTest : public ::testing::Test {
protected:
    TempDir home;
    App app{"http://127.0.0.1:9"};
    RunningDevServer server{app, appRoutes()};
};

TEST_F(AppRoutesTest, PhaseRoutesAnswerNullOrFailUntilThePhasesExist) {
    auto client = server.client();
    auto info = client.Get("/api/phase-info");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->body, "null\n");
    auto set = client.Post("/api/set-phase", R"({"phaseId":"phase2"})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 500);
    EXPECT_EQ(set->body, "phase manager not initialized\n");
}

TEST_F(AppRoutesTest, PhaseRoutesReadAndChangeThePhase) {
    app.initPhaseManager(home.path());
    auto client = server.client();
    auto set = client.Post("/api/set-phase", R"({"phaseId":"phase2"})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(set->body, "{\"ok\":true}\n");

    auto info = client.Get("/api/phase-info");
    ASSERT_TRUE(info);
    EXPECT_EQ(bodyOf(info)["currentPhase"]["id"], "phase2") << info->body;
    auto config = client.Get("/api/phase-config");
    ASSERT_TRUE(config);
    EXPECT_TRUE(bodyOf(config).is_object()) << config->body;
}

TEST_F(AppRoutesTest, ApiUrlFollowsTheEnvironment) {
    setenv("API_URL", "http://127.0.0.1:4321", 1);
    auto set = server.client().Get("/api/api-url");
    unsetenv("API_URL");
    auto unset = server.client().Get("/api/api-url");
    ASSERT_TRUE(set && unset);
    EXPECT_EQ(bodyOf(set), (nlohmann::json{{"url", "http://127.0.0.1:4321"}}));
    auto fallback = bodyOf(unset)["url"].get<std::string>();
    EXPECT_TRUE(fallback.starts_with("https://")) << fallback;
}

}  // namespace
}  // namespace velmora::devserver
