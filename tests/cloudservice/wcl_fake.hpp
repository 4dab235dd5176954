#pragma once
// A stand-in Warcraft Logs on a loopback port: an OAuth token endpoint that
// checks the client-credentials request, and a GraphQL endpoint that checks
// the bearer token and answers the service's queries from small fixtures.

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::testing {

class FakeWarcraftLogs {
public:
    static constexpr const char* kClientID = "wcl-client";
    static constexpr const char* kClientSecret = "wcl-secret";

    FakeWarcraftLogs();
    ~FakeWarcraftLogs();
    FakeWarcraftLogs(const FakeWarcraftLogs&) = delete;
    FakeWarcraftLogs& operator=(const FakeWarcraftLogs&) = delete;

    std::string tokenURL() const;
    std::string apiURL() const;

    // One GraphQL request as it arrived.
    struct Received {
        std::string operation;
        std::string document;
        nlohmann::json variables;
    };
    std::vector<Received> received() const;
    int queries() const { return queries_.load(); }
    int tokenRequests() const { return tokenRequests_.load(); }
    // Every token issued so far stops being accepted.
    void revokeTokens();

    // Answer every GraphQL request with this status (0: the fixtures).
    std::atomic<int> failStatus{0};
    // Wait this long before answering a GraphQL request.
    std::atomic<int> delayMs{0};
    std::atomic<int64_t> tokenLifetime{3600};
    // Rows per damage table of the fight summary (for large answers).
    std::atomic<int> tableRows{2};

private:
    void token(const httplib::Request& req, httplib::Response& res);
    void graphql(const httplib::Request& req, httplib::Response& res);
    nlohmann::json answer(const std::string& operation, const nlohmann::json& variables) const;

    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> queries_{0};
    std::atomic<int> tokenRequests_{0};
    mutable std::mutex mutex_;
    std::set<std::string> validTokens_;
    std::vector<Received> received_;
    std::atomic<bool> stopping_{false};
};

}  // namespace velmora::testing
