#include "net/address_policy.hpp"

#include <array>
#include <cctype>

namespace velmora::net {
namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool isHttpsOrLoopback(std::string_view url) {
    if (startsWithIgnoringCase(url, "https://")) return url.size() > 8;
    if (!startsWithIgnoringCase(url, "http://")) return false;
    const auto rest = url.substr(7);
    constexpr std::array<std::string_view, 3> hosts{"127.0.0.1", "localhost", "[::1]"};
    for (auto host : hosts) {
        if (!startsWithIgnoringCase(rest, host)) continue;
        // The host must end there: "localhost.example.org" is somewhere else.
        if (rest.size() == host.size() || rest[host.size()] == ':' || rest[host.size()] == '/') return true;
    }
    return false;
}

}  // namespace velmora::net
