#include "updater/updater.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/text.hpp"
#include "net/address_policy.hpp"
#include "net/http_client.hpp"
#include "platform/system_name.hpp"
#include "updater/install_kind.hpp"
#include "updater/minisign.hpp"
#include "updater/replace.hpp"
#include "updater/version.hpp"

namespace velmora::updater {
namespace {

constexpr size_t maxManifestBytes = 1024 * 1024;
constexpr size_t maxSignatureBytes = 64 * 1024;
constexpr size_t maxExecutableBytes = 256 * 1024 * 1024;
// An announced length is only a hint: a lying server must not make us reserve much.
constexpr int64_t maxReserveBytes = 64 * 1024 * 1024;

// Updates travel over TLS only; plain HTTP is accepted from this machine
// itself, where the tests serve their releases.
Status checkURL(std::string_view url) {
    if (net::isHttpsOrLoopback(url)) return {};
    return fail(fmt::format("unsupported URL {}: updates are fetched over https only", text::quote(url)));
}

// A stop source that fires when either token does.
class LinkedStop {
public:
    LinkedStop(std::stop_token a, std::stop_token b)
        : fromA_(std::move(a), Forward{&source_}), fromB_(std::move(b), Forward{&source_}) {}
    std::stop_token token() const { return source_.get_token(); }

private:
    struct Forward {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };
    std::stop_source source_;
    std::stop_callback<Forward> fromA_;
    std::stop_callback<Forward> fromB_;
};

Result<std::string> fetchSmall(const std::string& url, std::chrono::milliseconds timeout, size_t maxBytes,
                               std::stop_token stop, long& status) {
    net::Request request;
    request.url = url;
    request.timeout = timeout;
    request.maxResponseBytes = maxBytes;
    request.cancel = std::move(stop);
    auto response = net::perform(request);
    if (!response) return fail(response.error());
    status = response->status;
    return std::move(response->body);
}

}  // namespace

std::string platformAssetKey() { return fmt::format("{}-{}", platform::kSystemName, platform::kProcessorName); }

Updater::Updater(UpdaterOptions options) : options_(std::move(options)) {
    constexpr std::string_view suffix = "/manifest.json";
    releasesURL_ = options_.manifestURL;
    if (releasesURL_.ends_with(suffix)) releasesURL_.resize(releasesURL_.size() - suffix.size());
    installedByPackageManager_ = !options_.executable.empty() && updater::installedByPackageManager(options_.executable);
    if (installedByPackageManager_)
        log::info("[Updater] {} belongs to the system's package manager; updates are left to it",
                  options_.executable.string());
}

Updater::~Updater() { stop(); }

void Updater::stop() { tasks_.stopAndJoin(); }

Result<UpdateInfo> Updater::CheckForUpdateWithContext(std::stop_token context) {
    log::info("[Updater] Checking for updates at {} (current: v{})", options_.manifestURL,
              bareVersion(options_.currentVersion));

    auto fetchManifest = [&]() -> Result<Manifest> {
        if (auto valid = checkURL(options_.manifestURL); !valid)
            return failWrapped("failed to create request", valid.error());
        long status = 0;
        auto body = fetchSmall(options_.manifestURL, options_.timeout, maxManifestBytes, context, status);
        if (!body) return failWrapped("failed to fetch manifest", body.error());
        if (status != 200) return fail(fmt::format("manifest returned status {}", status));
        auto manifest = parseManifest(*body);
        if (!manifest) return failWrapped("failed to parse manifest", manifest.error());
        return manifest;
    };
    auto manifest = fetchManifest();
    if (!manifest) return failWrapped("failed to fetch manifest", manifest.error());

    UpdateInfo info;
    info.CurrentVersion = options_.currentVersion;
    info.LatestVersion = manifest->version;
    info.ReleaseNotes = manifest->releaseNotes;
    info.PublishedAt = manifest->publishedAt;
    info.InstalledByPackageManager = installedByPackageManager_;
    if (auto asset = manifest->assets.find(options_.assetKey); asset != manifest->assets.end())
        info.DownloadURL = asset->second;

    if (!compareVersions(info.CurrentVersion, info.LatestVersion)) {
        log::line("[Updater] Already on latest version");
        return info;
    }
    info.Available = true;
    log::info("[Updater] Update available: v{} -> v{}", bareVersion(info.CurrentVersion), bareVersion(info.LatestVersion));
    bool autoDownload;
    {
        std::lock_guard lock(mu_);
        latestInfo_ = info;
        autoDownload = autoDownload_;
    }
    if (autoDownload && !info.DownloadURL.empty() && !installedByPackageManager_) {
        tasks_.start([this, context](std::stop_token stop) { backgroundDownload(stop, context); });
    }
    return info;
}

Result<std::shared_ptr<ProgressQueue>> Updater::PerformUpdate(std::stop_token context) {
    UpdateInfo info;
    {
        std::lock_guard lock(mu_);
        if (!latestInfo_ || !latestInfo_->Available) return fail("no update available");
        if (installedByPackageManager_)
            return fail("Velmora was installed by the system's package manager; update it there");
        if (latestInfo_->DownloadURL.empty())
            return fail(fmt::format("no download URL for platform {}", options_.assetKey));
        // Two workers must never replace the executable at the same time.
        if (updating_) return fail("an update is already in progress");
        updating_ = true;
        info = *latestInfo_;
    }
    auto queue = std::make_shared<ProgressQueue>(10);
    bool started = tasks_.start([this, context, info, queue](std::stop_token own) {
        LinkedStop stop(own, context);
        runWorker(stop.token(), info, queue);
    });
    if (!started) {
        std::lock_guard lock(mu_);
        updating_ = false;
        return fail("updater is shutting down");
    }
    return queue;
}

Status Updater::PerformUpdateForwarding(std::stop_token context,
                                        std::function<void(const UpdateProgress&)> forward) {
    auto queue = PerformUpdate(context);
    if (!queue) return fail(queue.error());
    // The worker closes the queue on every way out, so this task always ends.
    bool started = tasks_.start([queue = *queue, forward = std::move(forward)](std::stop_token) {
        while (auto record = queue->pop()) forward(*record);
    });
    if (!started) (*queue)->abandon();
    return {};
}

void Updater::SetAutoDownload(bool enabled) {
    std::lock_guard lock(mu_);
    autoDownload_ = enabled;
}

bool Updater::IsUpdateReady() {
    std::lock_guard lock(mu_);
    return updateReady_;
}

std::optional<UpdateInfo> Updater::GetLatestInfo() {
    std::lock_guard lock(mu_);
    return latestInfo_;
}

void Updater::runWorker(std::stop_token stop, UpdateInfo info, std::shared_ptr<ProgressQueue> queue) {
    struct Finish {
        Updater* self;
        ProgressQueue* queue;
        ~Finish() {
            {
                std::lock_guard lock(self->mu_);
                self->updating_ = false;
            }
            queue->close();
        }
    } finish{this, queue.get()};
    auto send = [&](std::string stage, double percent, std::string message, std::string error = {}) {
        queue->push(UpdateProgress{std::move(stage), percent, std::move(message), std::move(error)}, stop);
    };
    const std::string version(bareVersion(info.LatestVersion));

    send("downloading", 0, fmt::format("Downloading v{}...", version));
    if (auto valid = checkURL(info.DownloadURL); !valid) {
        send("error", 0, "Failed to create download request", valid.error().message());
        return;
    }

    // The status decides before any body byte whether the download goes on;
    // the percentages of the body then follow the "installing" record.
    std::optional<DownloadProgress> progress;
    std::string contents;
    long status = 0;
    bool installing = false;
    net::Request request;
    request.url = info.DownloadURL;
    request.timeout = options_.timeout;
    request.maxResponseBytes = maxExecutableBytes;
    request.onResponse = [&](long responseStatus, int64_t contentLength) {
        status = responseStatus;
        if (status != 200) return false;
        send("downloading", 30, "Downloading update...");
        if (contentLength > 0) {
            progress.emplace(contentLength);
            contents.reserve(static_cast<size_t>(std::min(contentLength, maxReserveBytes)));
        }
        send("installing", 80, "Installing update...");
        installing = true;
        return true;
    };
    request.onData = [&](std::string_view chunk) {
        contents.append(chunk);
        if (progress) {
            if (auto percent = progress->add(chunk.size()))
                send("downloading", *percent, fmt::format("Downloading... {:.0f}%", *percent));
        }
        return true;
    };
    request.cancel = stop;

    auto response = net::perform(request);
    if (status != 0 && status != 200) {
        send("error", 0, fmt::format("Download failed with status {}", status), fmt::format("HTTP {}", status));
        return;
    }
    if (!response) {
        // Once the body is being read, a broken download is a failed installation.
        if (installing) {
            send("error", 80, "Failed to install update", response.error().message());
        } else {
            send("error", 0, "Failed to download update", response.error().message());
        }
        return;
    }

    if (auto installed = install(info.DownloadURL, contents, info.LatestVersion, stop); !installed) {
        send("error", 80, "Failed to install update", installed.error().message());
        return;
    }
    {
        // Ready before "done" goes out: whoever reads "done" may ask at once.
        std::lock_guard lock(mu_);
        updateReady_ = true;
    }
    send("done", 100, fmt::format("Updated to v{}! Restart to apply.", version));
    log::info("[Updater] Update installed successfully to v{}", version);
}

std::string signedReleaseComment(std::string_view version, std::string_view assetKey) {
    return fmt::format("velmora {} {}", bareVersion(version), assetKey);
}

Status Updater::checkSignedRelease(std::string_view trustedComment, std::string_view offeredVersion) const {
    const auto expected = signedReleaseComment(offeredVersion, options_.assetKey);
    if (text::trim(trustedComment) != expected)
        return fail(fmt::format("the signature is for {}, not for {}", text::quote(text::trim(trustedComment)),
                                text::quote(expected)));
    if (!compareVersions(options_.currentVersion, offeredVersion))
        return fail(fmt::format("v{} is not newer than the running v{}", bareVersion(offeredVersion),
                                bareVersion(options_.currentVersion)));
    return {};
}

Status Updater::install(std::string_view downloadURL, std::string_view contents, std::string_view offeredVersion,
                        std::stop_token stop) {
    if (text::trim(options_.publicKey).empty()) return fail("no update signing key configured");
    if (options_.executable.empty()) return fail("the path of the running executable is unknown");
    auto key = parseMinisignPublicKey(options_.publicKey);
    if (!key) return fail(key.error());

    const std::string signatureURL = fmt::format("{}.minisig", downloadURL);
    long status = 0;
    auto signature = fetchSmall(signatureURL, options_.timeout, maxSignatureBytes, stop, status);
    if (!signature) return failWrapped("failed to fetch signature", signature.error());
    if (status != 200) return fail(fmt::format("signature returned status {}", status));
    auto verified = verifyMinisign(*key, *signature, contents);
    if (!verified) return failWrapped("signature check failed", verified.error());
    // The signature covers its trusted comment: what it names is what was
    // signed, so an older release or another system's build is refused even
    // when it carries a valid signature.
    if (auto release = checkSignedRelease(*verified, offeredVersion); !release)
        return failWrapped("signature check failed", release.error());

    if (stop.stop_requested()) return fail("update cancelled");
    return replaceExecutable(options_.executable, contents);
}

void Updater::backgroundDownload(std::stop_token stop, std::stop_token context) {
    auto latest = GetLatestInfo();
    log::info("[Updater] Starting background download of v{}", latest ? bareVersion(latest->LatestVersion) : "");
    LinkedStop linked(stop, context);
    auto queue = PerformUpdate(linked.token());
    if (!queue) {
        log::info("[Updater] Background download failed to start: {}", queue.error().message());
        return;
    }
    while (auto record = (*queue)->pop()) {
        if (record->Stage == "done") {
            log::line("[Updater] Background download complete, ready to restart");
        } else if (record->Stage == "error") {
            log::info("[Updater] Background download error: {}", record->Error);
        }
    }
}

}  // namespace velmora::updater
