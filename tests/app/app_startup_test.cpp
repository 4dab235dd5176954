// Start-up runs while the page may already call operations: whatever the user
// chose meanwhile (a game folder, a service address, a sign-in) stays.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "discovery/game_files.hpp"
#include "store/database.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AppStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::testing::isolateUserFolders(dir.path());
        fs::create_directories(home / ".wine/drive_c");
    }
    void TearDown() override { app.shutdown(); }

    testing::TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path detected = home / ".wine/drive_c/Program Files (x86)/World of Warcraft/_anniversary_";
    App app{testing::changed(testing::appConfigUnder(dir.path()), [](AppConfig& config) {
        config.watcherDelays = {300ms, std::chrono::hours(1)};
    })};
};

TEST_F(AppStartupTest, DetectionKeepsTheFolderTheUserChose) {
    testing::writeDataFile(dir, detected, "ACC", testing::luaDataFile({{"A-R", "A", 70, 1}}));
    const fs::path chosen = dir.path() / "chosen";
    testing::writeDataFile(dir, chosen, "MINE", testing::luaDataFile({{"M-R", "M", 70, 1}}));
    ASSERT_TRUE(app.account().SetWoWPath(chosen.string()));

    app.account().initGameFolder();
    EXPECT_EQ(app.account().GetWoWPath(), chosen.string());
    auto accounts = app.account().GetDetectedAccounts();
    ASSERT_TRUE(accounts);
    EXPECT_EQ(*accounts, std::vector<std::string>{"MINE"});
}

TEST_F(AppStartupTest, TheClientsCarryTheAddressAndSignInChosenBeforeThem) {
    ASSERT_TRUE(app.advisor().SetRAGServiceURL("http://127.0.0.1:2"));
    app.core().setAuthTokenAll("tok");
    EXPECT_EQ(app.services(), nullptr) << "nothing is built before start-up";

    app.buildServices();
    auto client = app.core().cloudClient();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->baseURL(), "http://127.0.0.1:2");
    EXPECT_EQ(client->GetAuthToken(), "tok");
    EXPECT_EQ(app.advisor().GetRAGServiceURL(), "http://127.0.0.1:2");
}

TEST_F(AppStartupTest, ServicesAreBuiltOnceAndPublishedTogether) {
    app.buildServices();
    auto built = app.services();
    ASSERT_TRUE(built);
    for (bool present : {built->db != nullptr, built->dataFileCopies != nullptr, built->cloud != nullptr,
                         built->executor != nullptr, built->phases != nullptr, built->updater != nullptr})
        EXPECT_TRUE(present);

    app.buildServices();
    EXPECT_EQ(app.services(), built) << "a second build replaced the services";

    // A new address publishes a new set: the same services, another cloud client.
    ASSERT_TRUE(app.advisor().SetRAGServiceURL("http://127.0.0.1:3"));
    auto next = app.services();
    ASSERT_NE(next, built);
    EXPECT_EQ(next->db, built->db);
    EXPECT_EQ(next->executor, built->executor);
    EXPECT_NE(next->cloud, built->cloud);
    EXPECT_EQ(built->cloud->baseURL(), "http://127.0.0.1:1") << "a published set never changes";
}

TEST_F(AppStartupTest, ASignInDuringTheBuildReachesTheClients) {
    std::atomic<bool> done{false};
    std::string token;
    std::thread signIns([&] {
        for (int i = 0; !done.load(); ++i) {
            token = "token-" + std::to_string(i);
            app.core().setAuthTokenAll(token);
        }
    });
    app.buildServices();
    done = true;
    signIns.join();
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), token);
}

TEST_F(AppStartupTest, ANewAddressNeverCarriesAnOlderSignIn) {
    app.buildServices();
    std::atomic<bool> done{false};
    std::thread addresses([&] {
        for (int i = 0; !done.load(); ++i)
            (void)app.advisor().SetRAGServiceURL("http://127.0.0.1:" + std::to_string(2 + i % 2));
    });
    // Each sign-in reaches the client whole, unless an address change signs it
    // out meanwhile; a token issued before the change never reaches the new address.
    int stale = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string token = "token-" + std::to_string(i);
        app.core().setAuthTokenAll(token);
        std::this_thread::yield();
        const auto held = app.core().cloudClient()->GetAuthToken();
        if (held != token && !held.empty()) ++stale;
    }
    done = true;
    addresses.join();
    EXPECT_EQ(stale, 0);
    app.core().setAuthTokenAll("last");
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "last");
}

TEST_F(AppStartupTest, ANewAddressSignsOutOfTheOldOneAndOnlySafeAddressesAreTaken) {
    app.buildServices();
    auto database = app.core().db();
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->SetSetting(store::settings::kAuthToken, "issued-by-1"));
    ASSERT_TRUE(database->SetSetting(store::settings::kAuthUser, R"({"id":"u1","email":"a@b"})"));
    app.core().setAuthTokenAll("issued-by-1");

    // The same address again changes nothing.
    ASSERT_TRUE(app.advisor().SetRAGServiceURL("http://127.0.0.1:1"));
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "issued-by-1");

    for (const char* refused : {"http://evil.example", "http://127.0.0.1.evil.example:8000", "ftp://127.0.0.1/",
                                "javascript:alert(1)", "", "https://"}) {
        auto answer = app.advisor().SetRAGServiceURL(refused);
        ASSERT_FALSE(answer) << refused;
        EXPECT_TRUE(answer.error().message().starts_with("the service address must begin with https://")) << refused;
        EXPECT_EQ(app.advisor().GetRAGServiceURL(), "http://127.0.0.1:1") << refused;
    }
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "issued-by-1");

    velmora::testing::LogCapture log;
    ASSERT_TRUE(app.advisor().SetRAGServiceURL("https://cloud.example.org"));
    EXPECT_EQ(app.core().cloudClient()->baseURL(), "https://cloud.example.org");
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "");
    EXPECT_EQ(database->GetSetting(store::settings::kAuthToken).value(), "");
    EXPECT_EQ(database->GetSetting(store::settings::kAuthUser).value(), "");
    EXPECT_TRUE(log.contains("[Settings] Service address changed: signed out of the old address"));
    for (const char* taken : {"http://localhost:8000", "http://[::1]:9000/", "HTTPS://Cloud.Example.org"})
        EXPECT_TRUE(app.advisor().SetRAGServiceURL(taken)) << taken;
}

}  // namespace
}  // namespace velmora
