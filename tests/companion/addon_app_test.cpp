// The add-on as a player meets it through the program: installed from the
// set-up into the chosen game folder, and a simulated game session's saved
// file read back by the program's own reader and loading pipeline.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "companion/bundled_addon.hpp"
#include "model/account_json_value.hpp"
#include "support/app_config.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AddonAppTest : public ::testing::Test {
protected:
    void SetUp() override { velmora::testing::isolateUserFolders(dir.path()); }
    void TearDown() override { app.shutdown(); }

    velmora::testing::TempDir dir;
    fs::path game = dir.path() / "_anniversary_";
    App app{velmora::testing::appConfigUnder(dir.path())};
};

TEST_F(AddonAppTest, InstallFromTheChosenFolderThenItCountsAsInstalled) {
    EXPECT_EQ(app.account().InstallAddon().error().message(), "no game folder chosen: choose your WoW folder first");
    fs::create_directories(game / "WTF");
    ASSERT_TRUE(app.account().SetWoWPath(game.string()));
    EXPECT_FALSE(app.account().IsAddonInstalled());
    EXPECT_FALSE(app.account().GetAddonStatus().Installed);

    velmora::testing::LogCapture log;
    auto installed = app.account().InstallAddon();
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(*installed, companion::bundledVersion());
    EXPECT_TRUE(app.account().IsAddonInstalled());
    auto status = app.account().GetAddonStatus();
    EXPECT_TRUE(status.Installed);
    EXPECT_EQ(status.InstalledVersion, companion::bundledVersion());
    EXPECT_FALSE(status.UpdateAvailable);
    EXPECT_TRUE(log.contains("[Addon] Installed VelmoraCompanion " + *installed));
    for (const auto& file : addonFiles()) {
        EXPECT_EQ(velmora::testing::readFile(game / "Interface/AddOns/VelmoraCompanion" /
                                             std::string(file.path.substr(1))),
                  file.data);
    }
}

// The golden model was read from the simulated session's file once and
// checked by hand against the session's fixture; a difference means the
// add-on records something else, or the program reads it differently.
TEST_F(AddonAppTest, ASimulatedSessionLoadsIntoTheWholeAccountModel) {
    const fs::path dataFile = game / "WTF/Account/PLAYER/SavedVariables/VelmoraCompanion.lua";
    fs::create_directories(dataFile.parent_path());
    auto session = velmora::testing::runProcess(
        {VELMORA_LUA, VELMORA_ADDON_DIR "/tests/simulate_session.lua", dataFile.string()}, {}, 60s);
    ASSERT_EQ(session.exitCode, 0) << session.out << session.err;

    ASSERT_TRUE(app.account().SetWoWPath(game.string()));
    auto account = app.account().GetAccountData();
    ASSERT_TRUE(account) << account.error().message();
    const auto actual = model::toJsonValue(*account);

    std::ifstream goldenFile(VELMORA_SESSION_GOLDEN);
    const auto golden = nlohmann::json::parse(goldenFile, nullptr, false);
    ASSERT_FALSE(golden.is_discarded()) << "cannot read " << VELMORA_SESSION_GOLDEN;
    if (actual != golden) {
        std::ofstream(dir.path().parent_path() / "session_account.actual.json") << actual.dump(2) << "\n";
        FAIL() << "the account differs from the golden model:\n" << nlohmann::json::diff(golden, actual).dump(2);
    }
}

}  // namespace
}  // namespace velmora
