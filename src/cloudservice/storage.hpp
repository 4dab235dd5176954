#pragma once
// Everything the service keeps, as operations on a SQL pool. One set of
// queries serves both databases; where their SQL differs the statement is
// chosen by dialect. Every operation that changes more than one row runs in
// one transaction, so a failure stores nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/wire.hpp"
#include "cloudservice/aggregation.hpp"
#include "cloudservice/sql.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

struct Account {
    int64_t id = 0;
    std::string publicID;
    bool anonymous = true;
    std::string email;
    std::string name;
    std::string picture;
    int64_t createdAt = 0;
};

// A browser sign-in between its start page and its end.
struct AuthFlow {
    std::string id;        // also the OpenID Connect state
    std::string csrfHash;  // hash of the secret in the browser's cookie
    std::string redirect;  // the program's loopback callback address
    std::string deviceID;  // whose anonymous account joins the user's
    std::string codeVerifier;
    std::string nonce;
    int64_t expiresAt = 0;
    std::string clientState;  // the program's sign-in state, handed back with the token
};

struct StoredCharacter {
    cloud::CharacterSyncRequest character;
    int64_t updatedAt = 0;
};

struct PriceSyncOutcome {
    bool rateLimited = false;
    int64_t retryAfter = 0;  // seconds, when rate limited
    int64_t stored = 0;      // distinct items with a price
};

// An item of a market with each contributor's newest report.
struct MarketItem {
    int64_t itemID = 0;
    std::string name;
    std::vector<ContributorPrice> prices;
};

struct MarketSnapshot {
    int64_t version = 0;
    std::vector<MarketItem> items;  // ordered by item
};

struct RealmSummary {
    std::string realm;
    std::string faction;
    int64_t itemCount = 0;
    int64_t lastUpdated = 0;
};

// Times before which each kind of record is removed.
struct PruneBefore {
    int64_t tokens = 0;
    int64_t flows = 0;
    int64_t attempts = 0;
    int64_t syncs = 0;
    int64_t queryLog = 0;
    int64_t prices = 0;
};

struct PruneCounts {
    int64_t tokens = 0;
    int64_t queryLog = 0;
    int64_t prices = 0;
};

class Storage {
public:
    explicit Storage(std::unique_ptr<sql::Pool> pool);

    // "sqlite" or "postgresql".
    std::string_view backend() const;
    // A round trip to the database.
    Status ping();
    sql::Pool& pool() { return *pool_; }

    // The device's anonymous account, made when it has none yet; `created`
    // tells which.
    Result<std::optional<Account>> deviceAccount(std::string_view deviceID);
    Result<Account> createDeviceAccount(std::string_view deviceID, int64_t now);

    Status addToken(int64_t accountID, std::string_view hash, int64_t now, int64_t expiresAt);
    // The account of a token that is neither expired nor revoked.
    Result<std::optional<Account>> accountByToken(std::string_view hash, int64_t now);
    Status revokeToken(std::string_view hash, int64_t now);

    // A password account and its stored hash.
    Result<std::optional<std::pair<Account, std::string>>> passwordAccount(std::string_view email);
    // None when the e-mail already has a password account.
    Result<std::optional<Account>> createPasswordAccount(std::string_view email, std::string_view name,
                                                         std::string_view passwordHash, int64_t now);
    // The account of an OpenID Connect subject, made or updated with the
    // provider's profile.
    Result<Account> oidcAccount(std::string_view issuer, std::string_view subject, std::string_view email,
                                std::string_view name, std::string_view picture, int64_t now);
    // Moves the device's anonymous characters and price reports to the user:
    // per character and per item the newer one wins.
    Status mergeDevice(std::string_view deviceID, int64_t userID);

    Status putFlow(const AuthFlow& flow);
    Result<std::optional<AuthFlow>> flow(std::string_view id, int64_t now);
    Status dropFlow(std::string_view id);

    Result<int64_t> attempts(std::string_view kind, std::string_view key, int64_t since);
    Status recordAttempt(std::string_view kind, std::string_view key, int64_t now);
    Status clearAttempts(std::string_view kind, std::string_view key);

    Result<int64_t> putCharacters(int64_t accountID,
                                  const std::vector<cloud::CharacterSyncRequest>& characters, int64_t now);
    Result<std::vector<StoredCharacter>> characters(int64_t accountID);

    // Stores a scan (realm and faction already checked, items with a price of
    // 0 left out, each item once). With `hourlyLimit` above 0 a scan beyond
    // that many in the last hour is refused and nothing is stored.
    Result<PriceSyncOutcome> putPrices(const Account& account, int64_t hourlyLimit,
                                       const cloud::PriceSyncRequest& scan, int64_t scanTime, int64_t now);

    // The market's version, bumped by every change of its reports; none when
    // nothing was ever reported for it.
    Result<std::optional<int64_t>> marketVersion(std::string_view realm, std::string_view faction);
    // The reports made since `since`, per item, with the version they belong to.
    Result<MarketSnapshot> market(std::string_view realm, std::string_view faction, int64_t since);
    Result<std::vector<RealmSummary>> realms(int64_t since);

    Status logQuery(int64_t accountID, const cloud::QueryLogRequest& entry, int64_t now);
    Result<PruneCounts> prune(const PruneBefore& before);

private:
    bool sqlite() const { return pool_->dialect() == sql::Dialect::SQLite; }

    std::unique_ptr<sql::Pool> pool_;
};

// A random version-4 UUID in its 36-character text form.
std::string newPublicID();

}  // namespace velmora::cloudservice
