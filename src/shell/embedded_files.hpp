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

// The page: the built front end when it exists, else the placeholder page.
std::span<const EmbeddedFile> pageFiles();
// The application icon: "/velmora.svg" and "/velmora-<size>.png" for 16 to 256.
std::span<const EmbeddedFile> iconFiles();

// The file at `path` ("/" means "/index.html"), or nullptr.
const EmbeddedFile* findEmbedded(std::span<const EmbeddedFile> files, std::string_view path);

// What the window and the developer server serve at `path`: the page's
// files, then the icons (the page may show the emblem); a path without
// extension is a route of the single-page front end, so its index. nullptr
// when there is no such file.
const EmbeddedFile* findPageFile(std::string_view path);

// The Content-Type for a file name by its extension.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace velmora
