/*
 * Looks up built-in files by exact path and picks a content type from the extension. Both are
 * linear searches over small tables, and a lookup returns a pointer into the caller's table, not a
 * copy.
 */
#include "page/embedded_files.hpp"

#include <array>
#include <utility>

namespace velmora {

const EmbeddedFile* findEmbedded(std::span<const EmbeddedFile> files, std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    for (const auto& file : files) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

const EmbeddedFile* findPageFile(std::string_view path) { return findEmbedded(pageFiles(), path); }

std::string_view mimeTypeFor(std::string_view path) {
    // The size is part of the type, so a new entry needs a higher count.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
    }};
    auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension, while
    // "/app.min.js" yields ".js".
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return "application/octet-stream";
    auto extension = path.substr(dot);
    for (const auto& [ext, type] : types) {
        if (ext == extension) return type;
    }
    return "application/octet-stream";
}

}  // namespace velmora
