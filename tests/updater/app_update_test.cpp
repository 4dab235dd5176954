/*
 * Drives a real App against a loopback release server, from the version check through download and
 * install to restart. SetUp installs an old shell script as the program and collects the events
 * the app emits, while publish() puts a manifest, payload and matching signature on the server.
 * Tests call buildServices() to create the updater, then go through app.update() and compare the
 * emitted events, the log and the file on disk. Events pass through a list guarded by a mutex, so
 * a test can poll it while an update is still running.
 */
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "minisign_tool.hpp"
#include "release_server.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"
#include "updater/minisign.hpp"
#include "updater/updater.hpp"

namespace velmora {
namespace {

using velmora::testing::readFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::LogCapture;
using testing::MinisignKeys;
using testing::ReleaseServer;
using testing::TempDir;

// One emitted event. The tests index args as a JSON array whose first element is the record sent
// to the front end.
struct Event {
    std::string name;
    json args;
};

class AppUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys.ok());
        target = dir.write("app/velmora", "#!/bin/sh\necho old\n");
        fs::permissions(target, fs::perms(0755));
        // The sink hands over its arguments as JSON text. Parsing it here lets the tests compare
        // fields without depending on key order or spacing.
        app.core().setEventSink([this](const std::string& name, const std::string& argsJson) {
            std::lock_guard lock(mutex);
            events.push_back({name, json::parse(argsJson)});
        });
    }

    // Keeps the three served pieces consistent: the asset key matches the one configured in
    // withTestUpdates(), and the signature covers exactly the payload, with a trusted comment
    // naming the same version and asset.
    void publish(const std::string& version, const std::string& program) {
        server.manifest = json{{"version", version},
                               {"assets", {{"linux-amd64", server.url("/dl/velmora")}}}}.dump();
        server.payload = program;
        server.signature = keys.sign(program, false, updater::signedReleaseComment(version, "linux-amd64"));
    }

    // The updater start-up builds: the test's release server, key and program.
    AppConfig withTestUpdates() {
        auto config = testing::appConfigUnder(dir.path());
        config.updates.currentVersion = "1.1.5";
        config.updates.manifestURL = server.url("/updates/manifest.json");
        config.updates.publicKey = keys.publicKeyFile();
        config.updates.executable = dir.path() / "app/velmora";
        config.updates.assetKey = "linux-amd64";
        return config;
    }

    // Swaps in an empty list under the lock, so each event is returned once and a later call sees
    // just what arrived since.
    std::vector<Event> takeEvents() {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }

    // Declaration order matters here: keys needs dir, and the initializer of app calls
    // withTestUpdates(), which reads dir, keys and server. Those three must therefore stay above
    // app.
    TempDir dir;
    MinisignKeys keys{dir.path() / "keys"};
    ReleaseServer server;
    fs::path target;
    App app{withTestUpdates()};
    std::mutex mutex;
    std::vector<Event> events;
};

// No buildServices() here: the version is still answered from the configuration, while the
// operations that need an updater report an error and emit nothing.
TEST_F(AppUpdateTest, OperationsBeforeStartUpCreatedTheUpdater) {
    EXPECT_EQ(app.update().GetAppVersion(), "1.1.5");
    EXPECT_EQ(app.update().CheckForUpdate().error().message(), "updater not initialized");
    EXPECT_EQ(app.update().PerformUpdate().error().message(), "updater not initialized");
    EXPECT_EQ(app.update().GetReleasePageURL(), "");
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(AppUpdateTest, ANewerVersionIsAnnouncedOnce) {
    app.buildServices();
    EXPECT_EQ(app.update().GetReleasePageURL(), server.url("/updates"));

    publish("1.1.5", "same");
    auto same = app.update().CheckForUpdate();
    ASSERT_TRUE(same) << same.error().message();
    EXPECT_FALSE(same->Available);
    EXPECT_TRUE(takeEvents().empty());

    // The leading "v" must not upset the comparison with "1.1.5". The record keeps it as
    // published, and the log line shows exactly one "v" before either version.
    publish("v1.1.6", "#!/bin/sh\necho new\n");
    LogCapture log;
    auto newer = app.update().CheckForUpdate();
    ASSERT_TRUE(newer);
    EXPECT_TRUE(newer->Available);
    auto announced = takeEvents();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].name, "update-available");
    ASSERT_EQ(announced[0].args.size(), 1u);
    EXPECT_EQ(announced[0].args[0]["latestVersion"], "v1.1.6");
    EXPECT_EQ(announced[0].args[0]["available"], true);
    EXPECT_EQ(announced[0].args[0]["downloadURL"], server.url("/dl/velmora"));
    EXPECT_TRUE(log.contains("[Updater] Update available: v1.1.5 -> v1.1.6\n"));
}

TEST_F(AppUpdateTest, PerformUpdateForwardsEveryRecordInOrder) {
    app.buildServices();
    publish("1.1.6", "#!/bin/sh\necho new\n");
    ASSERT_TRUE(app.update().CheckForUpdate());
    // Discards the update-available event, so that the list below holds progress records alone.
    takeEvents();
    auto started = app.update().PerformUpdate();
    ASSERT_TRUE(started) << started.error().message();

    std::vector<Event> progress;
    // Polls for up to 600 × 50 ms = 30 s and stops at the first last-seen stage that is neither
    // downloading nor installing, so an error ends the wait as well as "done".
    for (int i = 0; i < 600; ++i) {
        auto more = takeEvents();
        progress.insert(progress.end(), more.begin(), more.end());
        if (!progress.empty() && progress.back().args[0]["stage"] != "downloading" &&
            progress.back().args[0]["stage"] != "installing")
            break;
        std::this_thread::sleep_for(50ms);
    }
    std::vector<std::string> stages;
    for (const auto& e : progress) {
        EXPECT_EQ(e.name, "update-progress");
        stages.push_back(e.args[0]["stage"]);
    }
    // A downloading record is expected even after installing, which is why the loop above cannot
    // take installing as a sign that the downloads are over.
    EXPECT_EQ(stages, (std::vector<std::string>{"downloading", "downloading", "installing", "downloading", "done"}));
    EXPECT_EQ(progress.back().args[0]["message"], "Updated to v1.1.6! Restart to apply.");
    EXPECT_FALSE(progress.back().args[0].contains("error"));
    EXPECT_EQ(readFile(target), "#!/bin/sh\necho new\n");
}

TEST_F(AppUpdateTest, RestartStartsTheExecutableWithTheSameArgumentsAndQuits) {
    // Stands in for the installed program: records the arguments it got.
    auto marker = dir.path() / "restarted";
    // The script writes to a temporary name and renames it, so the marker appears with its full
    // content and the wait below cannot read half a file.
    dir.write("app/velmora", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.string() + ".tmp'\nmv '" +
                                 marker.string() + ".tmp' '" + marker.string() + "'\n");
    app.buildServices();
    LogCapture log;
    app.update().RestartApp();
    EXPECT_TRUE(app.window().quitting().load());
    EXPECT_TRUE(log.contains("[Updater] Restarting application...\n"));
    for (int i = 0; i < 600 && !fs::exists(marker); ++i) std::this_thread::sleep_for(50ms);

    auto argv = ::testing::internal::GetArgvs();
    std::string expected;
    // Skips argv[0], the program itself. A run with "--a b" as arguments gives "--a\nb\n".
    for (size_t i = 1; i < argv.size(); ++i) expected += argv[i] + "\n";
    if (argv.size() == 1) expected = "\n";  // printf with no arguments prints one empty line
    EXPECT_EQ(readFile(marker), expected);
}

TEST(DefaultUpdater, UsesThisBuildsReleaseSettings) {
    auto options = defaultUpdaterOptions();
    EXPECT_EQ(options.currentVersion, "1.1.5");
    // Compares just the end of the address, leaving the host open.
    EXPECT_TRUE(options.manifestURL.ends_with("/updates/manifest.json")) << options.manifestURL;
    EXPECT_EQ(options.timeout, std::chrono::seconds(30));
    EXPECT_EQ(options.assetKey, "linux-amd64");
    // Compares the identity of the files, not their names, since /proc/self/exe is a symbolic
    // link.
    EXPECT_TRUE(fs::equivalent(options.executable, "/proc/self/exe"));
    auto key = updater::parseMinisignPublicKey(options.publicKey);
    EXPECT_TRUE(key) << "the build must carry a release key: " << (key ? "" : key.error().message());
}

}  // namespace
}  // namespace velmora
