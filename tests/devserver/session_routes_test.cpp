// The settings switch for starting with the desktop session, over the
// developer server: the same bound operations, the entry in the isolated
// configuration home, and a body without a true or false refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "dev_server_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

using velmora::testing::RunningDevServer;
using velmora::testing::TempDir;

// The members, server included, are built before the constructor body moves XDG_CONFIG_HOME. The
// tests therefore rely on the variable being read when the switch is used, not when the App is
// created.
class SessionRoutesTest : public ::testing::Test {
protected:
    // Only the configuration home moves, and only for this test: the other
    // route tests of this binary keep their environment.
    SessionRoutesTest() {
        // Copied into a string because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) savedConfig = config;
        setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        app.window().setSessionProgram(home.path() / "velmora");
    }
    // Runs before the members are destroyed, so the old value is back while the server and the App
    // are still being taken down.
    ~SessionRoutesTest() override {
        if (savedConfig)
            setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    std::filesystem::path entry() const {
        return home.path() / "config" / "autostart" / "app.velmora.Velmora.desktop";
    }
    nlohmann::json state() {
        auto res = server.client().Get("/api/start-with-session");
        // A failed request gives a null value, which equals neither of the expected states, so the
        // comparison fails instead of crashing.
        return res ? nlohmann::json::parse(res->body) : nlohmann::json();
    }

    // Empty means the variable was not set at all, which is restored by unsetting it, not by
    // setting an empty value.
    std::optional<std::string> savedConfig;
    TempDir home;
    App app{"http://127.0.0.1:9"};
    // Declared after app, which it refers to, so it is destroyed first.
    RunningDevServer server{app, appRoutes()};
};

TEST_F(SessionRoutesTest, ReadsAndChangesTheSwitch) {
    EXPECT_EQ(state(), (nlohmann::json{{"enabled", false}}));
    auto client = server.client();

    auto on = client.Post("/api/start-with-session", R"({"enabled":true})", "application/json");
    ASSERT_TRUE(on);
    EXPECT_EQ(on->status, 200);
    EXPECT_EQ(on->body, "{\"ok\":true}\n");
    EXPECT_TRUE(std::filesystem::exists(entry()));
    EXPECT_EQ(state(), (nlohmann::json{{"enabled", true}}));

    auto off = client.Post("/api/start-with-session", R"({"enabled":false})", "application/json");
    ASSERT_TRUE(off);
    EXPECT_EQ(off->status, 200);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_EQ(state(), (nlohmann::json{{"enabled", false}}));
}

TEST_F(SessionRoutesTest, ABodyWithoutTrueOrFalseIsRefused) {
    auto client = server.client();
    // No conversion takes place: the text "true" and the number 1 are refused just like a missing
    // field, broken JSON or an array.
    for (const char* body : {"{}", R"({"enabled":"true"})", R"({"enabled":1})", "not json", "[true]"}) {
        auto res = client.Post("/api/start-with-session", body, "application/json");
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, 400) << body;
        EXPECT_EQ(res->body, "invalid request body: \"enabled\" must be true or false\n") << body;
    }
    // None of the refused bodies may have switched it on along the way.
    EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST_F(SessionRoutesTest, AFailedWriteIsAnErrorAnswer) {
    // A plain file at the folder's path makes creating the folder fail whatever rights the test
    // runs with, which removed permissions would not do for root.
    home.write("config/autostart", "a file in the folder's place");
    auto res = server.client().Post("/api/start-with-session", R"({"enabled":true})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, "cannot create the autostart folder " +
                             (home.path() / "config" / "autostart").string() + ": Not a directory\n");
}

}  // namespace
}  // namespace velmora::devserver
