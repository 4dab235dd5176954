#pragma once
// The files of the page served at "/" (compiled into the executable).

#include <string_view>

namespace velmora::devserver {

struct StaticFile {
    std::string_view path;  // "/index.html", ...
    std::string_view contentType;
    std::string_view body;
};

// The file for a request path ("/" is "/index.html"); nullptr when none.
const StaticFile* findStaticFile(std::string_view path);

}  // namespace velmora::devserver
