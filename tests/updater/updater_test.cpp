#include "updater/updater.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "minisign_tool.hpp"
#include "release_server.hpp"
#include "support/temp_dir.hpp"
#include "updater/install_kind.hpp"

namespace velmora::updater {
namespace {

using velmora::testing::readFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LogCapture;
using testing::MinisignKeys;
using testing::ReleaseServer;
using testing::TempDir;

const std::string oldProgram = "#!/bin/sh\necho old\n";

// A runnable script padded to `size` bytes; the shell stops reading at "exit".
std::string newProgram(size_t size) {
    std::string program = "#!/bin/sh\necho new\nexit 0\n";
    program.resize(std::max(size, program.size()), '#');
    return program;
}

std::string runAndCapture(const fs::path& program) {
    std::string output;
    if (FILE* pipe = ::popen(program.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

std::vector<UpdateProgress> drain(ProgressQueue& queue) {
    std::vector<UpdateProgress> records;
    while (auto record = queue.pop()) records.push_back(*record);
    return records;
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys.ok()) << "the minisign tool is needed (scripts/install-deps.sh)";
        target = dir.write("app/velmora", oldProgram);
        fs::permissions(target, fs::perms(0755));
        publish("1.1.6", newProgram(1'000'000));
    }

    // Serves `version` with `program` as the linux-amd64 asset, signed.
    void publish(const std::string& version, const std::string& program) {
        server.manifest = fmt::format(
            R"({{"version": "{}", "releaseNotes": "Better things", "publishedAt": "2025-06-01T10:00:00Z",
                 "assets": {{"linux-amd64": "{}", "windows-amd64": "https://example.invalid/velmora.exe"}}}})",
            version, server.url("/dl/velmora"));
        server.payload = program;
        server.signature = keys.sign(program, false, signedReleaseComment(version, "linux-amd64"));
    }

    UpdaterOptions options() const {
        UpdaterOptions o;
        o.currentVersion = "1.1.5";
        o.manifestURL = server.url("/updates/manifest.json");
        o.publicKey = keys.publicKeyFile();
        o.executable = target;
        o.timeout = 30s;
        o.assetKey = "linux-amd64";
        return o;
    }

    std::vector<UpdateProgress> checkAndUpdate(Updater& updater) {
        auto info = updater.CheckForUpdate();
        EXPECT_TRUE(info && info->Available);
        auto queue = updater.PerformUpdate({});
        EXPECT_TRUE(queue) << (queue ? "" : queue.error().message());
        return queue ? drain(**queue) : std::vector<UpdateProgress>{};
    }

    void expectUntouched() {
        EXPECT_EQ(readFile(target), oldProgram);
        EXPECT_EQ(runAndCapture(target), "old\n");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target.parent_path())) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"velmora"});
    }

    TempDir dir;
    MinisignKeys keys{dir.path() / "keys"};
    ReleaseServer server;
    fs::path target;
};

TEST_F(UpdaterTest, CheckReportsOnlyANewerVersion) {
    struct Case {
        std::string version;
        bool available;
    };
    for (const Case& c : {Case{"1.1.5", false}, Case{"v1.1.6", true}}) {
        publish(c.version, newProgram(100));
        Updater updater(options());
        LogCapture log;
        auto info = updater.CheckForUpdate();
        ASSERT_TRUE(info) << info.error().message();
        EXPECT_EQ(info->Available, c.available);
        EXPECT_EQ(info->CurrentVersion, "1.1.5");
        EXPECT_EQ(info->LatestVersion, c.version);
        EXPECT_EQ(info->ReleaseNotes, "Better things");
        EXPECT_EQ(info->PublishedAt, "2025-06-01T10:00:00Z");
        EXPECT_EQ(info->DownloadURL, server.url("/dl/velmora"));
        EXPECT_TRUE(log.contains(fmt::format("[Updater] Checking for updates at {} (current: v1.1.5)\n",
                                             server.url("/updates/manifest.json"))));
        if (c.available) {
            EXPECT_TRUE(log.contains("[Updater] Update available: v1.1.5 -> v1.1.6\n")) << log.text();
            ASSERT_TRUE(updater.GetLatestInfo());
            EXPECT_EQ(updater.GetLatestInfo()->LatestVersion, "v1.1.6");
        } else {
            EXPECT_TRUE(log.contains("[Updater] Already on latest version\n"));
            EXPECT_FALSE(updater.GetLatestInfo());
            auto refused = updater.PerformUpdate({});
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().message(), "no update available");
        }
    }
}

TEST_F(UpdaterTest, CheckFailuresAreWrappedOnce) {
    struct Case {
        std::string manifestURL;
        int status;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {server.url("/updates/manifest.json"), 500, "{}", "failed to fetch manifest: manifest returned status 500"},
        {server.url("/updates/manifest.json"), 200, "<html>",
         "failed to fetch manifest: failed to parse manifest: invalid JSON"},
        {server.url("/updates/manifest.json"), 200, R"({"version": 1.2})",
         "failed to fetch manifest: failed to parse manifest: \"version\" is not a string"},
        {"ftp://example.invalid/updates/manifest.json", 200, "{}",
         "failed to fetch manifest: failed to create request: unsupported URL "
         "\"ftp://example.invalid/updates/manifest.json\": updates are fetched over https only"},
        // Plain HTTP only from this machine: on the way, anyone could swap the manifest.
        {"http://updates.example.invalid/manifest.json", 200, "{}",
         "failed to fetch manifest: failed to create request: unsupported URL "
         "\"http://updates.example.invalid/manifest.json\": updates are fetched over https only"},
        {"http://127.0.0.1.example.invalid/manifest.json", 200, "{}",
         "failed to fetch manifest: failed to create request: unsupported URL "
         "\"http://127.0.0.1.example.invalid/manifest.json\": updates are fetched over https only"},
        {"http://127.0.0.1:1/updates/manifest.json", 200, "{}",
         "failed to fetch manifest: failed to fetch manifest: Couldn't connect to server"},
    };
    for (const auto& c : cases) {
        server.manifestStatus = c.status;
        server.manifest = c.body;
        auto o = options();
        o.manifestURL = c.manifestURL;
        Updater updater(o);
        auto info = updater.CheckForUpdate();
        ASSERT_FALSE(info) << c.message;
        EXPECT_EQ(info.error().message(), c.message);
        EXPECT_FALSE(updater.GetLatestInfo());
    }
}

TEST_F(UpdaterTest, ANewerVersionWithoutAnAssetForThisPlatformCannotBeInstalled) {
    server.manifest = R"({"version": "1.2.0", "assets": {"windows-amd64": "https://example.invalid/v.exe"}})";
    Updater updater(options());
    EXPECT_EQ(updater.PerformUpdate({}).error().message(), "no update available");
    auto info = updater.CheckForUpdate();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->Available);
    EXPECT_EQ(info->DownloadURL, "");
    auto refused = updater.PerformUpdate({});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "no download URL for platform linux-amd64");
}

TEST_F(UpdaterTest, AGoodUpdateReplacesTheExecutableAndReportsEachStep) {
    Updater updater(options());
    LogCapture log;
    auto records = checkAndUpdate(updater);
    ASSERT_GE(records.size(), 5u);

    EXPECT_EQ(records[0], (UpdateProgress{"downloading", 0, "Downloading v1.1.6...", ""}));
    EXPECT_EQ(records[1], (UpdateProgress{"downloading", 30, "Downloading update...", ""}));
    EXPECT_EQ(records[2], (UpdateProgress{"installing", 80, "Installing update...", ""}));
    EXPECT_EQ(records.back(), (UpdateProgress{"done", 100, "Updated to v1.1.6! Restart to apply.", ""}));

    // The body's percentages follow "installing", ten points apart at least.
    std::vector<UpdateProgress> download(records.begin() + 3, records.end() - 1);
    ASSERT_GE(download.size(), 1u);
    ASSERT_LE(download.size(), 7u);
    double previous = 30;
    for (const auto& r : download) {
        EXPECT_EQ(r.Stage, "downloading");
        EXPECT_GE(r.Percent, previous + 10);
        EXPECT_EQ(r.Message, fmt::format("Downloading... {:.0f}%", r.Percent));
        previous = r.Percent;
    }
    // The last report comes within ten points of the end (exactly 100 only when
    // the pieces happen to line up).
    EXPECT_GE(download.back().Percent, 90);
    EXPECT_LE(download.back().Percent, 100);

    EXPECT_TRUE(updater.IsUpdateReady());
    EXPECT_TRUE(updater.NeedsRestart());
    EXPECT_EQ(readFile(target), server.payload);
    EXPECT_EQ(runAndCapture(target), "new\n");
    EXPECT_TRUE(log.contains("[Updater] Update installed successfully to v1.1.6\n"));
}

TEST_F(UpdaterTest, ADownloadWithoutLengthReportsOnlyTheFixedSteps) {
    server.chunked = true;
    publish("1.1.6", newProgram(300'000));
    Updater updater(options());
    auto records = checkAndUpdate(updater);
    std::vector<double> percents;
    for (const auto& r : records) percents.push_back(r.Percent);
    EXPECT_EQ(percents, (std::vector<double>{0, 30, 80, 100}));
    EXPECT_EQ(records.back().Stage, "done");
    EXPECT_EQ(runAndCapture(target), "new\n");
}

TEST_F(UpdaterTest, ADownloadErrorStopsBeforeAnythingChanges) {
    server.payloadStatus = 404;
    Updater updater(options());
    auto records = checkAndUpdate(updater);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Stage, "downloading");
    EXPECT_EQ(records[1], (UpdateProgress{"error", 0, "Download failed with status 404", "HTTP 404"}));
    EXPECT_FALSE(updater.IsUpdateReady());
    expectUntouched();
}

TEST_F(UpdaterTest, AMissingOrWrongSignatureIsAnInstallationFailure) {
    MinisignKeys stranger(dir.path() / "stranger");
    ASSERT_TRUE(stranger.ok());
    const std::string program = newProgram(200'000);
    std::string tampered = program;
    tampered[100'000] = '!';

    struct Case {
        std::string name;
        std::function<void(UpdaterOptions&)> setUp;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no signature", [&](UpdaterOptions&) { server.signatureStatus = 404; }, "signature returned status 404"},
        {"signed by another key",
         [&](UpdaterOptions&) { server.signature = stranger.sign(program, false, "velmora 1.1.6 linux-amd64"); },
         "signature check failed: signature was made with a different key"},
        // Each a genuine signature of ours, replayed where it does not belong.
        {"an older release's signature",
         [&](UpdaterOptions&) { server.signature = keys.sign(program, false, "velmora 1.1.4 linux-amd64"); },
         "signature check failed: the signature is for \"velmora 1.1.4 linux-amd64\", not for \"velmora 1.1.6 linux-amd64\""},
        {"another system's build",
         [&](UpdaterOptions&) { server.signature = keys.sign(program, false, "velmora 1.1.6 windows-amd64"); },
         "signature check failed: the signature is for \"velmora 1.1.6 windows-amd64\", not for \"velmora 1.1.6 linux-amd64\""},
        {"a signature without a release comment",
         [&](UpdaterOptions&) { server.signature = keys.sign(program); },
         "signature check failed: the signature is for \"velmora test release\", not for \"velmora 1.1.6 linux-amd64\""},
        {"changed after signing", [&](UpdaterOptions&) { server.payload = tampered; },
         "signature check failed: signature verification failed"},
        {"signature is garbage", [&](UpdaterOptions&) { server.signature = "<html>oops</html>"; },
         "signature check failed: invalid signature file"},
        {"no key built in", [&](UpdaterOptions& o) { o.publicKey = ""; }, "no update signing key configured"},
        {"key is garbage", [&](UpdaterOptions& o) { o.publicKey = "RWQ="; },
         "invalid public key: not a minisign public key"},
        {"executable unknown", [&](UpdaterOptions& o) { o.executable.clear(); },
         "the path of the running executable is unknown"},
    };
    for (const auto& c : cases) {
        publish("1.1.6", program);
        server.signatureStatus = 200;
        auto o = options();
        c.setUp(o);
        Updater updater(o);
        auto records = checkAndUpdate(updater);
        ASSERT_FALSE(records.empty()) << c.name;
        EXPECT_EQ(records.back(), (UpdateProgress{"error", 80, "Failed to install update", c.error})) << c.name;
        EXPECT_FALSE(updater.IsUpdateReady()) << c.name;
        expectUntouched();
    }
}

TEST_F(UpdaterTest, ASecondUpdateIsRefusedWhileOneRuns) {
    server.stallPayload = true;
    Updater updater(options());
    ASSERT_TRUE(updater.CheckForUpdate());
    auto first = updater.PerformUpdate({});
    ASSERT_TRUE(first);
    auto second = updater.PerformUpdate({});
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(), "an update is already in progress");

    server.release();
    EXPECT_EQ(drain(**first).back().Stage, "done");
    // Once the worker has finished, another update may run.
    auto third = updater.PerformUpdate({});
    ASSERT_TRUE(third) << third.error().message();
    EXPECT_EQ(drain(**third).back().Stage, "done");
    EXPECT_EQ(server.downloads.load(), 2);
}

TEST_F(UpdaterTest, ASlowDownloadFailsAsAnInstallationFailure) {
    server.stallPayload = true;
    auto o = options();
    o.timeout = 1s;
    Updater updater(o);
    auto records = checkAndUpdate(updater);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().Stage, "error");
    EXPECT_EQ(records.back().Percent, 80);
    EXPECT_EQ(records.back().Message, "Failed to install update");
    EXPECT_TRUE(records.back().Error.starts_with("Timeout was reached")) << records.back().Error;
    expectUntouched();
}

TEST_F(UpdaterTest, CancellingTheContextStopsTheDownload) {
    server.stallPayload = true;
    Updater updater(options());
    ASSERT_TRUE(updater.CheckForUpdate());
    std::stop_source context;
    auto queue = updater.PerformUpdate(context.get_token());
    ASSERT_TRUE(queue);
    std::this_thread::sleep_for(100ms);  // let the download begin; the test holds either way
    context.request_stop();
    auto records = drain(**queue);
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().Stage, "done");
    expectUntouched();
}

TEST_F(UpdaterTest, AutomaticDownloadInstallsInTheBackground) {
    Updater updater(options());
    updater.SetAutoDownload(true);
    LogCapture log;
    ASSERT_TRUE(updater.CheckForUpdate());
    for (int i = 0; i < 600 && !log.contains("ready to restart"); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(log.contains("[Updater] Starting background download of v1.1.6\n")) << log.text();
    EXPECT_TRUE(log.contains("[Updater] Background download complete, ready to restart\n")) << log.text();
    EXPECT_TRUE(updater.IsUpdateReady());
    EXPECT_EQ(runAndCapture(target), "new\n");
}

TEST_F(UpdaterTest, AutomaticDownloadLogsItsError) {
    server.signatureStatus = 404;
    Updater updater(options());
    updater.SetAutoDownload(true);
    LogCapture log;
    ASSERT_TRUE(updater.CheckForUpdate());
    for (int i = 0; i < 600 && !log.contains("Background download error"); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(log.contains("[Updater] Background download error: signature returned status 404\n")) << log.text();
    EXPECT_FALSE(updater.IsUpdateReady());
    expectUntouched();
}

TEST_F(UpdaterTest, ReleasePageIsTheManifestFolder) {
    EXPECT_EQ(Updater(options()).GetReleasePageURL(), server.url("/updates"));
    auto o = options();
    o.manifestURL = "https://velmora.app/latest.json";
    EXPECT_EQ(Updater(o).GetReleasePageURL(), "https://velmora.app/latest.json");
}

TEST_F(UpdaterTest, APackagedCopyIsOfferedButNeverReplaced) {
    auto o = options();
    o.executable = "/usr/bin/velmora";
    Updater updater(o);
    updater.SetAutoDownload(true);
    LogCapture log;
    auto info = updater.CheckForUpdate();
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_TRUE(info->Available);
    EXPECT_TRUE(info->InstalledByPackageManager);
    EXPECT_NE(toJson(*info).find(R"("installedByPackageManager":true)"), std::string::npos) << toJson(*info);
    auto refused = updater.PerformUpdate({});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Velmora was installed by the system's package manager; update it there");
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(log.contains("Starting background download")) << log.text();
    EXPECT_FALSE(Updater(options()).installedByPackageManager());
}

TEST(InstalledByPackageManager, PackagedPlacesAndUnwritableFiles) {
    TempDir dir;
    const fs::path own = dir.path() / "velmora";
    std::ofstream(own) << "program";
    struct Case {
        fs::path executable;
        bool packaged;
    };
    for (const Case& c : {Case{"/usr/bin/velmora", true}, Case{"/usr/lib/velmora/velmora", true},
                          Case{"/usr/bin/../bin/velmora", true}, Case{own, false},
                          Case{dir.path() / "missing-folder" / "velmora", true}}) {
        EXPECT_EQ(installedByPackageManager(c.executable), c.packaged) << c.executable;
    }
}

TEST(PlatformAssetKey, NamesThisBuild) { EXPECT_EQ(platformAssetKey(), "linux-amd64"); }

}  // namespace
}  // namespace velmora::updater
