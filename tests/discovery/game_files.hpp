/*
 * Turns plain C++ values into the Lua text and folder layout of a game installation. Character
 * records become Lua table entries, which are joined into one data file and written to the
 * account's place below a temporary folder, so a test usually passes the result of luaDataFile to
 * writeDataFile. Text goes into the Lua source unescaped, so keys and names must not hold quotes
 * or backslashes.
 */
#pragma once
// Builders for game folder trees and the addon's SavedVariables files in tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/temp_dir.hpp"

namespace velmora::testing {

struct FakeCharacter {
    std::string key;
    std::string name;
    int64_t level = 70;
    int64_t money = 0;
    int bagItems = 0;  // items in carried bag 0
    std::string cls = "Warrior";
};

inline std::string luaCharacter(const FakeCharacter& c) {
    std::string items;
    // Two items give "[1] = { id = 2589, count = 1 }, [2] = { id = 2589, count = 2 }, ". Lua
    // accepts the trailing comma, and zero items leave an empty table.
    for (int i = 1; i <= c.bagItems; ++i) items += fmt::format("[{}] = {{ id = 2589, count = {} }}, ", i, i);
    return fmt::format(R"(["{}"] = {{ name = "{}", realm = "Realm", class = "{}", level = {}, money = {},
        bags = {{ [0] = {{ size = 16, items = {{ {} }} }} }} }},
)",
                       c.key, c.name, c.cls, c.level, c.money, items);
}

// A whole data file; `extra` is placed verbatim inside the VelmoraDB table.
inline std::string luaDataFile(const std::vector<FakeCharacter>& characters, int64_t lastSync = 0,
                               const std::string& addonVersion = "", const std::string& extra = "") {
    std::string chars;
    for (const auto& c : characters) chars += luaCharacter(c);
    // An empty version leaves the field out of the file altogether instead of writing an empty
    // string.
    std::string version = addonVersion.empty() ? "" : fmt::format(R"(addonVersion = "{}",)", addonVersion);
    return fmt::format("VelmoraDB = {{\n  lastSync = {},\n  {}\n  characters = {{\n{}  }},\n{}\n}}\n", lastSync,
                       version, chars, extra);
}

inline std::filesystem::path dataFilePath(const std::filesystem::path& installation, const std::string& account) {
    return installation / "WTF" / "Account" / account / "SavedVariables" / "VelmoraCompanion.lua";
}

inline void writeDataFile(const TempDir& dir, const std::filesystem::path& installation, const std::string& account,
                          const std::string& content) {
    // The write takes a path relative to the temporary folder, so the installation has to lie
    // below it.
    dir.write(std::filesystem::relative(dataFilePath(installation, account), dir.path()), content);
}

inline void makeFolder(const std::filesystem::path& path) { std::filesystem::create_directories(path); }

}  // namespace velmora::testing
