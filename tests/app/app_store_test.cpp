// Start-up opens the database in the user's configuration folder, or runs on
// without one; shutdown closes it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app.hpp"
#include "store/database.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

class AppStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::testing::isolateUserFolders(dir.path());
    }
    testing::TempDir dir;
};

TEST_F(AppStoreTest, OpensAndClosesTheDatabase) {
    testing::LogCapture log;
    App app("http://127.0.0.1:1");
    EXPECT_EQ(app.core().db(), nullptr);
    app.buildServices();
    auto db = app.core().db();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->path(), dir.path() / "config" / "velmora" / "velmora.db");
    EXPECT_TRUE(log.contains("startup: initializing database...\n"
                             "startup: database initialized successfully\n"));
    ASSERT_TRUE(db->SetSetting("auth_token", "t"));

    app.shutdown();
    EXPECT_EQ(db->GetSetting("auth_token").error().message(), "database is closed");
}

TEST_F(AppStoreTest, RunsWithoutDatabaseWhenItCannotBeOpened) {
    dir.write("config/velmora/velmora.db", "not a database");
    testing::LogCapture log;
    App app("http://127.0.0.1:1");
    app.buildServices();
    EXPECT_EQ(app.core().db(), nullptr);
    EXPECT_TRUE(log.contains("Warning: Failed to initialize database: failed to open database: file is not a database"));
    EXPECT_FALSE(log.contains("startup: database initialized successfully"));
    app.shutdown();
}

TEST_F(AppStoreTest, TheAppsOwnFoldersWinOverTheEnvironment) {
    // isolateUserFolders pointed the environment at dir/config; this app is told otherwise.
    App app{testing::appConfigUnder(dir.path() / "own")};
    app.buildServices();
    ASSERT_NE(app.core().db(), nullptr);
    EXPECT_EQ(app.core().db()->path(), dir.path() / "own" / "config" / "velmora" / "velmora.db");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config" / "velmora"));
    app.shutdown();
}

TEST(AppConfigTest, TheEnvironmentGivesTheUsersFolders) {
    testing::TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
    setenv("HOME", (dir.path() / "home").c_str(), 1);
    setenv("WINEPREFIX", (dir.path() / "wine").c_str(), 1);
    unsetenv("APPDATA");
    const AppConfig config = AppConfig::fromEnvironment("http://127.0.0.1:5");
    EXPECT_EQ(config.ragURL, "http://127.0.0.1:5");
    EXPECT_EQ(config.configHome, dir.path() / "cfg");
    EXPECT_EQ(config.dataFileCopies, dir.path() / "cfg" / "velmora" / "backups");
    EXPECT_EQ(config.phaseFolder, dir.path() / "home" / ".velmora");
    EXPECT_EQ(config.gameSearch.home, dir.path() / "home");
    EXPECT_EQ(config.gameSearch.winePrefix, dir.path() / "wine");

    setenv("APPDATA", (dir.path() / "appdata").c_str(), 1);
    EXPECT_EQ(AppConfig::fromEnvironment("").phaseFolder, dir.path() / "appdata" / "velmora");
}

}  // namespace
}  // namespace velmora
