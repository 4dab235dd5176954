/*
 * Runs GraphQL queries against Warcraft Logs and turns each failure into a status for the
 * service's own answer. A query passes the per-minute allowance, takes a concurrency slot, gets a
 * bearer token and only then goes out; a 401 brings a new token and one more try. The token and
 * its last failure are shared under tokenMutex_, the allowance under rateMutex_, and the two locks
 * are never held together. connect only makes sure of a token and uses neither allowance nor
 * slots.
 */
#include "cloudservice/raidlogs/wcl_upstream.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "cloudservice/crypto.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "net/http_client.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr size_t kMaxAnswer = size_t{16} * 1024 * 1024;
constexpr int64_t kTokenRetryAfter = 30;  // seconds after a failed token request

// Upstream text in an answer of ours: one short printable line.
std::string shortText(std::string_view text) {
    std::string out(text.substr(0, 200));
    for (char& c : out) {
        // Without the cast, bytes from 0x80 up could be negative chars and count as control
        // characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    return out;
}

// What a GraphQL error says, as the status to answer.
Refusal graphqlRefusal(const std::string& message) {
    // The 404 markers are tried first, so "private report not found" gives 404 and not 403.
    const std::string l = text::asciiLower(message);
    for (const char* marker : {"does not exist", "not found", "could not find", "no such", "invalid report",
                               "unknown report", "invalid encounter", "invalid zone"}) {
        if (l.find(marker) != std::string::npos) return Refusal{404, "Warcraft Logs: " + shortText(message)};
    }
    if (l.find("permission") != std::string::npos || l.find("private") != std::string::npos) {
        return Refusal{403, "Warcraft Logs: " + shortText(message)};
    }
    return Refusal{502, "Warcraft Logs: " + shortText(message)};
}

}  // namespace

// Holds one of the concurrent upstream slots for its lifetime.
class InFlightSlot {
public:
    // May come back without a slot once `wait` is over, so callers must ask held() before going
    // on.
    explicit InFlightSlot(WclUpstream& upstream, std::chrono::milliseconds wait)
        : upstream_(upstream), held_(upstream.inFlight_.try_acquire_for(wait)) {}
    ~InFlightSlot() {
        // Releasing a slot that was never taken would let one more request through than
        // configured.
        if (held_) upstream_.inFlight_.release();
    }
    InFlightSlot(const InFlightSlot&) = delete;
    InFlightSlot& operator=(const InFlightSlot&) = delete;
    bool held() const { return held_; }

private:
    WclUpstream& upstream_;
    bool held_;
};

// Starts with a full burst, 12 requests at 120 a minute. The slots are clamped to the semaphore's
// maximum of 1024 and to at least 1, since with 0 no query could ever run.
WclUpstream::WclUpstream(WclSettings settings, const Clock& clock)
    : settings_(std::move(settings)),
      clock_(clock),
      allowance_(std::max(1.0, settings_.requestsPerMinute / 10.0)),
      refilledAt_(std::chrono::steady_clock::now()),
      inFlight_(std::clamp(settings_.concurrent, 1, 1024)) {}

// A token bucket, refilled on each call by the time since the last. At 120 a minute it gains 2 a
// second and holds at most 12, so once it is empty the next request passes half a second later.
bool WclUpstream::admit() {
    std::lock_guard lock(rateMutex_);
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - refilledAt_).count();
    // Moved on even when the call is refused; what was earned so far stays in allowance_, so no
    // time counts twice.
    refilledAt_ = now;
    // At 5 a minute a tenth is 0.5, and a bucket that small could never admit anything, hence the
    // floor of 1.
    const double burst = std::max(1.0, settings_.requestsPerMinute / 10.0);
    allowance_ = std::min(burst, allowance_ + seconds * settings_.requestsPerMinute / 60.0);
    if (allowance_ < 1.0) return false;
    allowance_ -= 1.0;
    return true;
}

Checked<bool> WclUpstream::connect() {
    if (!configured()) return refuse(503, "Warcraft Logs is not configured on this service");
    auto t = token(false);
    if (!t) return std::unexpected(t.error());
    return true;
}

// The lock is held through the fetch, so callers arriving meanwhile wait and find the new token
// instead of each asking for one. `renew` skips both the kept token and the pause after a failure.
Checked<std::string> WclUpstream::token(bool renew) {
    std::lock_guard lock(tokenMutex_);
    const int64_t now = clock_.now();
    if (!renew && !token_.empty() && now < tokenExpiresAt_) return token_;
    if (!renew && tokenFailedAt_ != 0 && now - tokenFailedAt_ < kTokenRetryAfter) {
        return std::unexpected(tokenFailure_);
    }
    // Cleared first, so a failed renewal leaves no old token for a later call to pick up.
    token_.clear();
    auto fetched = fetchToken();
    if (!fetched) {
        tokenFailedAt_ = now;
        tokenFailure_ = fetched.error();
        return fetched;
    }
    tokenFailedAt_ = 0;
    return token_;
}

// Called with the token lock held; sets token_ and its expiry.
Checked<std::string> WclUpstream::fetchToken() {
    net::Request request;
    request.method = "POST";
    request.url = settings_.tokenURL;
    request.timeout = settings_.timeout;
    request.maxResponseBytes = size_t{64} * 1024;
    request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    request.headers.push_back({"Accept", "application/json"});
    request.headers.push_back(
        {"Authorization", crypto::basicAuthorization(settings_.clientID + ":" + settings_.clientSecret)});
    request.body = "grant_type=client_credentials";
    auto response = net::perform(request);
    if (!response) {
        log::info("Warning: Warcraft Logs token request failed: {}", response.error().message());
        return refuse(502, "Warcraft Logs cannot be reached: " + response.error().message());
    }
    // Answered as 502 and not 401, because it is the service's login that failed, not the
    // caller's.
    if (response->status == 400 || response->status == 401 || response->status == 403) {
        log::info("Warning: Warcraft Logs refused the client credentials (status {})", response->status);
        return refuse(502, "Warcraft Logs refused the service's client credentials");
    }
    if (response->status != 200) {
        log::info("Warning: Warcraft Logs token request answered status {}", response->status);
        return refuse(502, fmt::format("Warcraft Logs answered status {}", response->status));
    }
    // With exceptions off, bad JSON gives a discarded value, which is no object and fails the
    // check below.
    const json answer = json::parse(response->body, nullptr, false);
    const auto access = answer.is_object() ? answer.find("access_token") : answer.end();
    if (!answer.is_object() || access == answer.end() || !access->is_string() ||
        access->get_ref<const std::string&>().empty()) {
        return refuse(502, "Warcraft Logs sent a token answer without a token");
    }
    int64_t lifetime = 3600;
    if (auto it = answer.find("expires_in"); it != answer.end() && it->is_number()) {
        lifetime = it->get<int64_t>();
    }
    // Renewed a little before the end, so no request carries a token that
    // expires on the way.
    const int64_t margin = std::clamp<int64_t>(lifetime / 10, 5, 300);
    token_ = access->get<std::string>();
    // A lifetime of 3600 lasts 3300 seconds here (a tenth is 360, cut to 300), and one of 20 lasts
    // 15. One of 3 would come to -2, so it is raised to 1.
    tokenExpiresAt_ = clock_.now() + std::max<int64_t>(lifetime - margin, 1);
    return token_;
}

Checked<json> WclUpstream::query(std::string_view document, const json& variables) {
    if (!configured()) return refuse(503, "Warcraft Logs is not configured on this service");
    // The allowance is spent before the wait for a slot, so a query that finds no slot has still
    // used it.
    if (!admit()) return refuse(503, "too many raid-log look-ups right now; try again shortly");
    InFlightSlot slot(*this, settings_.timeout);
    if (!slot.held()) return refuse(503, "too many raid-log look-ups right now; try again shortly");

    net::Request request;
    request.method = "POST";
    request.url = settings_.apiURL;
    request.timeout = settings_.timeout;
    request.maxResponseBytes = kMaxAnswer;
    request.headers.push_back({"Content-Type", "application/json"});
    request.headers.push_back({"Accept", "application/json"});
    request.body = json{{"query", document}, {"variables", variables}}.dump();

    Result<net::Response> response = fail("not sent");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A token Warcraft Logs no longer accepts is replaced once.
        auto bearer = token(attempt > 0);
        if (!bearer) return std::unexpected(bearer.error());
        // Keeps Content-Type and Accept and drops the first attempt's Authorization. Another fixed
        // header above needs a higher number here.
        request.headers.resize(2);
        request.headers.push_back({"Authorization", "Bearer " + *bearer});
        response = net::perform(request);
        if (!response || response->status != 401) break;
    }
    if (!response) {
        log::info("Warning: Warcraft Logs request failed: {}", response.error().message());
        return refuse(502, "Warcraft Logs cannot be reached: " + response.error().message());
    }
    if (response->status == 429) return refuse(503, "Warcraft Logs rate limit reached; try again later");
    // A 401 that gets this far was given to a renewed token as well.
    if (response->status == 401 || response->status == 403) {
        return refuse(502, "Warcraft Logs refused the service's client credentials");
    }
    if (response->status != 200) {
        log::info("Warning: Warcraft Logs answered status {}", response->status);
        return refuse(502, fmt::format("Warcraft Logs answered status {}", response->status));
    }
    json answer = json::parse(response->body, nullptr, false);
    if (!answer.is_object()) return refuse(502, "Warcraft Logs sent an answer that is not JSON");
    auto data = answer.find("data");
    const bool hasData = data != answer.end() && data->is_object();
    if (auto errors = answer.find("errors"); errors != answer.end() && errors->is_array() && !errors->empty()) {
        const json& first = errors->front();
        std::string message = "unknown error";
        if (first.is_object() && first.contains("message") && first["message"].is_string()) {
            message = first["message"].get<std::string>();
        }
        // Only the first error decides. With data present, an unrecognised message (502) is logged
        // and the data returned, while "not found" (404) is refused all the same.
        Refusal refusal = graphqlRefusal(message);
        // A failure beside data that came back is the route's to judge.
        if (refusal.status != 502 || !hasData) return std::unexpected(refusal);
        log::info("Warning: Warcraft Logs reported: {}", shortText(message));
    }
    if (!hasData) return refuse(502, "Warcraft Logs sent an answer without data");
    return std::move(*data);
}

}  // namespace velmora::cloudservice
