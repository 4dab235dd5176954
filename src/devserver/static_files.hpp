#pragma once
// The page served at "/": the same embedded files the window shows.

#include <string_view>

namespace velmora::devserver {

struct StaticFile {
    std::string_view contentType;
    std::string_view body;
};

// The page's file for a request path, then the icons; a path without an
// extension is a route of the single-page front end and gets its index.
// False when there is no such file.
bool findStaticFile(std::string_view path, StaticFile& file);

}  // namespace velmora::devserver
