#pragma once
// What an operator can set, from the command line or the environment.

#include <cstdint>
#include <string>
#include <vector>

#include "cloudservice/accounts/oidc_settings.hpp"
#include "cloudservice/crowd/aggregation.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/server_settings.hpp"
#include "cloudservice/knowledge/knowledge_settings.hpp"
#include "cloudservice/raidlogs/wcl_settings.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

// The HTTP server's settings (listen, threads, maxBody, trustForwardedFor)
// come with it; each area's settings are its own.
struct Config : ServerSettings {
    std::string database = "sqlite:velmora-cloud.db";
    // How browsers reach the service (sign-in pages, OpenID Connect return
    // address); "http://" + listen when not set.
    std::string publicURL;
    InputLimits limits;

    int64_t tokenLifetime = int64_t{30} * 86400;  // seconds
    int64_t anonymousSyncsPerHour = 12;  // 0: no limit
    int64_t deviceSignupsPerHour = 30;   // new anonymous accounts per client address; 0: no limit
    int64_t signInFailuresPerEmail = 5;  // per 15 minutes
    int64_t signInFailuresPerAddress = 20;
    int64_t registrationsPerHour = 10;  // per client address

    int64_t priceWindow = int64_t{7} * 86400;
    int64_t queryLogRetention = int64_t{30} * 86400;
    AggregationRules aggregation;
    // A cached crowd answer is rebuilt at the latest after this, so reports
    // leave it as they age out of the window even when nobody syncs.
    int64_t crowdCacheMaxAge = 3600;

    // Exact addresses a browser sign-in may return to.
    std::vector<std::string> redirects{"http://127.0.0.1:9274/auth/callback"};
    bool registration = true;
    OidcSettings oidc;
    // When not empty, the only realms prices are accepted and answered for.
    std::vector<std::string> realms;
    KnowledgeSettings knowledge;
    WclSettings wcl;
};

// Parses argv (and the VELMORA_CLOUD_* environment). `exitCode` is set when
// the program should end at once (--help, a malformed command line), with
// the text to print in `output`.
struct ParsedCommandLine {
    Config config;
    bool exit = false;
    int exitCode = 0;
    std::string output;
};
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace velmora::cloudservice
