/*
 * Compares the add-on in a game folder with the bundled version, and replaces it by way of
 * temporary folders. An install clears old leftovers, writes the files into a staging folder
 * beside the target, moves an existing copy aside, renames staging to the target's name and
 * deletes the old copy last. Both renames stay within AddOns, so no file is copied at the moment
 * of the swap. No state is kept between calls: the disk is read afresh each time.
 */
#include "companion/installer.hpp"

#include <fmt/format.h>

#include <random>
#include <system_error>

#include "companion/bundled_addon.hpp"
#include "platform/errno_error.hpp"
#include "platform/files.hpp"
#include "updater/version.hpp"

namespace velmora::companion {
namespace {

namespace fs = std::filesystem;

// Maximum size of a .toc read back; a real one is a few hundred bytes.
constexpr int64_t kTocLimit = 64 * 1024;

// A name beside the add-on's folder that the game never loads: it looks for a
// .toc named like its folder.
fs::path besideAddon(const fs::path& addOns, std::string_view purpose) {
    // The random part is padded to eight hex digits, as in
    // ".VelmoraCompanion.installing-0000beef", so a name is unlikely to be taken already.
    std::random_device random;
    return addOns / fmt::format(".{}.{}-{:08x}", kFolderName, purpose, random());
}

// Folders left by an install that stopped half way (the program was killed).
void removeLeftovers(const fs::path& addOns) {
    std::error_code error;
    // The leading dot keeps the add-on's own folder, plain "VelmoraCompanion", from matching and
    // being deleted.
    const auto prefix = fmt::format(".{}.", kFolderName);
    for (const auto& entry : fs::directory_iterator(addOns, error)) {
        if (entry.path().filename().string().starts_with(prefix)) fs::remove_all(entry.path(), error);
    }
}

Error installError(const Error& cause) { return Error::wrap("cannot install the addon", cause); }

Status writeFiles(const fs::path& folder, std::span<const EmbeddedFile> files) {
    for (const auto& file : files) {
        // Embedded paths start with a slash; left in, it would make the path absolute and drop
        // `folder` from the result.
        const auto target = folder / fs::path(std::string(file.path.substr(1)));
        fs::path failedAt;
        if (int error = platform::makeFolders(target.parent_path(), 0755, failedAt); error != 0)
            return fail(platform::errnoError("cannot create", failedAt, error));
        if (auto written = platform::writeFileDurably(target, file.data); !written) return written;
    }
    return {};
}

}  // namespace

fs::path addonFolder(const fs::path& installation) {
    return installation / "Interface" / "AddOns" / fs::path(std::string(kFolderName));
}

AddonStatus addonStatus(const fs::path& installation, std::string_view bundledVersion) {
    AddonStatus status{.BundledVersion = std::string(bundledVersion)};
    if (installation.empty()) return status;
    // A .toc that cannot be read counts as not installed; BundledVersion is filled in all the
    // same.
    auto toc = platform::readWholeFile(addonFolder(installation) / fs::path(std::string(kTocName)), kTocLimit);
    if (!toc) return status;
    status.Installed = true;
    status.InstalledVersion = tocVersion(*toc);
    // A copy without a version predates versions: older than any.
    status.UpdateAvailable = status.InstalledVersion.empty()
                                 ? !bundledVersion.empty()
                                 : updater::compareVersions(status.InstalledVersion, bundledVersion);
    return status;
}

Result<std::string> installAddon(const fs::path& installation, std::span<const EmbeddedFile> files,
                                 std::string_view version) {
    if (installation.empty()) return fail("no game folder chosen: choose your WoW folder first");
    if (files.empty()) return fail("this build of Velmora carries no addon to install");
    const auto target = addonFolder(installation);
    const auto addOns = target.parent_path();
    fs::path failedAt;
    if (int error = platform::makeFolders(addOns, 0755, failedAt); error != 0)
        return fail(installError(platform::errnoError("cannot create", failedAt, error)));
    removeLeftovers(addOns);

    const auto staging = besideAddon(addOns, "installing");
    std::error_code error;
    if (!fs::create_directory(staging, error))
        return fail(installError(platform::errnoError("cannot write into", addOns, error)));
    if (auto written = writeFiles(staging, files); !written) {
        fs::remove_all(staging, error);
        return fail(installError(written.error()));
    }

    // The old copy steps aside before the new one takes its name, and comes
    // back when that fails.
    fs::path previous;
    // A folder cannot be renamed onto one that has files in it, so the name must be free first.
    if (fs::exists(target, error)) {
        previous = besideAddon(addOns, "replaced");
        fs::rename(target, previous, error);
        if (error) {
            fs::remove_all(staging, error);
            return fail(installError(platform::errnoError("cannot replace", target, error)));
        }
    }
    fs::rename(staging, target, error);
    if (error) {
        // Built before the clean-up, whose calls reuse `error` and would overwrite the reason.
        auto failure = platform::errnoError("cannot rename into", target, error);
        if (!previous.empty()) fs::rename(previous, target, error);
        fs::remove_all(staging, error);
        return fail(installError(failure));
    }
    platform::syncFolder(addOns);
    // `previous` is empty on a first install. A failure to delete it does not fail the install, as
    // the new copy is already in place.
    if (!previous.empty()) fs::remove_all(previous, error);
    return std::string(version);
}

}  // namespace velmora::companion
