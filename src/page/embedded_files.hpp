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

// The Content-Type for a file name by its extension.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace velmora
