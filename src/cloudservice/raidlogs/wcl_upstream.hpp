#pragma once
// The service's side of the Warcraft Logs v2 API: a client-credentials token
// kept until shortly before it expires, and GraphQL queries whose caller
// values travel only as variables. Outgoing requests are bounded in rate, in
// number at once and in time; every failure comes back as the status to
// answer (404 for what Warcraft Logs does not know, 502 when it fails, 503
// when the service's own bounds refuse).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloudservice/http/reply.hpp"
#include "cloudservice/raidlogs/wcl_settings.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class WclUpstream {
public:
    WclUpstream(WclSettings settings, const Clock& clock);

    bool configured() const { return settings_.configured(); }
    // A token is at hand (cached, or fetched now).
    Checked<bool> connect();
    // The "data" object of the answer to `document` with `variables`.
    Checked<nlohmann::json> query(std::string_view document, const nlohmann::json& variables);

private:
    Checked<std::string> token(bool renew);
    Checked<std::string> fetchToken();
    // A slot in the rate and the concurrency bounds; false when there is none.
    bool admit();

    WclSettings settings_;
    const Clock& clock_;

    std::mutex tokenMutex_;
    std::string token_;
    int64_t tokenExpiresAt_ = 0;
    // A refused or failed token request is not repeated for a while.
    int64_t tokenFailedAt_ = 0;
    Refusal tokenFailure_;

    std::mutex rateMutex_;
    double allowance_ = 0;
    std::chrono::steady_clock::time_point refilledAt_;
    std::counting_semaphore<1024> inFlight_;

    friend class InFlightSlot;
};

}  // namespace velmora::cloudservice
