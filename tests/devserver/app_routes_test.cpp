// The real route table against a real App: each route reaches the same bound
// operation the window's page calls.

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "dev_server_fixture.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

using velmora::testing::RunningDevServer;
using velmora::testing::TempDir;

nlohmann::json bodyOf(const httplib::Result& res) { return nlohmann::json::parse(res->body); }

class AppRoutesTest : public ::testing::Test {
protected:
    TempDir home;
    // Game folders are looked for in the temporary home only, never the real one.
    App app{velmora::testing::changed(velmora::testing::appConfigUnder(home.path(), "http://127.0.0.1:9"),
                                      [this](AppConfig& config) { config.gameSearch = {home.path(), {}}; })};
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
    app.buildServices();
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

TEST_F(AppRoutesTest, GamePathRoutesIgnoreARefusedPath) {
    auto client = server.client();
    auto before = client.Get("/api/wow-path");
    ASSERT_TRUE(before);
    EXPECT_EQ(bodyOf(before), (nlohmann::json{{"path", ""}}));

    auto refused = client.Post("/api/wow-path", R"({"path":"/no/such/folder"})", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 200) << "a failure of this operation is not reported";
    EXPECT_EQ(bodyOf(client.Get("/api/wow-path")), (nlohmann::json{{"path", ""}}));

    auto game = home.path() / "wow";
    std::filesystem::create_directories(game / "WTF" / "Account");
    auto accepted = client.Post("/api/wow-path", nlohmann::json{{"path", game.string()}}.dump(), "application/json");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(bodyOf(client.Get("/api/wow-path")), (nlohmann::json{{"path", game.string()}}));
    EXPECT_EQ(bodyOf(client.Get("/api/detected-accounts")), nlohmann::json::array());

    auto detected = client.Get("/api/detect-wow-path");
    ASSERT_TRUE(detected);
    EXPECT_EQ(bodyOf(detected), (nlohmann::json{{"path", ""}})) << "no game folder in the search places";
    app.shutdown();
}

TEST_F(AppRoutesTest, AddonRoutesReportAndInstallTheAddon) {
    auto client = server.client();
    auto refused = client.Post("/api/install-addon", "", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(refused->body, "no game folder chosen: choose your WoW folder first\n");

    auto game = home.path() / "wow";
    std::filesystem::create_directories(game / "WTF" / "Account");
    ASSERT_TRUE(app.account().SetWoWPath(game.string()));
    EXPECT_EQ(bodyOf(client.Get("/api/addon-status"))["installed"], false);
    auto installed = client.Post("/api/install-addon", "", "application/json");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->status, 200);
    const auto version = bodyOf(installed)["version"];
    EXPECT_TRUE(version.is_string() && !version.get<std::string>().empty()) << installed->body;
    const auto status = bodyOf(client.Get("/api/addon-status"));
    EXPECT_EQ(status, (nlohmann::json{{"installed", true},
                                      {"installedVersion", version},
                                      {"bundledVersion", version},
                                      {"updateAvailable", false}}));
    EXPECT_TRUE(std::filesystem::exists(game / "Interface/AddOns/VelmoraCompanion/VelmoraCompanion.toc"));
    // Changing files is a POST only: a link or an image on a page cannot do it.
    EXPECT_EQ(client.Get("/api/install-addon")->status, 405);
    app.shutdown();
}

TEST_F(AppRoutesTest, AccountRoutesAnswerTheLoadError) {
    auto client = server.client();
    auto account = client.Get("/api/account-data");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->status, 500);
    EXPECT_EQ(account->body, "WoW path not set\n");

    auto set = client.Post("/api/main-character", R"({"charKey":"Miner-Realm"})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 500);
    EXPECT_EQ(set->body, "database not initialized\n");
    EXPECT_EQ(bodyOf(client.Get("/api/main-character")), (nlohmann::json{{"charKey", ""}}));
}

TEST_F(AppRoutesTest, MainCharacterRoundTrips) {
    velmora::testing::isolateUserFolders(home.path());
    app.buildServices();
    ASSERT_NE(app.core().db(), nullptr);
    auto client = server.client();
    auto set = client.Post("/api/main-character", R"({"charKey":"Miner-Realm"})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->body, "{\"ok\":true}\n");
    EXPECT_EQ(bodyOf(client.Get("/api/main-character")), (nlohmann::json{{"charKey", "Miner-Realm"}}));
    // A body that is not JSON reads as empty: the choice is cleared.
    auto cleared = client.Post("/api/main-character", "{oops", "application/json");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    EXPECT_EQ(bodyOf(client.Get("/api/main-character")), (nlohmann::json{{"charKey", ""}}));
    app.shutdown();
}

TEST_F(AppRoutesTest, CopyBudgetRoundTripsAndRefusesWhatIsNotAWholeSize) {
    velmora::testing::isolateUserFolders(home.path());
    app.buildServices();
    auto client = server.client();
    EXPECT_EQ(bodyOf(client.Get("/api/data-file-copy-budget")), (nlohmann::json{{"megabytes", 500}}));
    for (const char* body : {R"({"megabytes":"250"})", R"({"megabytes":2.5})", R"({})", "{oops", R"({"megabytes":10})"}) {
        auto refused = client.Post("/api/data-file-copy-budget", body, "application/json");
        ASSERT_TRUE(refused) << body;
        EXPECT_EQ(refused->status, 400) << body << ": " << refused->body;
    }
    auto set = client.Post("/api/data-file-copy-budget", R"({"megabytes":250})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->body, "{\"ok\":true}\n");
    EXPECT_EQ(bodyOf(client.Get("/api/data-file-copy-budget")), (nlohmann::json{{"megabytes", 250}}));
    app.shutdown();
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
