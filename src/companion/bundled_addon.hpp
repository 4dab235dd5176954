#pragma once
// The companion add-on that records the characters into VelmoraCompanion.lua,
// built into the program so that it can install and update it.

#include <span>
#include <string>
#include <string_view>

#include "page/embedded_files.hpp"

namespace velmora {
// The add-on's files by their path inside its folder ("/VelmoraCompanion.toc").
std::span<const EmbeddedFile> addonFiles();
}  // namespace velmora

namespace velmora::companion {

// The folder under Interface/AddOns, named as the game requires: like its .toc.
inline constexpr std::string_view kFolderName = "VelmoraCompanion";
inline constexpr std::string_view kTocName = "VelmoraCompanion.toc";

// The "## Version:" of a .toc text, trimmed; empty when it has none.
std::string tocVersion(std::string_view toc);

// The version of the add-on built into this program.
std::string bundledVersion();

}  // namespace velmora::companion
