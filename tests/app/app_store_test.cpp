// Start-up opens the database in the user's configuration folder, or runs on
// without one; shutdown closes it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app.hpp"
#include "store/database.hpp"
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
    EXPECT_EQ(app.db(), nullptr);
    app.initDatabase();
    auto db = app.db();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->path(), dir.path() / "config" / "velmora" / "velmora.db");
    EXPECT_TRUE(log.contains("startup: initializing database...\n"
                             "startup: database initialized successfully\n"));
    ASSERT_TRUE(db->SetSetting("auth_token", "t"));

    app.closeDatabase();
    EXPECT_EQ(db->GetSetting("auth_token").error().message(), "database is closed");
}

TEST_F(AppStoreTest, RunsWithoutDatabaseWhenItCannotBeOpened) {
    dir.write("config/velmora/velmora.db", "not a database");
    testing::LogCapture log;
    App app("http://127.0.0.1:1");
    app.initDatabase();
    EXPECT_EQ(app.db(), nullptr);
    EXPECT_TRUE(log.contains("Warning: Failed to initialize database: failed to open database: file is not a database"));
    EXPECT_FALSE(log.contains("startup: database initialized successfully"));
    app.closeDatabase();
}

}  // namespace
}  // namespace velmora
