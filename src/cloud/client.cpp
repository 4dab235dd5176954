#include "cloud/client.hpp"

#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cloud/response.hpp"
#include "core/json_record.hpp"
#include "model/account_json_value.hpp"
#include "net/http_client.hpp"

namespace velmora::cloud {

using nlohmann::json;

namespace {

// Game texts may hold invalid UTF-8; the service gets U+FFFD instead.
std::string dumpBody(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string statusMessage(std::string_view format, long status) {
    return fmt::format(fmt::runtime(format), status);
}

}  // namespace

std::string escapeSegment(std::string_view value) { return net::percentEncode(value, "$&+:=@"); }

Client::Client(std::string baseURL, std::chrono::milliseconds timeout, std::stop_token cancel)
    : baseURL_(std::move(baseURL)), timeout_(timeout), cancel_(std::move(cancel)) {}

void Client::SetAuthToken(std::string token) {
    std::unique_lock lock(mu_);
    authToken_ = std::move(token);
}

std::string Client::GetAuthToken() const {
    std::shared_lock lock(mu_);
    return authToken_;
}

Result<net::Response> Client::send(std::string_view method, std::string_view path, const std::string* body,
                                   const std::string& token) const {
    net::Request request;
    request.method = std::string(method);
    request.url = baseURL_ + std::string(path);
    request.timeout = timeout_;
    request.cancel = cancel_;
    request.maxResponseBytes = kMaxResponseBytes;
    request.headers.push_back({"Accept", "application/json"});
    if (body) {
        request.body = *body;
        request.headers.push_back({"Content-Type", "application/json"});
    }
    if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
    return net::perform(request);
}

Status Client::HealthCheck() const {
    auto response = send("GET", "/health", nullptr, {});
    if (!response) return failWrapped("health check failed", response.error());
    if (response->status != 200) return fail(statusMessage("service unhealthy: status {}", response->status));
    return {};
}

Result<DeviceAuthResponse> Client::DeviceAuth(std::string_view deviceID) const {
    const std::string body = dumpBody(json{{"device_id", deviceID}});
    return interpret<DeviceAuthResponse>(
        send("POST", "/auth/device", &body, {}),
        {.transport = "failed to send request", .otherStatus = "device auth failed: status {}"});
}

TokenStatus Client::ValidateToken() const {
    const std::string token = GetAuthToken();
    if (token.empty()) return TokenStatus::TokenInvalid;
    auto response = send("GET", "/auth/me", nullptr, token);
    if (!response) return TokenStatus::TokenUnverified;
    if (response->status == 200) return TokenStatus::TokenValid;
    if (response->status == 401 || response->status == 403) return TokenStatus::TokenInvalid;
    return TokenStatus::TokenUnverified;
}

Result<std::optional<UserInfo>> Client::FetchUser() const {
    const std::string token = GetAuthToken();
    if (token.empty()) return fail("no auth token");
    auto response = send("GET", "/auth/me", nullptr, token);
    if (!response) return fail(response.error());
    if (response->status == 401) return fail("token invalid or expired");
    if (response->status != 200) return fail(statusMessage("unexpected status {}", response->status));
    auto user = jsonread::decode<UserInfo>(response->body);
    if (!user) return fail(user.error());
    if (user->Email.empty()) return std::optional<UserInfo>();
    return std::optional<UserInfo>(std::move(*user));
}

Result<ChatResponse> Client::Chat(const model::AccountData* account, std::string_view question,
                                  const std::vector<ChatMessage>& history) const {
    json request{{"userContext", account ? model::toJsonValue(*account) : json(nullptr)},
                 {"question", question},
                 {"conversationHistory", history}};
    const std::string body = dumpBody(request);
    return interpret<ChatResponse>(send("POST", "/api/chat", &body, GetAuthToken()), {"failed to send request"});
}

Result<PriceSyncResponse> Client::SyncPrices(const PriceSyncRequest& request) const {
    const std::string body = dumpBody(json(request));
    return interpret<PriceSyncResponse>(send("POST", "/api/analytics/sync/prices", &body, GetAuthToken()),
                                        {.transport = "failed to send request",
                                         .specialStatus = 429,
                                         .special = "rate limit exceeded - sign in for unlimited syncs"});
}

Result<CharacterSyncResponse> Client::SyncCharacters(const std::vector<CharacterSyncRequest>& characters) const {
    // The token read here is the one sent, even if it is cleared meanwhile.
    const std::string token = GetAuthToken();
    if (token.empty()) return fail("not authenticated");
    const std::string body = dumpBody(json(characters));
    return interpret<CharacterSyncResponse>(send("POST", "/api/analytics/sync/characters", &body, token),
                                            {.transport = "failed to send request",
                                             .specialStatus = 401,
                                             .special = "authentication expired - please log in again"});
}

Result<CrowdPricesResponse> Client::GetCrowdPrices(std::string_view realm, std::string_view faction) const {
    const std::string path = "/api/analytics/crowd/prices/" + escapeSegment(realm) + "/" + escapeSegment(faction);
    return interpret<CrowdPricesResponse>(send("GET", path, nullptr, {}), {"failed to get crowd prices"});
}

namespace {
struct RealmList {
    std::vector<CrowdRealm> realms;
};
constexpr auto kRealmList =
    jsonrecord::describe<RealmList>("realm list", jsonrecord::field("realms", &RealmList::realms));
void from_json(const json& j, RealmList& value) { jsonrecord::read(j, value, kRealmList); }
}  // namespace

Result<std::vector<CrowdRealm>> Client::GetCrowdRealms() const {
    auto decoded = interpret<RealmList>(send("GET", "/api/analytics/crowd/realms", nullptr, {}),
                                        {"failed to get crowd realms"});
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return std::move(decoded->realms);
}

Status Client::LogQuery(const QueryLogRequest& request) const {
    const std::string token = GetAuthToken();
    if (token.empty()) return {};
    const std::string body = dumpBody(json(request));
    auto response = send("POST", "/api/log-query", &body, token);
    if (!response) return fail(response.error());
    return {};
}

}  // namespace velmora::cloud
