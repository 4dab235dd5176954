/*
 * Decides from text alone, with no name lookup, whether an address stays on this computer. A
 * listen address is split at its last colon and becomes a literal host and a port number. Host
 * headers and origins go through splitHostPort first, and the host is then matched against the
 * accepted names. Text that does not parse is refused, like a host that is not loopback. Nothing
 * is kept between calls, so they can come in any order.
 */
#include "devserver/loopback.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "core/text.hpp"

namespace velmora::devserver {
namespace {

// The lambda takes unsigned char because std::isdigit is undefined for the negative values that
// bytes above 127 have where char is signed. Empty text is not a number.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Dotted-quad IPv4 whose first byte is 127.
bool isLoopbackIPv4(std::string_view host) {
    int parts = 0;
    int first = -1;
    while (true) {
        auto dot = host.find('.');
        auto part = host.substr(0, dot);
        // At most three digits keep from_chars within int, so its result needs no check. An empty
        // part, as in "127..0.1", also ends here.
        if (!allDigits(part) || part.size() > 3) return false;
        int value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4 && first == 127;
}

bool isLoopbackName(std::string_view host) {
    return text::equalsIgnoringCase(host, "localhost") || isLoopbackIPv4(host) || host == "[::1]" || host == "::1";
}

// Splits "host[:port]" (IPv6 literals in brackets); false when the port is not a number.
bool splitHostPort(std::string_view value, std::string_view& host, std::string_view& port) {
    size_t colon = std::string_view::npos;
    if (value.starts_with('[')) {
        auto close = value.find(']');
        if (close == std::string_view::npos) return false;
        if (close + 1 < value.size()) {
            if (value[close + 1] != ':') return false;
            // In "[::1]:8080" close is 4 and colon 5, so the host is "[::1]" with its brackets and
            // the port "8080".
            colon = close + 1;
        }
    } else {
        colon = value.rfind(':');
        if (colon != std::string_view::npos && value.find(':') != colon) return false;  // bare IPv6
    }
    host = value.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
    return port.empty() || allDigits(port);
}

}  // namespace

Result<ListenAddress> parseListenAddress(std::string_view address) {
    auto invalid = [&] { return fail(fmt::format("invalid listen address {}", text::quote(address))); };
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return invalid();
    std::string_view host = address.substr(0, colon);
    std::string_view port = address.substr(colon + 1);
    int number = -1;
    // Five digits cannot overflow int: "99999" still parses and is then refused by the range
    // check.
    if (!allDigits(port) || port.size() > 5) return invalid();
    std::from_chars(port.data(), port.data() + port.size(), number);
    if (number > 65535) return invalid();

    // Turning localhost into a literal keeps the result independent of how the system would
    // resolve the name.
    if (host.empty() || text::equalsIgnoringCase(host, "localhost")) return ListenAddress{"127.0.0.1", number};
    if (host == "[::1]" || host == "::1") return ListenAddress{"::1", number};
    if (isLoopbackIPv4(host)) return ListenAddress{std::string(host), number};
    return fail(fmt::format("refusing to listen on {}: only loopback addresses are served", text::quote(address)));
}

bool isLoopbackHost(std::string_view hostHeader) {
    std::string_view host;
    std::string_view port;
    if (!splitHostPort(hostHeader, host, port)) return false;
    return isLoopbackName(host);
}

bool isLoopbackOrigin(std::string_view origin) {
    constexpr std::string_view scheme = "http://";
    if (!origin.starts_with(scheme)) return false;
    origin.remove_prefix(scheme.size());
    std::string_view host;
    std::string_view port;
    if (!splitHostPort(origin, host, port)) return false;
    // Narrower than isLoopbackHost: [::1] and the other 127.x.x.x addresses are not accepted as
    // origins.
    return text::equalsIgnoringCase(host, "localhost") || host == "127.0.0.1";
}

}  // namespace velmora::devserver
