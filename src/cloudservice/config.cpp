/*
 * Turns the command line and environment into a Config, or into a text and exit code for ending at
 * once. CLI11 writes most values straight into the Config; values needing conversion or a file go
 * through locals first. After parsing, the checks that span several options run in order, and the
 * first problem ends the work. Callers must look at `exit` before using the Config, because a
 * refusal leaves it partly filled.
 */
#include "cloudservice/config.hpp"

#include <fstream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "cloudservice/crowd/price_request.hpp"
#include "core/text.hpp"
#include "net/address_policy.hpp"

namespace velmora::cloudservice {
namespace {

// Reads the whole file unchanged, line ends included. Only a failure to open is reported; an empty
// file gives an empty string, which the callers below turn into their own refusals.
Result<std::string> readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(fmt::format("cannot read {}", path));
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Removes every trailing slash, not just one, so that a path can be appended with a single slash.
std::string stripSlash(std::string url) {
    while (url.ends_with('/')) url.pop_back();
    return url;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    Config& c = parsed.config;
    // Config counts these in seconds, the options in days. The defaults are converted before the
    // options are added because the help text shows the values held at that moment: 2592000
    // seconds appear as 30 days.
    int64_t tokenDays = c.tokenLifetime / 86400;
    int64_t windowDays = c.priceWindow / 86400;
    int64_t logDays = c.queryLogRetention / 86400;
    bool noRegistration = false;
    std::string realmsFile;
    std::string oidcSecretFile;
    std::string modelKeyFile;
    WclOptionTexts wclTexts;

    CLI::App app{
        "velmora-cloud: the Velmora Cloud service (sign-in, character and price sync, crowd prices).\n"
        "Every option can also be set through the environment variable shown beside it.",
        "velmora-cloud"};
    // Has to come before the first add_option, since each option copies these defaults when it is
    // added.
    app.option_defaults()->always_capture_default();
    app.get_formatter()->column_width(44);

    // Options are bound to their variables by reference, so those must live until app.parse is
    // done. An environment variable is used only when its option is absent from the command line.
    app.add_option("--listen", c.listen, "Address and port to listen on (HOST:PORT)")
        ->envname("VELMORA_CLOUD_LISTEN");
    app.add_option("--database", c.database,
                   "Where to store everything: sqlite:PATH (one file, WAL) or postgresql://USER@HOST:PORT/DB")
        ->envname("VELMORA_CLOUD_DATABASE");
    app.add_option("--public-url", c.publicURL,
                   "Address browsers use to reach the service (default: http:// + --listen)")
        ->envname("VELMORA_CLOUD_PUBLIC_URL");
    app.add_option("--threads", c.threads, "Requests served at once (also the most database connections)")
        ->envname("VELMORA_CLOUD_THREADS")
        ->check(CLI::Range(1, 1024));
    app.add_option("--max-body", c.maxBody, "Largest request body in bytes; larger ones are answered 413")
        ->envname("VELMORA_CLOUD_MAX_BODY")
        ->check(CLI::Range(size_t{1024}, size_t{1} << 30));
    app.add_option("--max-items", c.limits.maxItems, "Most items in one price sync")
        ->envname("VELMORA_CLOUD_MAX_ITEMS")
        ->check(CLI::Range(size_t{1}, size_t{10'000'000}));
    // The range also keeps the later conversion small: 3650 days are 315360000 seconds, far inside
    // int64_t.
    app.add_option("--token-days", tokenDays, "Days a sign-in token stays valid")
        ->envname("VELMORA_CLOUD_TOKEN_DAYS")
        ->check(CLI::Range(int64_t{1}, int64_t{3650}));
    // Zero has to pass the check here and in the next option, because it means no limit.
    app.add_option(
           "--anonymous-syncs-per-hour", c.anonymousSyncsPerHour,
           "Price syncs an anonymous device may make per hour (0: no limit); signed-in users have none")
        ->envname("VELMORA_CLOUD_ANONYMOUS_SYNCS_PER_HOUR")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--device-signups-per-hour", c.deviceSignupsPerHour,
                   "New anonymous devices per client address and hour (0: no limit)")
        ->envname("VELMORA_CLOUD_DEVICE_SIGNUPS_PER_HOUR")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--price-window-days", windowDays, "Days a price report counts for the crowd prices")
        ->envname("VELMORA_CLOUD_PRICE_WINDOW_DAYS")
        ->check(CLI::Range(int64_t{1}, int64_t{365}));
    // Sets only the multiple. A price must also lie further off than minimumSpread, which has no
    // option here, before it is left out.
    app.add_option(
           "--outlier-mads", c.aggregation.outlierMADs,
           "A contributor's price further than this many median absolute deviations from the median is "
           "left out")
        ->envname("VELMORA_CLOUD_OUTLIER_MADS")
        ->check(CLI::Range(1.0, 1000.0));
    app.add_option("--query-log-days", logDays, "Days the question log of signed-in users is kept")
        ->envname("VELMORA_CLOUD_QUERY_LOG_DAYS")
        ->check(CLI::Range(int64_t{1}, int64_t{3650}));
    // Giving this option replaces the built-in callback address instead of adding to it, so that
    // address must be listed again if it is still wanted.
    app.add_option("--redirect", c.redirects,
                   "Address a browser sign-in may return to, exactly; repeat or separate with commas")
        ->envname("VELMORA_CLOUD_REDIRECTS")
        ->delimiter(',');
    // The flag is the reverse of Config's `registration`, so it is held in a local and inverted
    // after parsing.
    app.add_flag("--no-registration", noRegistration,
                 "Refuse new e-mail accounts on the built-in sign-in form")
        ->envname("VELMORA_CLOUD_NO_REGISTRATION");
    app.add_flag("--trust-forwarded-for", c.trustForwardedFor,
                 "Take the client address from X-Forwarded-For (only behind a reverse proxy you run)")
        ->envname("VELMORA_CLOUD_TRUST_FORWARDED_FOR");
    app.add_option("--realms", realmsFile,
                   "File with the realms to accept, one per line (default: any well-formed realm name)")
        ->envname("VELMORA_CLOUD_REALMS_FILE");
    app.add_option("--oidc-issuer", c.oidc.issuer,
                   "OpenID Connect issuer for browser sign-in, e.g. https://accounts.google.com "
                   "(default: the built-in e-mail and password form)")
        ->envname("VELMORA_CLOUD_OIDC_ISSUER");
    app.add_option("--oidc-client-id", c.oidc.clientID, "OpenID Connect client id")
        ->envname("VELMORA_CLOUD_OIDC_CLIENT_ID");
    app.add_option("--oidc-client-secret-file", oidcSecretFile,
                   "File holding the OpenID Connect client secret (or set VELMORA_CLOUD_OIDC_CLIENT_SECRET)")
        ->envname("VELMORA_CLOUD_OIDC_CLIENT_SECRET_FILE");
    // These two areas add their own options; their finishing steps at the end of this function
    // need the parsed values.
    addKnowledgeOptions(app, c.knowledge, modelKeyFile);
    addWclOptions(app, c.wcl, wclTexts);

    std::ostringstream out;
    std::ostringstream err;
    // CLI11 reports --help through the same exception type as a malformed command line. app.exit
    // writes the text to one of the two streams and returns the code, which is 0 for help.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        parsed.exit = true;
        parsed.exitCode = app.exit(e, out, err);
        parsed.output = out.str() + err.str();
        return parsed;
    }

    // Ends parsing for problems CLI11 cannot see by itself, with exit code 2. It returns a copy of
    // `parsed`, so each use must be returned at once.
    auto refuse = [&](const std::string& message) {
        parsed.exit = true;
        parsed.exitCode = 2;
        parsed.output = "velmora-cloud: " + message + "\n";
        return parsed;
    };

    std::string host;
    int port = 0;
    // Host and port are split only to check the form; the Config keeps the text as given. This
    // comes before the public address is built from it.
    if (!splitListen(c.listen, host, port)) return refuse("--listen: expected HOST:PORT, got " + c.listen);
    c.tokenLifetime = tokenDays * 86400;
    c.priceWindow = windowDays * 86400;
    c.queryLogRetention = logDays * 86400;
    c.registration = !noRegistration;
    c.publicURL = stripSlash(c.publicURL.empty() ? "http://" + c.listen : c.publicURL);
    if (!c.publicURL.starts_with("http://") && !c.publicURL.starts_with("https://")) {
        return refuse("--public-url: expected an http:// or https:// address");
    }
    // Trimming comes first, so that blank entries become empty and are erased. "a, ,b" ends as the
    // two entries "a" and "b".
    for (auto& redirect : c.redirects) redirect = std::string(text::trim(redirect));
    std::erase(c.redirects, std::string());
    if (c.redirects.empty()) return refuse("--redirect: at least one address is needed");

    if (!realmsFile.empty()) {
        auto list = readTextFile(realmsFile);
        if (!list) return refuse("--realms: " + list.error().message());
        std::istringstream lines(*list);
        for (std::string line; std::getline(lines, line);) {
            // A line that checkRealm does not accept is skipped without a message. What is stored
            // is the form checkRealm returns, not the raw line.
            auto realm = checkRealm(line);
            if (realm) c.realms.push_back(*realm);
        }
        // An empty list means that any realm is accepted, so a file without a usable name must be
        // refused; otherwise it would lift the very restriction it was meant to set.
        if (c.realms.empty()) return refuse("--realms: the file names no realm");
    }

    // The issuer alone switches OpenID Connect on. Without it, a client id or secret file is left
    // unchecked and the file is not read.
    if (c.oidc.configured()) {
        c.oidc.issuer = stripSlash(c.oidc.issuer);
        // The ID token is trusted because it comes straight from the issuer over TLS.
        if (!net::isHttpsOrLoopback(c.oidc.issuer)) {
            return refuse("--oidc-issuer must be an https:// address (plain http:// only on this machine): " +
                          c.oidc.issuer);
        }
        // A non-empty environment variable wins, and the secret file is then not opened. An empty
        // variable counts as unset.
        if (const char* secret = std::getenv("VELMORA_CLOUD_OIDC_CLIENT_SECRET"); secret && *secret) {
            c.oidc.clientSecret = secret;
        } else if (!oidcSecretFile.empty()) {
            auto secretText = readTextFile(oidcSecretFile);
            if (!secretText) return refuse("--oidc-client-secret-file: " + secretText.error().message());
            // Text files usually end in a newline, which would otherwise become part of the
            // secret. The value from the environment is taken untrimmed.
            c.oidc.clientSecret = std::string(text::trim(*secretText));
        }
        if (c.oidc.clientID.empty()) return refuse("--oidc-client-id is needed with --oidc-issuer");
        if (c.oidc.clientSecret.empty()) {
            return refuse("an OpenID Connect client secret is needed with --oidc-issuer");
        }
    }
    if (auto problem = finishWclSettings(c.wcl, wclTexts); !problem.empty()) return refuse(problem);
    if (auto knowledge = finishKnowledgeOptions(c.knowledge, modelKeyFile); !knowledge) {
        return refuse(knowledge.error().message());
    }
    return parsed;
}

}  // namespace velmora::cloudservice
