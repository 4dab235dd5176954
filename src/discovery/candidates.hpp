#pragma once
// Where installations are looked for. The game runs under Wine-style prefixes
// on Linux, so the Windows folders are looked up inside each prefix, plus a
// plain "World of Warcraft" folder in the home folder or ~/Games.

#include <filesystem>
#include <vector>

namespace velmora::discovery {

struct SearchRoots {
    std::filesystem::path home;        // empty: nothing under the home folder is searched
    std::filesystem::path winePrefix;  // $WINEPREFIX; empty when unset
};

// $HOME and $WINEPREFIX.
SearchRoots searchRootsFromEnvironment();

// The Wine-style prefixes found under the roots, in search order: $WINEPREFIX,
// ~/.wine, Lutris prefixes in ~/Games, Bottles bottles, Steam compatdata
// prefixes (each group sorted by folder name). Only folders with a drive_c.
std::vector<std::filesystem::path> winePrefixes(const SearchRoots& roots);

// Each prefix's fixed folders in the game's usual order (C:\Program Files
// (x86), C:\Program Files, D:\, D:\Games, E:\, E:\Games, C:\Games, each
// "World of Warcraft\_anniversary_"), then ~/Games/World of Warcraft; then
// the folders found by the scan.
std::vector<std::filesystem::path> getWoWCandidatePaths(const SearchRoots& roots);

// Each prefix's parents (C:\Program Files (x86), C:\Program Files, C:\Games,
// D:\, D:\Games, E:\, E:\Games), then ~/Games and ~, searched for a folder
// named "World of Warcraft" in any letter case that holds "_anniversary_".
std::vector<std::filesystem::path> scanForWoWInstallations(const SearchRoots& roots);

}  // namespace velmora::discovery
