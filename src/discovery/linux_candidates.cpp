/*
 * Builds the list of folders where the game may be installed on Linux. The environment gives the
 * roots, winePrefixes finds the Wine prefixes under them, and each prefix is then tried with fixed
 * Windows locations and scanned for a game folder in other letter cases. The fixed paths are
 * listed without checking that they exist, and the scan can repeat them, so callers must filter
 * the result. Order carries meaning throughout, since earlier entries are preferred later on.
 * Folders that cannot be read are passed over silently.
 */
#include <algorithm>
#include <string>

#include "discovery/candidates.hpp"
#include "discovery/installation.hpp"
#include "platform/environment.hpp"
#include "platform/paths.hpp"

namespace velmora::discovery {
namespace {

namespace fs = std::filesystem;

// Windows drive letters as a Wine prefix shows them: C: is drive_c, other
// letters are the prefix's dosdevices links.
fs::path drive(const fs::path& prefix, char letter) {
    if (letter == 'c') return prefix / "drive_c";
    // The braces build a two-character string such as "d:"; with parentheses the letter would be
    // taken as a repeat count.
    return prefix / "dosdevices" / std::string{letter, ':'};
}

struct WindowsFolder {
    char drive;
    const char* path;  // below the drive's root; empty for the root itself
};

// Candidates come out in this order for each prefix, so moving an entry changes which installation
// is preferred.
constexpr WindowsFolder kFixedFolders[] = {
    {'c', "Program Files (x86)/World of Warcraft"}, {'c', "Program Files/World of Warcraft"},
    {'d', "World of Warcraft"},                     {'d', "Games/World of Warcraft"},
    {'e', "World of Warcraft"},                     {'e', "Games/World of Warcraft"},
    {'c', "Games/World of Warcraft"},
};

// These stop one level above the game folder, because scanParent matches that folder's name
// itself, ignoring case.
constexpr WindowsFolder kScannedParents[] = {
    {'c', "Program Files (x86)"}, {'c', "Program Files"}, {'c', "Games"}, {'d', ""},
    {'d', "Games"},               {'e', ""},              {'e', "Games"},
};

fs::path inPrefix(const fs::path& prefix, const WindowsFolder& folder) {
    fs::path root = drive(prefix, folder.drive);
    // Appending an empty path would add a trailing slash, so a drive root is returned as it is.
    return *folder.path ? root / folder.path : root;
}

// Sub-folders of `parent` sorted by name (byte order); none when unlistable.
std::vector<fs::path> sortedSubfolders(const fs::path& parent) {
    std::vector<fs::path> folders;
    std::error_code ec;
    fs::directory_iterator it(parent, ec);
    if (ec) return folders;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code typeError;
        if (it->is_directory(typeError)) folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return folders;
}

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// A folder counts as a prefix when it has a drive_c directory. A repeat keeps its first position:
// if WINEPREFIX names the .wine folder in the home folder, that entry stays at the front and the
// later .wine one is dropped.
void addPrefix(std::vector<fs::path>& prefixes, const fs::path& prefix) {
    if (!isDirectory(prefix / "drive_c")) return;
    if (std::find(prefixes.begin(), prefixes.end(), prefix) != prefixes.end()) return;
    prefixes.push_back(prefix);
}

// `inner` is for layouts where the prefix lies one level deeper, as in compatdata/123/pfx for
// Steam. Left empty, the sub-folder itself is tried. Unrelated folders, such as ordinary games in
// ~/Games, are dropped by addPrefix.
void addPrefixesIn(std::vector<fs::path>& prefixes, const fs::path& parent, const fs::path& inner = {}) {
    for (const auto& folder : sortedSubfolders(parent)) addPrefix(prefixes, inner.empty() ? folder : folder / inner);
}

std::vector<fs::path> plainGameParents(const SearchRoots& roots) {
    // With an empty home, "Games" would become a relative path and the working directory would be
    // searched.
    if (roots.home.empty()) return {};
    return {roots.home / "Games", roots.home};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, as std::equal reads as many characters from b as a has.
    // Only the letters A to Z are folded, which is enough for the game folder's name.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

void scanParent(std::vector<fs::path>& found, const fs::path& parent) {
    for (const auto& folder : sortedSubfolders(parent)) {
        // On a case-sensitive file system several spellings can exist side by side. Each one that
        // holds the edition folder is added, in byte order, so "WORLD OF WARCRAFT" comes before
        // "World of Warcraft".
        if (!equalsIgnoringCase(folder.filename().native(), kGameFolder)) continue;
        fs::path candidate = folder / kEditionFolder;
        std::error_code ec;
        if (fs::exists(candidate, ec)) found.push_back(candidate);
    }
}

std::vector<fs::path> scan(const SearchRoots& roots, const std::vector<fs::path>& prefixes) {
    std::vector<fs::path> found;
    for (const auto& prefix : prefixes) {
        for (const auto& parent : kScannedParents) scanParent(found, inPrefix(prefix, parent));
    }
    for (const auto& parent : plainGameParents(roots)) scanParent(found, parent);
    return found;
}

}  // namespace

SearchRoots searchRootsFromEnvironment() {
    SearchRoots roots;
    roots.home = platform::homeFolder();
    roots.winePrefix = platform::environmentValue("WINEPREFIX");
    return roots;
}

std::vector<fs::path> winePrefixes(const SearchRoots& roots) {
    std::vector<fs::path> prefixes;
    // An explicit WINEPREFIX goes first and is used even when there is no home folder.
    if (!roots.winePrefix.empty()) addPrefix(prefixes, roots.winePrefix);
    if (roots.home.empty()) return prefixes;
    const fs::path& home = roots.home;
    addPrefix(prefixes, home / ".wine");
    addPrefixesIn(prefixes, home / "Games");  // Lutris
    addPrefixesIn(prefixes, home / ".local/share/bottles/bottles");
    addPrefixesIn(prefixes, home / ".var/app/com.usebottles.bottles/data/bottles/bottles");
    addPrefixesIn(prefixes, home / ".local/share/Steam/steamapps/compatdata", "pfx");
    addPrefixesIn(prefixes, home / ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata", "pfx");
    return prefixes;
}

std::vector<fs::path> getWoWCandidatePaths(const SearchRoots& roots) {
    std::vector<fs::path> candidates;
    // The prefixes are found once and shared with the scan below, which saves walking the disk
    // twice.
    auto prefixes = winePrefixes(roots);
    for (const auto& prefix : prefixes) {
        for (const auto& folder : kFixedFolders) candidates.push_back(inPrefix(prefix, folder) / kEditionFolder);
    }
    // With two prefixes and a home folder the list holds 2 x 7 + 1 = 15 fixed candidates before
    // the scan's finds are added.
    if (!roots.home.empty()) candidates.push_back(roots.home / "Games" / kGameFolder / kEditionFolder);
    auto scanned = scan(roots, prefixes);
    candidates.insert(candidates.end(), scanned.begin(), scanned.end());
    return candidates;
}

std::vector<fs::path> scanForWoWInstallations(const SearchRoots& roots) {
    return scan(roots, winePrefixes(roots));
}

}  // namespace velmora::discovery
