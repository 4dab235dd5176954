// The game folder, its watcher and the account operations as the app wires
// them: detection at start-up, SetWoWPath, the on-change action, shutdown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "discovery/game_files.hpp"
#include "store/database.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Notifications only: a poll tick after the delay would report the same write again.
constexpr watcher::Delays kQuick{300ms, std::chrono::hours(1)};

// Gives each test an App whose game search is confined to a temporary home and whose watcher
// reacts quickly. SetUp neither detects a folder nor builds the services; a test calls
// initGameFolder, buildServices or startup itself, and the tests that skip the services run
// without a database. Tests rewrite data files through account() and then look at the dataUpdated
// signal and the collected events.
class AppGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::testing::isolateUserFolders(dir.path());
        // Set after isolateUserFolders so that this value of HOME is the one that stands.
        setenv("HOME", home.c_str(), 1);
        // The Wine drive exists but holds no game, so the search finds nothing until a test
        // creates the installation.
        fs::create_directories(home / ".wine/drive_c");
        app.core().setEventSink([this](const std::string& name, const std::string& args) {
            std::lock_guard lock(eventsMu);
            events.push_back(name + args);
        });
    }
    // Stops the watcher and other work before the members below app, which the event sink uses,
    // are destroyed.
    void TearDown() override { app.shutdown(); }

    // Writes one character, named after the account, with the given money. Passing another amount
    // for the same account is how tests change a watched file.
    void account(const fs::path& folder, const std::string& name, int64_t money = 100) {
        testing::writeDataFile(dir, folder, name, testing::luaDataFile({{name + "-R", name, 70, money}}));
    }
    // Returns a copy made under the lock, so a check can go through the list while the watcher
    // thread still adds to it.
    std::vector<std::string> seenEvents() {
        std::lock_guard lock(eventsMu);
        return events;
    }

    testing::TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path installation = home / ".wine/drive_c/Program Files (x86)/World of Warcraft/_anniversary_";
    // The function runs while app is being constructed and reads home, so home must stay declared
    // above app. The search gets this home and an empty list of further places, which keeps real
    // installations out of the results.
    App app{testing::changed(testing::appConfigUnder(dir.path()), [this](AppConfig& config) {
        config.gameSearch = {home, {}};
        config.watcherDelays = kQuick;
    })};
    std::mutex eventsMu;
    std::vector<std::string> events;
};

TEST_F(AppGameTest, StartUpDetectsTheFolderAndWatchesIt) {
    account(installation, "ACC");
    testing::LogCapture log;
    app.account().initGameFolder();
    EXPECT_EQ(app.account().GetWoWPath(), installation.string());
    EXPECT_TRUE(app.account().watching());
    EXPECT_TRUE(log.contains("startup: detecting WoW path...\nstartup: detected WoW path: \"" +
                             installation.string() + "\"\n"));
    EXPECT_TRUE(log.contains("Starting watcher for 1 SavedVariables file(s)"));
    // A page that asked before start-up found the folder is told to read again.
    EXPECT_TRUE(app.core().dataUpdated().waitFor(10s));
    EXPECT_THAT(seenEvents(), ::testing::ElementsAre("data-updated[]"));

    // The start-up signal has been taken by the wait above, so the next one can come only from
    // this write.
    account(installation, "ACC", 200);
    EXPECT_TRUE(app.core().dataUpdated().waitFor(10s));
    // Leaves time for a surplus event to arrive, since ElementsAre demands exactly two: one from
    // start-up and one from the write.
    std::this_thread::sleep_for(300ms);
    EXPECT_THAT(seenEvents(), ::testing::ElementsAre("data-updated[]", "data-updated[]"));

    app.account().stopWatcher();
    EXPECT_FALSE(app.account().watching());
    account(installation, "ACC", 300);
    // One second is well beyond the 300 ms delay, so a watcher still running would have reported
    // the write by now.
    EXPECT_FALSE(app.core().dataUpdated().waitFor(1s)) << "nothing after the watcher stopped";
}

TEST_F(AppGameTest, NoFolderFoundMeansNoWatcher) {
    testing::LogCapture log;
    app.account().initGameFolder();
    EXPECT_EQ(app.account().GetWoWPath(), "");
    EXPECT_FALSE(app.account().watching());
    EXPECT_TRUE(log.contains("startup: detected WoW path: \"\""));
    // With no folder the account list is an error and not an empty list, while IsAddonInstalled
    // simply answers false.
    auto accounts = app.account().GetDetectedAccounts();
    ASSERT_FALSE(accounts);
    EXPECT_EQ(accounts.error().message(), "WoW path not set");
    EXPECT_FALSE(app.account().IsAddonInstalled());
}

TEST_F(AppGameTest, FolderWithoutDataFilesStartsNoWatcher) {
    // An account folder without a data file is enough for the game folder to be recognised, but it
    // leaves the watcher nothing to watch. The path is therefore set although watching() stays
    // false.
    fs::create_directories(installation / "WTF/Account/EMPTY");
    testing::LogCapture log;
    app.account().initGameFolder();
    EXPECT_EQ(app.account().GetWoWPath(), installation.string());
    EXPECT_FALSE(app.account().watching());
    EXPECT_TRUE(log.contains("Cannot start watcher: none (found 0 files)"));
}

TEST_F(AppGameTest, SetWoWPathValidatesStoresAndRestartsTheWatcher) {
    app.buildServices();
    account(installation, "ACC");
    app.account().initGameFolder();
    ASSERT_TRUE(app.account().watching());

    // The path is checked before anything changes, so after the failure both the old folder and
    // its watcher are still in place.
    auto invalid = app.account().SetWoWPath((dir.path() / "nowhere").string());
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message(), "invalid WoW path: WTF folder not found");
    EXPECT_EQ(app.account().GetWoWPath(), installation.string());
    EXPECT_TRUE(app.account().watching());

    // This folder lies outside home, where the search does not look. DetectWoWPath can return it
    // later only because the choice was stored in the database.
    fs::path chosen = dir.path() / "chosen";
    account(chosen, "OTHER");
    ASSERT_TRUE(app.account().SetWoWPath(chosen.string()));
    EXPECT_EQ(app.account().GetWoWPath(), chosen.string());
    EXPECT_EQ(app.core().db()->GetSetting("wow_path").value(), chosen.string());
    EXPECT_EQ(app.account().DetectWoWPath(), chosen.string()) << "the stored choice wins";
    EXPECT_THAT(app.account().GetDetectedAccounts().value(), ::testing::ElementsAre("OTHER"));

    account(chosen, "OTHER", 5);
    EXPECT_TRUE(app.core().dataUpdated().waitFor(10s));
}

TEST_F(AppGameTest, ConcurrentRestartsLeaveOneWatcher) {
    account(installation, "ACC");
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        // Every call replaces the watcher, so six at once would leave several behind if stopping
        // and starting were not done as one step.
        threads.emplace_back([&] { ASSERT_TRUE(app.account().SetWoWPath(installation.string())); });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(app.account().watching());
    account(installation, "ACC", 7);
    EXPECT_TRUE(app.core().dataUpdated().waitFor(10s));
    // A leftover watcher would report the same write after its own 300 ms delay, so the count is
    // taken once that time has passed. Without initGameFolder there is no start-up event, which is
    // why exactly one is expected.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(seenEvents().size(), 1u);
}

TEST_F(AppGameTest, DeveloperModeQueuesOneSignalAndSendsEveryEvent) {
    account(installation, "ACC");
    app.startup(true);
    ASSERT_TRUE(app.account().watching());
    // The writes are 600 ms apart, twice the watcher's delay. Closer together they could merge
    // into a single event and the count below would fall short.
    for (int i = 0; i < 3; ++i) {
        account(installation, "ACC", 10 + i);
        std::this_thread::sleep_for(600ms);  // past the delay: a change each time
    }
    // The documented event stream takes one waiting signal; the page's stream
    // gets every event (start-up's, then one per change).
    EXPECT_TRUE(app.core().dataUpdated().waitFor(10s));
    // The wait above took the single signal kept for all the changes, so nothing is left even
    // though several events went to the page.
    EXPECT_FALSE(app.core().dataUpdated().tryTake()) << "at most one signal waits";
    EXPECT_THAT(seenEvents(), ::testing::Each(::testing::Eq("data-updated[]")));
    // One event from start-up and one for each of the three writes make four.
    EXPECT_EQ(seenEvents().size(), 4u);
}

TEST_F(AppGameTest, AccountOperationsUseTheFolderAndDatabase) {
    app.buildServices();
    // The amounts are chosen so that the total shows both files were read: 123456 + 10 = 123466.
    account(installation, "ACC", 123456);
    account(installation, "BCC", 10);
    app.account().initGameFolder();
    auto data = app.account().GetAccountData();
    ASSERT_TRUE(data) << data.error().message();
    EXPECT_EQ(data->TotalGold, 123466);
    // The cached copy is written after the answer; reading it waits for that.
    auto stored = app.account().loadFromCache();
    ASSERT_TRUE(stored) << stored.error().message();
    EXPECT_EQ(stored->TotalGold, 123466);

    ASSERT_TRUE(app.account().SetMainCharacter("BCC-R"));
    EXPECT_EQ(app.account().GetMainCharacter(), "BCC-R");
    // The filter returns a reduced view and leaves data as it was; the stored total is still the
    // full one when it is read again below.
    auto view = app.account().filterToMainCharacter(*data);
    EXPECT_THAT(view.Characters, ::testing::SizeIs(1));
    EXPECT_TRUE(view.Characters.contains("BCC-R"));

    // With the account folder gone the next read must fail, so the same total can come only from
    // the stored copy. The log line keeps the reason, which the successful answer does not show.
    fs::remove_all(installation / "WTF/Account");
    testing::LogCapture log;
    auto cached = app.account().GetAccountData();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->TotalGold, 123466);
    EXPECT_TRUE(log.contains("Using cached data due to: failed to read WTF/Account: "));
}

TEST_F(AppGameTest, WithoutDatabaseTheMainCharacterCannotBeSet) {
    // No test step has called buildServices, so there is no database. Reading the main character
    // then gives empty text, while setting it or loading the cached copy is an error.
    EXPECT_EQ(app.account().GetMainCharacter(), "");
    auto set = app.account().SetMainCharacter("X");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message(), "database not initialized");
    auto cached = app.account().loadFromCache();
    ASSERT_FALSE(cached);
    EXPECT_EQ(cached.error().message(), "database not initialized");
}

TEST_F(AppGameTest, BoundOperationsAnswerJson) {
    // callJson takes the arguments as a JSON array and returns the result as JSON text, so "[]"
    // means no arguments and a returned string carries its own quotes.
    Bindings bindings(app);
    EXPECT_EQ(bindings.callJson("DetectAllWoWInstallations", "[]").value(), "[]");
    EXPECT_EQ(bindings.callJson("GetDetectedAccounts", "[]").error().message(), "WoW path not set");
    EXPECT_EQ(bindings.callJson("GetAccountData", "[]").error().message(), "WoW path not set");
    EXPECT_EQ(bindings.callJson("SetWoWPath", R"(["/nowhere"])").error().message(),
              "invalid WoW path: WTF folder not found");

    account(installation, "ACC", 42);
    auto installations = nlohmann::json::parse(bindings.callJson("DetectAllWoWInstallations", "[]").value());
    // The path goes through dump so that it is quoted and escaped as JSON. hasAddon is true for
    // this folder while IsAddonInstalled answers false further down, so one answer cannot stand in
    // for the other.
    EXPECT_EQ(installations, nlohmann::json::parse(R"([{"path": )" + nlohmann::json(installation.string()).dump() +
                                                   R"(, "hasAddon": true, "characterCount": 1, "accountCount": 1}])"));
    auto detected = nlohmann::json::parse(bindings.callJson("DetectWoWPath", "[]").value());
    // detected is already a JSON string; placing it in an array turns the result of one operation
    // into the argument list of the next.
    ASSERT_TRUE(bindings.callJson("SetWoWPath", nlohmann::json::array({detected}).dump()));
    EXPECT_EQ(bindings.callJson("GetWoWPath", "[]").value(), detected.dump());
    EXPECT_EQ(bindings.callJson("GetDetectedAccounts", "[]").value(), R"(["ACC"])");
    EXPECT_EQ(bindings.callJson("IsAddonInstalled", "[]").value(), "false");
    auto account = nlohmann::json::parse(bindings.callJson("GetAccountData", "[]").value());
    // The amount leaves as the raw figure from the file, 42, and is not converted into whole gold
    // pieces.
    EXPECT_EQ(account["totalGold"], 42);
    EXPECT_EQ(account["characters"]["ACC-R"]["name"], "ACC");
    EXPECT_EQ(bindings.callJson("GetMainCharacter", "[]").value(), R"("")");
    // Everything read above worked without a database, but a lasting choice needs one, and
    // buildServices was not called here.
    EXPECT_EQ(bindings.callJson("SetMainCharacter", R"(["ACC-R"])").error().message(), "database not initialized");
}

}  // namespace
}  // namespace velmora
