/*
 * Judges a URL by its leading text alone, ignoring case: https passes, plain http only for the
 * listed loopback hosts.
 */
#include "net/address_policy.hpp"

#include <array>

#include "core/text.hpp"

namespace velmora::net {

bool isHttpsOrLoopback(std::string_view url) {
    if (text::startsWithIgnoringCase(url, "https://")) return url.size() > 8;
    if (!text::startsWithIgnoringCase(url, "http://")) return false;
    const auto rest = url.substr(7);
    constexpr std::array<std::string_view, 3> hosts{"127.0.0.1", "localhost", "[::1]"};
    for (auto host : hosts) {
        if (!text::startsWithIgnoringCase(rest, host)) continue;
        // The host must end there: "localhost.example.org" is somewhere else.
        if (rest.size() == host.size() || rest[host.size()] == ':' || rest[host.size()] == '/') return true;
    }
    return false;
}

}  // namespace velmora::net
