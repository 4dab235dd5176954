/*
 * Decides which candidate folders are game installations and what addon data they hold. Candidates
 * pass through uniqueInstallations, which drops repeats and folders without WTF; the account
 * folders of an installation are then listed by accountFolders and narrowed by dataFilesOf to
 * those with a data file. Detection of all installations also parses these files to count
 * characters, while choosing a single path just tests that they exist. Nothing is cached, so each
 * call looks at the disk again.
 */
#include "discovery/discovery.hpp"

#include <algorithm>

#include "platform/errno_error.hpp"

namespace velmora::discovery {
namespace {

namespace fs = std::filesystem;

// This folder can sit beside the account folders in WTF/Account without being an account, so the
// listing skips it.
constexpr std::string_view kAccountWideFolder = "SavedVariables";

// The error_code form does not throw; a path that cannot be examined counts as absent.
bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Account folders of {installation}/WTF/Account, sorted by name (byte order).
Result<std::vector<fs::path>> accountFolders(const fs::path& installation) {
    // A missing or unreadable Account folder is an error here, not an empty list. The callers
    // choose what it means: checkInstallationForAddon turns it into zero counts,
    // findAllSavedVariablesFiles passes it on.
    fs::path accounts = installation / "WTF" / "Account";
    std::error_code ec;
    fs::directory_iterator it(accounts, ec);
    if (ec) return fail(platform::errnoError("open", accounts, ec));
    std::vector<fs::path> folders;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return fail(platform::errnoError("readdir", accounts, ec));
        std::error_code typeError;
        // Links to folders count as folders. The separate error code lets an entry that cannot be
        // examined be skipped without ending the listing.
        if (!it->is_directory(typeError)) continue;
        if (it->path().filename() == kAccountWideFolder) continue;
        folders.push_back(it->path());
    }
    // The file system lists entries in no fixed order; sorting keeps the files, and the account
    // names taken from them, in the same order from call to call.
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return folders;
}

fs::path dataFile(const fs::path& accountFolder) { return accountFolder / "SavedVariables" / kDataFileName; }

// The data files present in these account folders, in their order.
std::vector<fs::path> dataFilesOf(const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const auto& folder : folders) {
        if (pathExists(dataFile(folder))) files.push_back(dataFile(folder));
    }
    return files;
}

// The duplicate key of a candidate: its absolute, cleaned form.
std::string absoluteKey(const fs::path& candidate) {
    std::error_code ec;
    fs::path absolute = fs::absolute(candidate, ec);
    if (ec) return candidate.string();
    absolute = absolute.lexically_normal();
    // Normalising keeps a trailing slash, which shows as an empty file name. Going to the parent
    // removes it, so /games/wow/ and /games/./wow both give the key /games/wow. The comparison is
    // textual: links are not resolved.
    if (absolute.has_parent_path() && absolute.filename().empty()) absolute = absolute.parent_path();
    return absolute.string();
}

}  // namespace

bool hasWTF(const fs::path& installation) { return pathExists(installation / "WTF"); }

AddonCheck checkInstallationForAddon(const fs::path& installation) {
    AddonCheck check;
    auto folders = accountFolders(installation);
    if (!folders) return check;
    const std::vector<fs::path> files = dataFilesOf(*folders);
    // Accounts are counted by files present, characters by files parsed. With three data files of
    // which one fails to parse, accountCount is 3 and characterCount covers the other two.
    check.accountCount = static_cast<int64_t>(files.size());
    check.hasAddon = !files.empty();
    for (const auto& account : readDataFiles(files)) {
        if (account) check.characterCount += static_cast<int64_t>(account->Characters.size());
    }
    return check;
}

namespace {

// The candidates that are installations (they hold WTF), each once.
std::vector<fs::path> uniqueInstallations(const std::vector<fs::path>& candidates) {
    // The first spelling of a path wins and is kept as given; the key is used for comparison
    // alone. The order of the candidates is therefore the order of preference that DetectWoWPath
    // relies on.
    std::vector<fs::path> installations;
    std::vector<std::string> seen;
    for (const auto& candidate : candidates) {
        std::string key = absoluteKey(candidate);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        if (!hasWTF(candidate)) continue;
        seen.push_back(std::move(key));
        installations.push_back(candidate);
    }
    return installations;
}

}  // namespace

std::vector<WoWInstallation> DetectAllWoWInstallations(const std::vector<fs::path>& candidates) {
    std::vector<WoWInstallation> installations;
    for (const auto& candidate : uniqueInstallations(candidates)) {
        auto check = checkInstallationForAddon(candidate);
        installations.push_back({candidate.string(), check.hasAddon, check.characterCount, check.accountCount});
    }
    return installations;
}

std::string DetectWoWPath(std::string_view storedPath, const SearchRoots& roots) {
    // A stored path is taken on the strength of its WTF entry, even without addon data, and then
    // no search is made.
    if (!storedPath.empty() && hasWTF(fs::path(storedPath))) return std::string(storedPath);
    // Whether an installation has the addon's data needs no reading of it.
    const auto installations = uniqueInstallations(getWoWCandidatePaths(roots));
    // If the first installation has no addon data and the second has, the second is chosen; if
    // neither has, the fallback below returns the first.
    for (const auto& installation : installations) {
        auto folders = accountFolders(installation);
        if (folders && !dataFilesOf(*folders).empty()) return installation.string();
    }
    return installations.empty() ? std::string() : installations.front().string();
}

Result<std::vector<fs::path>> findAllSavedVariablesFiles(std::string_view wowPath) {
    if (wowPath.empty()) return fail("WoW path not set");
    auto folders = accountFolders(fs::path(wowPath));
    // An installation without a readable WTF/Account fails, but one whose accounts lack the data
    // file succeeds with an empty list.
    if (!folders) return failWrapped("failed to read WTF/Account", folders.error());
    return dataFilesOf(*folders);
}

Result<std::vector<std::string>> GetDetectedAccounts(std::string_view wowPath) {
    auto files = findAllSavedVariablesFiles(wowPath);
    if (!files) return std::unexpected(files.error());
    std::vector<std::string> accounts;
    accounts.reserve(files->size());
    // The account is the folder two levels above its data file: found from the
    // installation, not by searching the path, so an "Account" folder higher
    // up (say in the user's home) cannot be mistaken for it.
    for (const auto& file : *files) accounts.push_back(file.parent_path().parent_path().filename().string());
    return accounts;
}

bool IsAddonInstalled(std::string_view wowPath) {
    if (wowPath.empty()) return false;
    // This looks at the addon's own folder, not its data, so it can be true before any account has
    // a data file.
    return pathExists(fs::path(wowPath) / "Interface" / "AddOns" / "VelmoraCompanion" / "VelmoraCompanion.toc");
}

}  // namespace velmora::discovery
