#pragma once
// The cloud's operations: the start-up sign-in (cloud_sign_in.cpp), the
// browser sign-in and its loopback callback (cloud_auth.cpp), the account's
// sync (cloud_sync.cpp) and the raid-log proxy (cloud_raid_logs.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/client.hpp"
#include "cloud/sign_in.hpp"
#include "cloud/sync.hpp"
#include "core/result.hpp"
#include "model/account.hpp"

namespace velmora {

class AppCore;
class AccountOperations;
namespace cloud {
class CallbackServer;
}

class CloudOperations {
public:
    CloudOperations(AppCore& core, AccountOperations& account);
    ~CloudOperations();
    CloudOperations(const CloudOperations&) = delete;
    CloudOperations& operator=(const CloudOperations&) = delete;

    // Start-up step: device sign-in (waited for at most 5 seconds) when no
    // token is stored, else the token check in the background.
    void initAuth();
    void checkStoredToken();
    void ensureDeviceAuth();

    std::string GetDeviceID();
    std::string GetAPIURL();
    Status OpenAuthURL(const std::string& url);
    Result<std::string> GetAuthToken();
    Status SetAuthToken(const std::string& token);
    Status ClearAuthToken();
    cloud::AuthState GetAuthState();
    Status SetAuthState(const std::string& token, const std::optional<cloud::AuthUser>& user);
    Status ClearAuthState();
    // Start-up step: the callback listener on 127.0.0.1, or a logged warning.
    void startAuthServer();
    // Shutdown step: stops it and waits, only when it is serving.
    void stopAuthServer();
    bool authServerServing() const;
    // The callback port (the configured one until the listener runs) and address.
    uint16_t authCallbackPort() const;
    std::string authCallbackAddress() const;
    // How URLs reach the browser (tests replace it).
    using URLOpener = std::function<Status(const std::string& url)>;
    void setURLOpener(URLOpener opener);

    // Starts the automatic sync of a freshly loaded model in the background.
    void startCloudSync(std::shared_ptr<const model::AccountData> account);
    Result<cloud::SyncStatus> TriggerCloudSync();
    cloud::SyncStatus GetSyncStatus();

    Result<cloud::WCLHealthResponse> WCLCheckHealth();
    Result<std::vector<cloud::WCLZone>> WCLGetZones(int64_t expansionID);
    Result<cloud::WCLCharacter> WCLGetCharacter(const std::string& region, const std::string& realm,
                                                const std::string& name);
    Result<cloud::WCLCharacterParses> WCLGetCharacterParses(const std::string& region, const std::string& realm,
                                                            const std::string& name, int64_t zoneID,
                                                            const std::string& metric);
    Result<cloud::WCLEncounterRankings> WCLGetEncounterRankings(const std::string& region,
                                                                const std::string& realm, const std::string& name,
                                                                int64_t encounterID, const std::string& metric);
    Result<cloud::WCLReport> WCLGetReport(const std::string& code);
    Result<cloud::WCLWorldRankings> WCLGetWorldRankings(int64_t encounterID, const std::string& className,
                                                        const std::string& specName, const std::string& metric,
                                                        int64_t page);
    Result<cloud::WCLFightSummary> WCLGetFightSummary(const std::string& code, int64_t fightID,
                                                      const std::string& playerName);
    Result<cloud::WCLFightTable> WCLGetFightTable(const std::string& code, int64_t fightID,
                                                  const std::string& dataType, int64_t sourceID);
    Result<cloud::WCLFightGraph> WCLGetFightGraph(const std::string& code, int64_t fightID,
                                                  const std::string& dataType, int64_t sourceID);

private:
    // authCallbackPort with authMu_ held.
    uint16_t authCallbackPortLocked() const;
    AppCore& core_;
    AccountOperations& account_;

    mutable std::mutex authMu_;  // guards authServer_, urlOpener_
    std::unique_ptr<cloud::CallbackServer> authServer_;
    URLOpener urlOpener_;
    cloud::PendingSignIn pendingSignIn_;
    cloud::CloudSync cloudSync_;
};

}  // namespace velmora
