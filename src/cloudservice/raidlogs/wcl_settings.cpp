/*
 * Binds the raid-log options to their settings, then turns the parsed values into a usable whole.
 * addWclOptions runs before the parse; CLI11 writes into the settings and texts it was given, so
 * both must outlive it. finishWclSettings runs after the parse, converts the timeout, loads the
 * secret and makes sure client id and secret come together or not at all. With neither, the
 * settings pass and configured() stays false.
 */
#include "cloudservice/raidlogs/wcl_settings.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "core/text.hpp"

namespace velmora::cloudservice {
namespace {

bool httpAddress(const std::string& url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace

void addWclOptions(CLI::App& app, WclSettings& s, WclOptionTexts& texts) {
    app.add_option("--wcl-client-id", s.clientID,
                   "Warcraft Logs API client id (raid-log look-ups are off without one)")
        ->envname("VELMORA_CLOUD_WCL_CLIENT_ID");
    app.add_option("--wcl-client-secret-file", texts.secretFile,
                   "File holding the Warcraft Logs client secret (or set VELMORA_CLOUD_WCL_CLIENT_SECRET)")
        ->envname("VELMORA_CLOUD_WCL_CLIENT_SECRET_FILE");
    app.add_option("--wcl-api-url", s.apiURL, "Warcraft Logs GraphQL endpoint of the game's site")
        ->envname("VELMORA_CLOUD_WCL_API_URL");
    app.add_option("--wcl-token-url", s.tokenURL, "Warcraft Logs OAuth token endpoint")
        ->envname("VELMORA_CLOUD_WCL_TOKEN_URL");
    // Read as a double so that 0.5 works; finishWclSettings makes milliseconds of it. The range
    // keeps the timeout from ever being zero.
    app.add_option("--wcl-timeout", texts.timeoutSeconds, "Seconds one Warcraft Logs request may take")
        ->envname("VELMORA_CLOUD_WCL_TIMEOUT")
        ->check(CLI::Range(0.1, 120.0));
    app.add_option("--wcl-requests-per-minute", s.requestsPerMinute,
                   "Most requests to Warcraft Logs a minute (answers from the cache do not count)")
        ->envname("VELMORA_CLOUD_WCL_REQUESTS_PER_MINUTE")
        ->check(CLI::Range(1, 100000));
    app.add_option("--wcl-cache-entries", s.cacheEntries, "Most raid-log answers kept in memory")
        ->envname("VELMORA_CLOUD_WCL_CACHE_ENTRIES")
        ->check(CLI::Range(size_t{1}, size_t{10'000'000}));
    app.add_option("--wcl-look-ups-per-hour", s.lookUpsPerHour,
                   "Raid-log look-ups each account and each client address may make an hour (0: no limit)")
        ->envname("VELMORA_CLOUD_WCL_LOOK_UPS_PER_HOUR")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--wcl-parses-expansion", s.parsesExpansion,
                   "Expansion whose raids a character's parses cover when no zone is asked for")
        ->envname("VELMORA_CLOUD_WCL_PARSES_EXPANSION")
        ->check(CLI::NonNegativeNumber);
}

std::string finishWclSettings(WclSettings& s, const WclOptionTexts& texts) {
    // 2.5 seconds become 2500 ms; whatever s.timeout held before is overwritten.
    s.timeout = std::chrono::milliseconds(static_cast<int64_t>(texts.timeoutSeconds * 1000));
    while (s.apiURL.ends_with('/')) s.apiURL.pop_back();
    if (!httpAddress(s.apiURL)) return "--wcl-api-url: expected an http:// or https:// address";
    if (!httpAddress(s.tokenURL)) return "--wcl-token-url: expected an http:// or https:// address";
    // The variable wins over the file, which is then not opened at all. A variable set to nothing
    // counts as unset.
    if (const char* secret = std::getenv("VELMORA_CLOUD_WCL_CLIENT_SECRET"); secret && *secret) {
        s.clientSecret = std::string(text::trim(secret));
    } else if (!texts.secretFile.empty()) {
        std::ifstream in(texts.secretFile, std::ios::binary);
        if (!in) return "--wcl-client-secret-file: cannot read " + texts.secretFile;
        std::ostringstream content;
        content << in.rdbuf();
        // Text files tend to end in a newline, which would otherwise become part of the secret.
        s.clientSecret = std::string(text::trim(content.str()));
    }
    s.clientID = std::string(text::trim(s.clientID));
    if (!s.clientSecret.empty() && s.clientID.empty()) {
        return "a Warcraft Logs client secret is set but no --wcl-client-id";
    }
    // An empty secret file ends here too, since nothing is left of it after trimming.
    if (!s.clientID.empty() && s.clientSecret.empty()) {
        return "--wcl-client-id needs a client secret (VELMORA_CLOUD_WCL_CLIENT_SECRET or "
               "--wcl-client-secret-file)";
    }
    return {};
}

}  // namespace velmora::cloudservice
