#pragma once
// Files built into the executable: the page the window shows (and the
// developer server serves) and the application icons. The program never reads
// them from a folder the user could swap.

#include <cstddef>
#include <span>
#include <string_view>

namespace velmora {

struct EmbeddedFile {
    std::string_view path;  // "/index.html"
    std::string_view data;
};

// The page: the built front end (frontend/), index.html and its assets.
std::span<const EmbeddedFile> pageFiles();
// The application icon: "/velmora.svg" and "/velmora-<size>.png" for 16 to 256.
std::span<const EmbeddedFile> iconFiles();

// The file at `path` ("/" means "/index.html"), or nullptr.
const EmbeddedFile* findEmbedded(std::span<const EmbeddedFile> files, std::string_view path);

// What the window and the developer server serve at `path`: exactly the
// page's files ("/" is its index.html); the page routes inside itself, so any
// other path is nullptr.
const EmbeddedFile* findPageFile(std::string_view path);

// The Content-Security-Policy every page file is served with, in the window
// and by the developer server: the page's own scripts, styles and fonts, item
// icons from Wowhead's image host, calls only to where the page came from
// (the window's bridge is not a network call), nothing that frames it.
inline constexpr std::string_view kPageContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https://wow.zamimg.com; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The Content-Type for a file name by its extension.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace velmora
