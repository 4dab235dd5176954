/*
 * Keeps accounts and their tokens in the SQL database; each method borrows a connection for
 * reading or writing and runs its statements there. Lookups share one column list and one row
 * reader, so the order of selected columns is a contract between them. Results keep a failed query
 * apart from a row that does not exist: the first is an error, the second an empty optional.
 * Concurrent sign-ins are settled by the ON CONFLICT clauses of the inserts, not by checking
 * first. Token changes that belong together, and device merges, run in a transaction.
 */
#include "cloudservice/accounts/account_store.hpp"

#include <sodium.h>

#include <array>

#include <fmt/format.h>

namespace velmora::cloudservice {

using sql::Access;
using sql::Connection;
using sql::Param;
using sql::Row;

namespace {

// Rows kept per account: adding a 21st token deletes the one with the lowest id.
constexpr int64_t kTokensPerAccount = 20;

// readAccount takes these by position, 0 to 6, so a new column goes at the end and into both
// RETURNING lists below. Queries using this list must name the accounts table a.
constexpr std::string_view kAccountColumns =
    "a.id, a.public_id, a.kind, a.email, a.name, a.picture, a.created_at";

Account readAccount(const Row& row) {
    Account a;
    a.id = row.integer(0);
    a.publicID = row.text(1);
    a.anonymous = row.text(2) == "anonymous";
    a.email = row.text(3);
    a.name = row.text(4);
    a.picture = row.text(5);
    a.createdAt = row.integer(6);
    return a;
}

// Keeps the first row and ignores later ones. A failed statement gives an error, a statement
// without rows an empty optional.
Result<std::optional<Account>> oneAccount(Connection& db, std::string_view statement,
                                          std::initializer_list<Param> params) {
    std::optional<Account> found;
    auto status = db.run(statement, params, [&](const Row& row) {
        if (!found) found = readAccount(row);
    });
    if (!status) return std::unexpected(std::move(status.error()));
    return found;
}

Result<std::optional<Account>> anonymousAccount(Connection& db, std::string_view deviceID) {
    return oneAccount(db,
                      fmt::format("SELECT {} FROM accounts a WHERE a.device_id = $1 AND a.kind = 'anonymous'",
                                  kAccountColumns),
                      {deviceID});
}

// A random version-4 UUID in its 36-character text form.
std::string newPublicID() {
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    // Sets the version: the high four bits become 4, so 0xab turns into 0x4b and the third group
    // of the text starts with 4.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    // Sets the variant: the top two bits become 10, so 0xff turns into 0xbf and the fourth group
    // starts with 8, 9, a or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 16 bytes give 32 hex digits, and sodium_bin2hex adds a terminating zero, hence 33.
    std::array<char, 33> hex{};
    sodium_bin2hex(hex.data(), hex.size(), b.data(), b.size());
    const std::string h(hex.data(), 32);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

}  // namespace

AccountStore::AccountStore(sql::Pool& pool, std::vector<DeviceMergeStep> mergeSteps)
    : Store(pool), mergeSteps_(std::move(mergeSteps)) {}

Result<std::optional<Account>> AccountStore::deviceAccount(std::string_view deviceID) {
    return withConnection(Access::Read, [&](Connection& db) { return anonymousAccount(db, deviceID); });
}

// Reads the account back with a second query because an insert that hits DO NOTHING returns no
// row; that query finds the account whichever request made it.
Result<Account> AccountStore::createDeviceAccount(std::string_view deviceID, int64_t now) {
    return withConnection(Access::Write, [&](Connection& db) -> Result<Account> {
        const std::string publicID = newPublicID();
        // Two first sign-ins of one device at once: the second finds the first's account.
        auto inserted = db.run(
            "INSERT INTO accounts (public_id, kind, device_id, created_at) VALUES ($1, 'anonymous', $2, $3) "
            "ON CONFLICT (device_id) DO NOTHING",
            {std::string_view(publicID), deviceID, now});
        if (!inserted) return std::unexpected(std::move(inserted.error()));
        auto found = anonymousAccount(db, deviceID);
        if (!found) return std::unexpected(std::move(found.error()));
        // Possible when the device_id belongs to a row of another kind: it blocks the insert, but
        // the query looks only for anonymous accounts.
        if (!*found) return fail("device account missing after insert");
        return std::move(**found);
    });
}

Status AccountStore::addToken(int64_t accountID, std::string_view hash, int64_t now, int64_t expiresAt) {
    return withConnection(Access::Write, [&](Connection& db) {
        // The insert and the trimming form one transaction. The trimming orders by id, so the
        // token just added is among those kept, and revoked or expired ones still count towards
        // the limit.
        return sql::transaction(db, [&]() -> Status {
            if (auto added = db.run(
                    "INSERT INTO tokens (hash, account_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
                    {hash, accountID, now, expiresAt});
                !added) {
                return added;
            }
            // A device that asks again and again keeps only its newest tokens.
            return db.run(
                "DELETE FROM tokens WHERE account_id = $1 AND hash NOT IN "
                "(SELECT hash FROM tokens WHERE account_id = $1 ORDER BY id DESC LIMIT $2)",
                {accountID, kTokensPerAccount});
        });
    });
}

// Expects the token's hash, not the token. The expiry is exclusive: at the very second of
// expires_at the token no longer matches.
Result<std::optional<Account>> AccountStore::accountByToken(std::string_view hash, int64_t now) {
    return withConnection(Access::Read, [&](Connection& db) {
        return oneAccount(db,
                          fmt::format("SELECT {} FROM tokens t JOIN accounts a ON a.id = t.account_id "
                                      "WHERE t.hash = $1 AND t.revoked_at IS NULL AND t.expires_at > $2",
                                      kAccountColumns),
                          {hash, now});
    });
}

Status AccountStore::revokeToken(std::string_view hash, int64_t now) {
    return withConnection(Access::Write, [&](Connection& db) {
        // The check on revoked_at keeps the time of the first revocation, from which removeTokens
        // counts. A hash that is unknown or already revoked matches no row, which is not an error.
        return db.run("UPDATE tokens SET revoked_at = $2 WHERE hash = $1 AND revoked_at IS NULL",
                      {hash, now});
    });
}

Result<int64_t> AccountStore::removeTokens(int64_t before) {
    return withConnection(Access::Write, [&](Connection& db) {
        // RETURNING 1 yields a row per deleted token for countedRows to count. A token that was
        // not revoked has a NULL revoked_at, which compares as neither true nor false, so only its
        // expiry can remove it.
        return sql::countedRows(db, "DELETE FROM tokens WHERE expires_at < $1 OR revoked_at < $1 RETURNING 1",
                                {before});
    });
}

// Compares the e-mail exactly as given, so callers have to pass the same normalised form that the
// account was created with.
Result<std::optional<std::pair<Account, std::string>>> AccountStore::passwordAccount(std::string_view email) {
    return withConnection(
        Access::Read, [&](Connection& db) -> Result<std::optional<std::pair<Account, std::string>>> {
            std::optional<std::pair<Account, std::string>> found;
            auto status = db.run(fmt::format("SELECT {}, a.password_hash FROM accounts a "
                                             "WHERE a.email = $1 AND a.password_hash IS NOT NULL",
                                             kAccountColumns),
                                 {email}, [&](const Row& row) {
                                     // The hash follows the seven account columns, so it is column
                                     // 7.
                                     if (!found) found.emplace(readAccount(row), row.text(7));
                                 });
            if (!status) return std::unexpected(std::move(status.error()));
            return found;
        });
}

// The conflict rule covers only rows with a password, so an account made through a provider may
// hold the same e-mail. On a conflict DO NOTHING returns no row and the optional stays empty.
Result<std::optional<Account>> AccountStore::createPasswordAccount(std::string_view email,
                                                                   std::string_view name,
                                                                   std::string_view passwordHash,
                                                                   int64_t now) {
    return withConnection(Access::Write, [&](Connection& db) -> Result<std::optional<Account>> {
        const std::string publicID = newPublicID();
        std::optional<Account> created;
        auto status = db.run(
            "INSERT INTO accounts (public_id, kind, email, name, password_hash, created_at) "
            "VALUES ($1, 'user', $2, $3, $4, $5) ON CONFLICT (email) WHERE password_hash IS NOT NULL DO "
            "NOTHING "
            "RETURNING id, public_id, kind, email, name, picture, created_at",
            {std::string_view(publicID), email, name, passwordHash, now},
            [&](const Row& row) { created = readAccount(row); });
        if (!status) return std::unexpected(std::move(status.error()));
        return created;
    });
}

// The issuer and subject together identify the person; the e-mail does not, so a changed address
// at the provider updates the same account. For a known subject the new public id is dropped and
// the old one stays, as does created_at, and DO UPDATE still returns the row.
Result<Account> AccountStore::oidcAccount(std::string_view issuer, std::string_view subject,
                                          std::string_view email, std::string_view name,
                                          std::string_view picture, int64_t now) {
    return withConnection(Access::Write, [&](Connection& db) -> Result<Account> {
        const std::string publicID = newPublicID();
        std::optional<Account> account;
        auto status = db.run(
            "INSERT INTO accounts (public_id, kind, email, name, picture, oidc_issuer, oidc_subject, "
            "created_at) "
            "VALUES ($1, 'user', $2, $3, $4, $5, $6, $7) "
            "ON CONFLICT (oidc_issuer, oidc_subject) WHERE oidc_issuer IS NOT NULL DO UPDATE SET "
            "email = excluded.email, name = excluded.name, picture = excluded.picture "
            "RETURNING id, public_id, kind, email, name, picture, created_at",
            {std::string_view(publicID), email, name, picture, issuer, subject, now},
            [&](const Row& row) { account = readAccount(row); });
        if (!status) return std::unexpected(std::move(status.error()));
        if (!account) return fail("account missing after sign-in");
        return std::move(*account);
    });
}

Status AccountStore::mergeDevice(std::string_view deviceID, int64_t userID) {
    return withConnection(Access::Write, [&](Connection& db) -> Status {
        return sql::transaction(db, [&]() -> Status {
            auto anonymous =
                db.integer("SELECT id FROM accounts WHERE device_id = $1 AND kind = 'anonymous'", {deviceID});
            if (!anonymous) return std::unexpected(std::move(anonymous.error()));
            // A device without an anonymous account, or one whose account is the user already, has
            // nothing to move and counts as success.
            if (!*anonymous || **anonymous == userID) return {};
            const int64_t from = **anonymous;
            // Steps run in the order given to the constructor, inside this transaction. The first
            // failure ends the merge, before the account is marked as merged.
            for (const auto& step : mergeSteps_) {
                if (auto moved = step(db, from, userID); !moved) return moved;
            }
            // The row keeps its device_id and kind, so a later sign-in from the same device finds
            // this account again and moves what has gathered in it since.
            return db.run("UPDATE accounts SET merged_into = $2 WHERE id = $1", {from, userID});
        });
    });
}

}  // namespace velmora::cloudservice
