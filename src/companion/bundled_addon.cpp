/*
 * Finds a version in .toc text; for the bundled add-on, that text is the embedded file named
 * kTocName.
 */
#include "companion/bundled_addon.hpp"

#include "core/text.hpp"

namespace velmora::companion {

std::string tocVersion(std::string_view toc) {
    constexpr std::string_view kTag = "## Version:";
    while (!toc.empty()) {
        auto end = toc.find('\n');
        auto line = toc.substr(0, end);
        // A last line without a line feed empties `toc`, which ends the loop.
        toc = end == std::string_view::npos ? std::string_view{} : toc.substr(end + 1);
        if (line.starts_with(kTag)) return std::string(text::trim(line.substr(kTag.size())));
    }
    return {};
}

std::string bundledVersion() {
    for (const auto& file : addonFiles()) {
        if (file.path.substr(1) == kTocName) return tocVersion(file.data);
    }
    return {};
}

}  // namespace velmora::companion
