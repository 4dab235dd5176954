/*
 * Splits the listen text into host and port. The getters split it afresh on each call; a text
 * without a colon gives them an empty host and port 0.
 */
#include "cloudservice/http/server_settings.hpp"

#include <charconv>

namespace velmora::cloudservice {

bool splitListen(const std::string& listen, std::string& host, int& port) {
    // The last colon divides, so "[::1]:8000" gives host "::1" and port 8000.
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos) return false;
    host = listen.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
    const std::string digits = listen.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // "80x" parses as 80 but stops before the x, so it is refused.
    return ec == std::errc() && end == digits.data() + digits.size() && port >= 0 && port <= 65535;
}

std::string ServerSettings::host() const {
    std::string h;
    int p = 0;
    splitListen(listen, h, p);
    return h;
}

int ServerSettings::port() const {
    std::string h;
    int p = 0;
    splitListen(listen, h, p);
    return p;
}

}  // namespace velmora::cloudservice
