#pragma once
// The one object through which the program talks to the vendor's cloud
// service: sign-in, character and price upload, crowd prices, cloud chat, the
// question log and the raid-log proxy. Safe to use from many threads at once.

#include <chrono>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/wcl.hpp"
#include "cloud/wire/records.hpp"
#include "core/result.hpp"

namespace velmora::model {
struct AccountData;
}
namespace velmora::net {
struct Response;
}

namespace velmora::cloud {

enum class TokenStatus {
    TokenValid = 0,
    TokenInvalid = 1,     // no token, or the service rejected it
    TokenUnverified = 2,  // the service could not be asked or gave another answer
};

inline constexpr std::chrono::milliseconds kRequestTimeout{60'000};
// Larger answers fail as a transport error instead of filling memory.
inline constexpr size_t kMaxResponseBytes = 32 * 1024 * 1024;

class Client {
public:
    // `baseURL` is scheme and host without a trailing slash; `timeout` bounds
    // each whole request; a stop request on `cancel` aborts requests in flight
    // (shutdown does not wait out the time-out).
    explicit Client(std::string baseURL, std::chrono::milliseconds timeout = kRequestTimeout,
                    std::stop_token cancel = {});

    const std::string& baseURL() const { return baseURL_; }

    // The bearer token; the empty text means none.
    void SetAuthToken(std::string token);
    std::string GetAuthToken() const;

    Status HealthCheck() const;
    Result<DeviceAuthResponse> DeviceAuth(std::string_view deviceID) const;
    TokenStatus ValidateToken() const;
    // No user (and no error) when the answer has an empty e-mail.
    Result<std::optional<UserInfo>> FetchUser() const;
    // `account` may be null (sent as null).
    Result<ChatResponse> Chat(const model::AccountData* account, std::string_view question,
                              const std::vector<ChatMessage>& history) const;
    Result<PriceSyncResponse> SyncPrices(const PriceSyncRequest& request) const;
    Result<CharacterSyncResponse> SyncCharacters(const std::vector<CharacterSyncRequest>& characters) const;
    Result<CrowdPricesResponse> GetCrowdPrices(std::string_view realm, std::string_view faction) const;
    Result<std::vector<CrowdRealm>> GetCrowdRealms() const;
    Status LogQuery(const QueryLogRequest& request) const;

    // Raid-log proxy (client_wcl.cpp). Caller texts are encoded into the URL,
    // so none can change the path or add query keys.
    Result<WCLHealthResponse> WCLHealthCheck() const;
    Result<std::vector<WCLZone>> WCLGetZones(int64_t expansionID) const;
    Result<WCLCharacter> WCLGetCharacter(std::string_view c1, std::string_view c2, std::string_view c3) const;
    Result<WCLCharacterParses> WCLGetCharacterParses(std::string_view c1, std::string_view c2, std::string_view c3,
                                                     int64_t zoneID, std::string_view metric) const;
    Result<WCLEncounterRankings> WCLGetEncounterRankings(std::string_view c1, std::string_view c2,
                                                         std::string_view c3, int64_t encounterID,
                                                         std::string_view metric) const;
    Result<WCLReport> WCLGetReport(std::string_view code) const;
    Result<WCLWorldRankings> WCLGetWorldRankings(int64_t encounterID, std::string_view className,
                                                 std::string_view specName, std::string_view metric,
                                                 int64_t page) const;
    Result<WCLFightSummary> WCLGetFightSummary(std::string_view code, int64_t fightID,
                                               std::string_view playerName) const;
    Result<WCLFightTable> WCLGetFightTable(std::string_view code, int64_t fightID, std::string_view dataType,
                                           int64_t sourceID) const;
    Result<WCLFightGraph> WCLGetFightGraph(std::string_view code, int64_t fightID, std::string_view dataType,
                                           int64_t sourceID) const;

private:
    // One request: `path` is appended to the base URL; a non-empty `token`
    // becomes the Authorization header; a body is sent as JSON.
    Result<net::Response> send(std::string_view method, std::string_view path, const std::string* body,
                               const std::string& token) const;

    std::string baseURL_;
    std::chrono::milliseconds timeout_;
    std::stop_token cancel_;
    mutable std::shared_mutex mu_;
    std::string authToken_;
};

// A URL path segment: letters, digits and - _ . ~ $ & + : = @ stay, every other
// byte becomes %XX (upper-case hex).
std::string escapeSegment(std::string_view value);

}  // namespace velmora::cloud
