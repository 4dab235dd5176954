#pragma once
// The self-updater: checks the release manifest, downloads the executable for
// this platform, verifies its minisign signature and puts it in place of the
// running one. One per process; every operation is safe from any thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "core/result.hpp"
#include "updater/manifest.hpp"
#include "updater/progress.hpp"
#include "core/task_group.hpp"

namespace velmora::updater {

struct UpdaterOptions {
    std::string currentVersion;
    std::string manifestURL;
    // minisign public key (the base64 line or the whole .pub file). Without it
    // nothing is ever installed.
    std::string publicKey;
    // The file that an update replaces.
    std::filesystem::path executable;
    // Limit for each whole exchange, body included.
    std::chrono::milliseconds timeout{30'000};
    // "os-arch" key of this build in the manifest's assets.
    std::string assetKey;
};

// "os-arch" of the running build, e.g. "linux-amd64".
std::string platformAssetKey();

// The trusted comment a release's signature must carry: "velmora <version>
// <os-arch>", so a signature cannot be replayed for another version or system.
std::string signedReleaseComment(std::string_view version, std::string_view assetKey);

class Updater {
public:
    explicit Updater(UpdaterOptions options);
    // Cancels a running download and waits for the background tasks.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    Result<UpdateInfo> CheckForUpdate() { return CheckForUpdateWithContext({}); }
    Result<UpdateInfo> CheckForUpdateWithContext(std::stop_token context);

    // Starts the download and installation of the last check's newer version.
    // The queue holds at most 10 records (the worker waits while it is full)
    // and is closed after the last one.
    Result<std::shared_ptr<ProgressQueue>> PerformUpdate(std::stop_token context);
    // PerformUpdate, then a background task hands every record, in order, to
    // `forward` until the queue closes.
    Status PerformUpdateForwarding(std::stop_token context, std::function<void(const UpdateProgress&)> forward);

    void SetAutoDownload(bool enabled);
    bool IsUpdateReady();
    std::optional<UpdateInfo> GetLatestInfo();
    // An installed update takes effect only in a new process.
    bool NeedsRestart() const { return true; }
    const std::string& GetReleasePageURL() const { return releasesURL_; }
    const std::string& currentVersion() const { return options_.currentVersion; }
    // The file an update replaces, which is also what a restart starts.
    const std::filesystem::path& executable() const { return options_.executable; }
    // Updates of a packaged copy come from the package manager.
    bool installedByPackageManager() const { return installedByPackageManager_; }

    // Cancels a running update and waits for the background tasks; later
    // updates are refused. The destructor does the same.
    void stop();

private:
    void runWorker(std::stop_token stop, UpdateInfo info, std::shared_ptr<ProgressQueue> queue);
    // Checks the signature, that it was made for `offeredVersion` of this
    // system and processor, and that the version is newer; then replaces the executable.
    Status install(std::string_view downloadURL, std::string_view contents, std::string_view offeredVersion,
                   std::stop_token stop);
    Status checkSignedRelease(std::string_view trustedComment, std::string_view offeredVersion) const;
    void backgroundDownload(std::stop_token stop, std::stop_token context);

    UpdaterOptions options_;
    std::string releasesURL_;
    bool installedByPackageManager_ = false;

    std::mutex mu_;  // guards the four fields below
    std::optional<UpdateInfo> latestInfo_;
    bool updateReady_ = false;
    bool autoDownload_ = false;
    bool updating_ = false;

    TaskGroup tasks_;  // last member: its tasks stop before the rest goes
};

}  // namespace velmora::updater
