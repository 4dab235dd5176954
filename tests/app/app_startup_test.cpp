// Start-up runs while the page may already call operations: whatever the user
// chose meanwhile (a game folder, a service address, a sign-in) stays.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "discovery/game_files.hpp"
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
    ASSERT_TRUE(app.SetWoWPath(chosen.string()));

    app.initGameFolder();
    EXPECT_EQ(app.GetWoWPath(), chosen.string());
    auto accounts = app.GetDetectedAccounts();
    ASSERT_TRUE(accounts);
    EXPECT_EQ(*accounts, std::vector<std::string>{"MINE"});
}

TEST_F(AppStartupTest, TheClientKeepsTheAddressAndSignInChosenBeforeIt) {
    app.SetRAGServiceURL("http://127.0.0.1:2");
    app.setAuthTokenAll("tok");
    auto installed = app.apiClient();
    ASSERT_TRUE(installed);

    app.initAPIClient();
    EXPECT_EQ(app.apiClient().get(), installed.get()) << "start-up replaced the client";
    EXPECT_EQ(app.apiClient()->baseURL(), "http://127.0.0.1:2");
    EXPECT_EQ(app.apiClient()->GetAuthToken(), "tok");
}

TEST_F(AppStartupTest, ANewAddressNeverLosesASignInMadeMeanwhile) {
    app.initAPIClient();
    std::atomic<bool> done{false};
    std::thread addresses([&] {
        for (int i = 0; !done.load(); ++i) app.SetRAGServiceURL("http://127.0.0.1:" + std::to_string(2 + i % 2));
    });
    int lost = 0;
    std::string token;
    for (int i = 0; i < 3000; ++i) {
        token = "token-" + std::to_string(i);
        app.setAuthTokenAll(token);
        std::this_thread::yield();
        if (app.apiClient()->GetAuthToken() != token) ++lost;
    }
    done = true;
    addresses.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(app.apiClient()->GetAuthToken(), token);
}

}  // namespace
}  // namespace velmora
