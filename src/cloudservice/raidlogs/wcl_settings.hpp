#pragma once
// How the service reaches Warcraft Logs: the API client's credentials (from
// the environment), the two addresses, and the bounds on what it asks.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace velmora::cloudservice {

struct WclSettings {
    std::string clientID;
    std::string clientSecret;
    // The classic game's GraphQL endpoint and the OAuth token endpoint.
    std::string apiURL = "https://classic.warcraftlogs.com/api/v2/client";
    std::string tokenURL = "https://www.warcraftlogs.com/oauth/token";
    // Whole exchange with Warcraft Logs, token request included.
    std::chrono::milliseconds timeout{10'000};
    // Outgoing requests: at most this many a minute (in bursts of a tenth of
    // it) and this many at once; beyond that a look-up is answered 503.
    int requestsPerMinute = 120;
    int concurrent = 4;
    size_t cacheEntries = 5000;
    size_t cacheBytes = size_t{64} * 1024 * 1024;
    // Parses asked for without a zone cover every raid of this expansion.
    int64_t parsesExpansion = 1001;
    // Look-ups a signed-in caller (each account, and each client address) may
    // make an hour; 0: no limit.
    int64_t lookUpsPerHour = 600;

    bool configured() const { return !clientID.empty() && !clientSecret.empty(); }
};

// Adds the --wcl-* options (and their VELMORA_CLOUD_WCL_* variables).
struct WclOptionTexts {
    std::string secretFile;
    double timeoutSeconds = 10;
};
void addWclOptions(CLI::App& app, WclSettings& settings, WclOptionTexts& texts);
// Reads the secret (VELMORA_CLOUD_WCL_CLIENT_SECRET or the file) and checks
// the whole; answers the problem to report, or "" when all is well.
std::string finishWclSettings(WclSettings& settings, const WclOptionTexts& texts);

}  // namespace velmora::cloudservice
