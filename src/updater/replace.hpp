#pragma once
// Puts a new executable in place of an existing one.

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace velmora::updater {

// Writes `contents` durably beside `target` as ".<name>.new" (mode 0755), moves
// `target` aside to ".<name>.old", renames the new file to `target` and deletes
// the old one. When the new file cannot take its place the old one is renamed
// back; when that fails too, both errors are reported. Nothing at `target`
// changes when writing the new file fails.
Status replaceExecutable(const std::filesystem::path& target, std::string_view contents);

namespace detail {
// The same with the rename call given, so tests can make a rename fail.
using RenameFunction = int (*)(const char* from, const char* to);
Status replaceExecutable(const std::filesystem::path& target, std::string_view contents, RenameFunction rename);
}  // namespace detail

}  // namespace velmora::updater
