#pragma once
// The page served at "/": the same embedded files the window shows.

#include <string_view>

namespace velmora::devserver {

struct StaticFile {
    std::string_view contentType;
    std::string_view body;
};

// The page's file for a request path ("/" is its index.html). False when the
// page has no such file.
bool findStaticFile(std::string_view path, StaticFile& file);

}  // namespace velmora::devserver
