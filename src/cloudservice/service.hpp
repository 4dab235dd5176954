#pragma once
// The Velmora Cloud service: answers the requests of the program's cloud
// client (sign-in, sync, crowd prices, question log) and serves the browser
// sign-in. Knows nothing of HTTP framing; the HTTP server hands it requests.

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cloudservice/config.hpp"
#include "cloudservice/crowd_cache.hpp"
#include "cloudservice/knowledge_limits.hpp"
#include "cloudservice/reply.hpp"
#include "cloudservice/storage.hpp"
#include "cloudservice/web.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class OidcProvider;
class KnowledgeBase;
class WclProxy;

class Service {
public:
    // The pool must hold a migrated schema. The clock is injected for tests.
    Service(Config config, std::unique_ptr<sql::Pool> pool, const Clock& clock = SystemClock::instance());
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Answers one request; never throws.
    Reply handle(const Request& request);

    // Removes expired tokens, finished sign-ins, old questions beyond the
    // retention and price reports beyond the window.
    Result<PruneCounts> maintain();
    // Runs maintain() now and then every `every` on a task of its own, until
    // the service ends.
    void startMaintenance(std::chrono::seconds every);

    const Config& config() const { return config_; }
    Storage& storage() { return storage_; }

private:
    // Who a request's bearer token belongs to, or why it has none.
    Checked<Account> authenticate(const Request& request);
    // A new token for the account, stored as its hash.
    Checked<std::string> createToken(const Account& account);
    Reply issueToken(const Account& account, bool anonymous);
    bool knownRealm(const std::string& realm) const;

    Reply health();
    // The raid-log proxy: its health for anyone, look-ups for signed-in
    // callers within their hourly share.
    Reply raidLogs(const Request& request);
    Reply deviceSignIn(const Request& request);
    Reply me(const Request& request);
    Reply signOut(const Request& request);

    Reply browserSignIn(const Request& request);
    Reply formSignIn(const Request& request);
    Reply providerReturn(const Request& request);
    Reply finishSignIn(const AuthFlow& flow, const Account& account);
    Reply backToProgram(const AuthFlow& flow, std::string_view key, std::string_view value, bool clearCookie);
    bool sameBrowser(const Request& request, const AuthFlow& flow) const;
    // The sign-in flow `id` names, still open and begun in this browser, or
    // the page that says why not (`expired` when it is gone).
    std::expected<AuthFlow, Reply> openFlow(const Request& request, std::string_view id, int64_t now,
                                            std::string_view expired);

    Reply syncCharacters(const Request& request);
    Reply listCharacters(const Request& request);
    Reply syncPrices(const Request& request);
    Reply logQuery(const Request& request);

    Reply crowdPrices(const std::string& realm, const std::string& faction);
    Reply crowdRealms();

    // Game knowledge and chat answers (chat_routes.cpp). The caller's key is
    // what the request limits count: the signed-in account, else the address.
    struct Caller {
        std::string key;
        std::optional<Account> account;
    };
    Caller caller(const Request& request);
    Reply retrieve(const Request& request);
    Reply chat(const Request& request);
    nlohmann::json knowledgeHealth() const;

    Config config_;
    Storage storage_;
    const Clock& clock_;
    std::unique_ptr<OidcProvider> oidc_;
    std::unique_ptr<KnowledgeBase> knowledge_;
    std::unique_ptr<WclProxy> wcl_;
    RateLimiter raidLogsPerAccount_;
    RateLimiter raidLogsPerAddress_;
    CrowdCache crowd_;
    std::mutex realmsMutex_;
    std::shared_ptr<const std::string> realmsAnswer_;
    int64_t realmsBuiltAt_ = 0;

    std::mutex maintenanceMutex_;
    std::condition_variable maintenanceWake_;
    bool stopping_ = false;
    std::thread maintenance_;
};

}  // namespace velmora::cloudservice
