#include "cloudservice/service.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

#include <fmt/format.h>

#include "cloudservice/crypto.hpp"
#include "cloudservice/knowledge_base.hpp"
#include "cloudservice/oidc.hpp"
#include "cloudservice/schema.hpp"
#include "cloudservice/wcl_proxy.hpp"
#include "core/log.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr size_t kMaxTokenLength = 512;

bool isJson(const Request& request) {
    const std::string type = request.header("content-type");
    return type == "application/json" || type.starts_with("application/json;");
}

bool isApi(const Request& request) {
    const auto& s = request.segments;
    if (!s.empty() && s[0] == "api") return true;
    return s.size() == 2 && s[0] == "auth" && (s[1] == "device" || s[1] == "me" || s[1] == "logout");
}

Reply methodNotAllowed(const char* allowed) {
    return Reply::error(405, "method not allowed").header("Allow", allowed);
}

}  // namespace

Service::Service(Config config, std::unique_ptr<sql::Pool> pool, const Clock& clock)
    : config_(std::move(config)),
      storage_(std::move(pool)),
      clock_(clock),
      wcl_(std::make_unique<WclProxy>(config_.wcl, clock)),
      raidLogsPerAccount_(config_.wcl.lookUpsPerHour, 3600),
      raidLogsPerAddress_(config_.wcl.lookUpsPerHour, 3600) {
    if (config_.oidc.configured()) {
        oidc_ = std::make_unique<OidcProvider>(config_.oidc, config_.publicURL + "/auth/google/callback");
    }
    knowledge_ = std::make_unique<KnowledgeBase>(config_.knowledge);
}

Service::~Service() {
    {
        std::lock_guard lock(maintenanceMutex_);
        stopping_ = true;
    }
    maintenanceWake_.notify_all();
    if (maintenance_.joinable()) maintenance_.join();
}

Reply Service::handle(const Request& request) {
    try {
        const auto& s = request.segments;
        const std::string& m = request.method;
        const bool get = m == "GET" || m == "HEAD";
        if (isApi(request)) {
            // The program's client is no browser: a page of any site that
            // tries to call the service is refused, preflight or not.
            if (!request.header("origin").empty())
                return Reply::error(403, "cross-origin requests are not allowed");
            if (m == "POST" && !isJson(request))
                return Reply::error(415, "expected Content-Type: application/json");
        }
        if (s.size() == 1 && s[0] == "health") return get ? health() : methodNotAllowed("GET");
        if (s.size() == 2 && s[0] == "auth") {
            if (s[1] == "device") return m == "POST" ? deviceSignIn(request) : methodNotAllowed("POST");
            if (s[1] == "me") return get ? me(request) : methodNotAllowed("GET");
            if (s[1] == "logout") return m == "POST" ? signOut(request) : methodNotAllowed("POST");
            if (s[1] == "google") return get ? browserSignIn(request) : methodNotAllowed("GET");
            if (s[1] == "login") return m == "POST" ? formSignIn(request) : methodNotAllowed("POST");
        }
        if (s.size() == 3 && s[0] == "auth" && s[1] == "google" && s[2] == "callback" && oidc_) {
            return get ? providerReturn(request) : methodNotAllowed("GET");
        }
        if (s.size() == 2 && s[0] == "api" && s[1] == "log-query") {
            return m == "POST" ? logQuery(request) : methodNotAllowed("POST");
        }
        if (s.size() == 2 && s[0] == "api" && (s[1] == "retrieve" || s[1] == "chat")) {
            if (m != "POST") return methodNotAllowed("POST");
            return s[1] == "retrieve" ? retrieve(request) : chat(request);
        }
        if (s.size() >= 3 && s[0] == "api" && s[1] == "wcl") {
            return get ? raidLogs(request) : methodNotAllowed("GET");
        }
        if (s.size() >= 3 && s[0] == "api" && s[1] == "analytics") {
            if (s.size() == 4 && s[2] == "sync" && s[3] == "characters") {
                return m == "POST" ? syncCharacters(request) : methodNotAllowed("POST");
            }
            if (s.size() == 4 && s[2] == "sync" && s[3] == "prices") {
                return m == "POST" ? syncPrices(request) : methodNotAllowed("POST");
            }
            if (s.size() == 3 && s[2] == "characters")
                return get ? listCharacters(request) : methodNotAllowed("GET");
            if (s.size() == 4 && s[2] == "crowd" && s[3] == "realms") {
                return get ? crowdRealms() : methodNotAllowed("GET");
            }
            if (s.size() == 6 && s[2] == "crowd" && s[3] == "prices") {
                return get ? crowdPrices(s[4], s[5]) : methodNotAllowed("GET");
            }
        }
        return Reply::error(404, "not found");
    } catch (const std::exception& e) {
        log::info("Warning: request failed: {}", e.what());
        return Reply::error(500, "internal error");
    }
}

Checked<Account> Service::authenticate(const Request& request) {
    const std::string header = request.header("authorization");
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size()) return refuse(401, "authentication required");
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) {
            return refuse(401, "authentication required");
        }
    }
    const std::string token = header.substr(scheme.size());
    if (token.empty() || token.size() > kMaxTokenLength) return refuse(401, "invalid or expired token");
    auto account = storage_.accountByToken(crypto::tokenHash(token), clock_.now());
    if (!account) {
        log::info("Warning: token lookup failed: {}", account.error().message());
        return refuse(503, "database unavailable");
    }
    if (!*account) return refuse(401, "invalid or expired token");
    return std::move(**account);
}

Checked<std::string> Service::createToken(const Account& account) {
    const int64_t now = clock_.now();
    std::string token = crypto::randomToken();
    if (auto stored =
            storage_.addToken(account.id, crypto::tokenHash(token), now, now + config_.tokenLifetime);
        !stored) {
        log::info("Warning: cannot store a token: {}", stored.error().message());
        return refuse(503, "database unavailable");
    }
    return token;
}

Reply Service::issueToken(const Account& account, bool anonymous) {
    auto token = createToken(account);
    if (!token) return token.error().reply();
    return Reply::json(json{{"token", *token},
                            {"user_id", account.publicID},
                            {"is_anonymous", anonymous},
                            {"expires_at", isoTime(clock_.now() + config_.tokenLifetime)}});
}

bool Service::knownRealm(const std::string& realm) const {
    return config_.realms.empty() ||
           std::find(config_.realms.begin(), config_.realms.end(), realm) != config_.realms.end();
}

Reply Service::raidLogs(const Request& request) {
    // The health check says only whether Warcraft Logs is configured and
    // reached (its token is kept); programs ask it before anyone signs in.
    if (request.segments.size() == 3 && request.segments[2] == "health") return wcl_->handle(request);
    // Every look-up spends the service's Warcraft Logs quota: only the
    // program's signed-in callers (a device counts) may, each within its share.
    auto account = authenticate(request);
    if (!account) return account.error().reply();
    const int64_t now = clock_.now();
    for (auto [limiter, key] : {std::pair{&raidLogsPerAccount_, account->publicID},
                                std::pair{&raidLogsPerAddress_, request.clientAddress}}) {
        if (const int64_t wait = limiter->take(key, now); wait > 0) {
            return Reply::error(429, "too many raid-log look-ups; try again later")
                .header("Retry-After", std::to_string(wait));
        }
    }
    return wcl_->handle(request);
}

Reply Service::health() {
    json answer{
        {"status", "ok"},
        {"service", "velmora-cloud"},
        {"version", VELMORA_CLOUD_VERSION},
        {"database", {{"backend", storage_.backend()}, {"status", "ok"}, {"schema", schemaVersion()}}}};
    answer["knowledge"] = knowledgeHealth();
    bool healthy = answer["knowledge"]["status"] == "ok";
    if (auto ping = storage_.ping(); !ping) {
        // The database's own words may name hosts, users or paths: the log has them.
        log::info("Warning: /health: the database cannot be reached: {}", ping.error().message());
        answer["database"]["status"] = "unreachable";
        healthy = false;
    }
    if (healthy) return Reply::json(answer);
    answer["status"] = "unhealthy";
    return Reply::json(answer, 503);
}

Reply Service::deviceSignIn(const Request& request) {
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto deviceID = readDeviceID(*body);
    if (!deviceID) return deviceID.error().reply();
    auto existing = storage_.deviceAccount(*deviceID);
    if (!existing) return Reply::error(503, "database unavailable");
    if (*existing) return issueToken(**existing, true);

    // New anonymous accounts are free; a limit per address keeps one machine
    // from making crowds of them.
    const int64_t now = clock_.now();
    if (config_.deviceSignupsPerHour > 0) {
        auto made = storage_.attempts("device", request.clientAddress, now - 3600);
        if (!made) return Reply::error(503, "database unavailable");
        if (*made >= config_.deviceSignupsPerHour) {
            return Reply::error(429, "too many new devices from this address; try again later")
                .header("Retry-After", "3600");
        }
        if (auto recorded = storage_.recordAttempt("device", request.clientAddress, now); !recorded) {
            return Reply::error(503, "database unavailable");
        }
    }
    auto created = storage_.createDeviceAccount(*deviceID, now);
    if (!created) {
        log::info("Warning: cannot create a device account: {}", created.error().message());
        return Reply::error(503, "database unavailable");
    }
    return issueToken(*created, true);
}

Reply Service::me(const Request& request) {
    auto account = authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    return Reply::json(json{{"id", account->publicID},
                            {"email", account->email},
                            {"name", account->name},
                            {"picture", account->picture},
                            {"created_at", isoTime(account->createdAt)},
                            {"is_anonymous", account->anonymous}});
}

Reply Service::signOut(const Request& request) {
    auto account = authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    const std::string header = request.header("authorization");
    const std::string token = header.substr(7);
    if (auto revoked = storage_.revokeToken(crypto::tokenHash(token), clock_.now()); !revoked) {
        return Reply::error(503, "database unavailable");
    }
    return Reply::json(json{{"status", "signed out"}});
}

Result<PruneCounts> Service::maintain() {
    const int64_t now = clock_.now();
    PruneBefore before;
    before.tokens = now - 86400;
    before.flows = now;
    before.attempts = now - 86400;
    before.syncs = now - 86400;
    before.queryLog = now - config_.queryLogRetention;
    before.prices = now - config_.priceWindow - 86400;
    return storage_.prune(before);
}

void Service::startMaintenance(std::chrono::seconds every) {
    if (maintenance_.joinable()) return;
    maintenance_ = std::thread([this, every] {
        std::unique_lock lock(maintenanceMutex_);
        while (!stopping_) {
            lock.unlock();
            if (auto counts = maintain(); !counts) {
                log::info("Warning: maintenance failed: {}", counts.error().message());
            } else if (counts->tokens || counts->queryLog || counts->prices) {
                log::info("maintenance: removed {} tokens, {} logged questions, {} price reports",
                          counts->tokens, counts->queryLog, counts->prices);
            }
            lock.lock();
            maintenanceWake_.wait_for(lock, every, [this] { return stopping_; });
        }
    });
}

}  // namespace velmora::cloudservice
