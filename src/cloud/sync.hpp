#pragma once
// Upload of the player's characters and latest auction scan to the cloud
// service: automatically after each load (at most one attempt a minute) and on
// demand, with a small status for the user interface.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cloud/wire/records.hpp"
#include "core/clock.hpp"
#include "core/result.hpp"

namespace velmora::model {
struct AccountData;
struct AHPrices;
}  // namespace velmora::model

namespace velmora::cloud {

class Client;

struct SyncStatus {
    bool IsAuthenticated = false;  // a client holding a token (anonymous ones count)
    int64_t LastSync = 0;          // Unix seconds of the last fully successful upload
    std::string LastError;
    bool operator==(const SyncStatus&) const = default;
};

void to_json(nlohmann::json& j, const SyncStatus& status);

inline constexpr int64_t kSyncThrottleSeconds = 60;

// One record per character; `IsMain` for the key equal to `mainCharacter`.
std::vector<CharacterSyncRequest> characterSyncRequests(const model::AccountData& account,
                                                        std::string_view mainCharacter);
PriceSyncRequest priceSyncRequest(const model::AHPrices& scan);

// Each logs its outcome and fails with "character sync: ..." / "price sync: ...".
Status syncCharactersBlocking(const Client& client, const model::AccountData& account,
                              std::string_view mainCharacter);
Status syncPricesBlocking(const Client& client, const model::AHPrices& scan);

// The sync bookkeeping (kept in memory only) and the two ways to sync.
class CloudSync {
public:
    explicit CloudSync(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

    using MainCharacter = std::function<std::string()>;
    using Loader = std::function<Result<model::AccountData>()>;

    // The automatic sync of a freshly loaded model: skipped without a token,
    // throttled to one attempt per minute.
    void syncToCloud(const Client* client, const model::AccountData& account, const MainCharacter& mainCharacter);

    // The sync control: loads the model and uploads it whatever the throttle
    // says. Upload failures are reported through the status, not as an error.
    Result<SyncStatus> triggerCloudSync(const Client* client, const Loader& load, const MainCharacter& mainCharacter);

    SyncStatus status(const Client* client) const;

private:
    // Both uploads; the joined error texts, empty when all succeeded.
    std::string upload(const Client& client, const model::AccountData& account, const MainCharacter& mainCharacter,
                       bool manual);
    void record(const std::string& errors);

    const Clock& clock_;
    mutable std::mutex mu_;
    int64_t lastCloudSync_ = 0;
    int64_t lastSyncAttempt_ = 0;
    std::string lastSyncError_;
};

}  // namespace velmora::cloud
