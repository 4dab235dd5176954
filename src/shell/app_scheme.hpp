#pragma once
// The custom URI scheme that serves the embedded page: velmora://app/...

#include <string_view>

#include <webkit2/webkit2.h>

namespace velmora::shell {

inline constexpr std::string_view kAppScheme = "velmora";
inline constexpr std::string_view kAppOrigin = "velmora://app";
inline constexpr const char* kStartURL = "velmora://app/index.html";

// True for addresses of the app's own page (velmora://app/...).
bool isAppURI(std::string_view uri);

// Serves the embedded page files on `context` and marks the scheme secure.
void registerAppScheme(WebKitWebContext* context);

}  // namespace velmora::shell
