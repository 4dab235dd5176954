/*
 * Keeps accounts, tokens, sign-in flows, attempts, characters, market prices and the query log in
 * SQLite or PostgreSQL. A Storage method leases a connection through withConnection, runs its
 * statements there and copies the rows into plain records. Writes that must stand or fall together
 * share one transaction. Errors travel up as values, while a row that is not found is an empty
 * optional or an empty list. The SQL is shared where both databases accept it and split by
 * sqlite() where they differ. Times are seconds handed in by the caller; nothing here reads a
 * clock.
 */
#include "cloudservice/storage.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace velmora::cloudservice {

using nlohmann::json;
using sql::Access;
using sql::Connection;
using sql::Param;
using sql::Row;

namespace {

// An item's row is written again only when its name changes or it was last
// seen more than an hour before: most syncs repeat what is known.
constexpr std::string_view kItemChanged =
    " WHERE (excluded.name <> '' AND excluded.name <> market_items.name)"
    " OR excluded.last_seen > market_items.last_seen + 3600";

// A report without a name keeps the stored one, and last_seen never moves back, since an older
// scan may arrive after a newer one. With last_seen at 10000, an unnamed report at 13600 leaves
// the row alone, because the condition wants more than 3600 seconds; one at 13601 writes it.
const std::string kSqliteItemUpsert =
    std::string(
        "INSERT INTO market_items (market_id, item_id, name, last_seen) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (market_id, item_id) DO UPDATE SET "
        "name = CASE WHEN excluded.name <> '' THEN excluded.name ELSE market_items.name END, "
        "last_seen = max(market_items.last_seen, excluded.last_seen)") +
    std::string(kItemChanged);

// Takes the whole scan as a JSON array of [id, price, quantity, name] rows, the order putPrices
// writes, so e->>0 is the item and e->>3 its name. Parameters are market, time, payload, unlike
// the SQLite form. PostgreSQL refuses an upsert that meets the same key twice in one statement, so
// the payload must hold an item once.
const std::string kPostgresItemUpsert =
    std::string(
        "INSERT INTO market_items (market_id, item_id, name, last_seen) "
        "SELECT $1::bigint, (e->>0)::bigint, e->>3, $2::bigint FROM jsonb_array_elements($3::jsonb) AS e "
        "ON CONFLICT (market_id, item_id) DO UPDATE SET "
        "name = CASE WHEN excluded.name <> '' THEN excluded.name ELSE market_items.name END, "
        "last_seen = GREATEST(market_items.last_seen, excluded.last_seen)") +
    std::string(kItemChanged);

// Counts stored rows, so expired and revoked tokens take up places too until prune removes them.
constexpr int64_t kTokensPerAccount = 20;

// readAccount reads these by position, so both must change together, as must the RETURNING lists
// in createPasswordAccount and oidcAccount, which repeat the same columns without the prefix. A
// query that uses this list has to alias accounts as "a".
constexpr std::string_view kAccountColumns =
    "a.id, a.public_id, a.kind, a.email, a.name, a.picture, a.created_at";

// `first` is the position of the id; the other six columns must follow it without a gap. Extra
// columns go behind them, as the password hash does at position 7 in passwordAccount.
Account readAccount(const Row& row, int first = 0) {
    Account a;
    a.id = row.integer(first);
    a.publicID = row.text(first + 1);
    a.anonymous = row.text(first + 2) == "anonymous";
    a.email = row.text(first + 3);
    a.name = row.text(first + 4);
    a.picture = row.text(first + 5);
    a.createdAt = row.integer(first + 6);
    return a;
}

// Holds the lease until body has returned and hands on body's own result. If the pool gives no
// connection, body never runs and the pool's error becomes the result, so body must return a type
// that can be made from that error. Body may not return anything that still points at the
// connection.
template <typename F>
auto withConnection(sql::Pool& pool, Access access, F&& body) -> decltype(body(std::declval<Connection&>())) {
    auto lease = pool.acquire(access);
    if (!lease) return std::unexpected(std::move(lease.error()));
    return body(**lease);
}

// Compact JSON that never throws over bad text: bytes that are not valid UTF-8 become the
// replacement character, where the library's default would be an exception.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Runs a query that should match at most one account. No row is a success with an empty optional,
// so callers can tell "not there" from a database error; if several rows came, the first would
// win.
Result<std::optional<Account>> oneAccount(Connection& db, std::string_view statement,
                                          std::initializer_list<Param> params) {
    std::optional<Account> found;
    auto status = db.run(statement, params, [&](const Row& row) {
        if (!found) found = readAccount(row);
    });
    if (!status) return std::unexpected(std::move(status.error()));
    return found;
}

}  // namespace

// Makes a random version 4 UUID in lower-case hex. It is the identifier stored beside the numeric
// key, and tells nothing of how many accounts exist or in which order they came.
std::string newPublicID() {
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    // The top four bits of byte 6 carry the version and the top two of byte 8 the variant; the
    // rest stays random. So 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // Two digits for each of 16 bytes, plus the terminating zero that sodium_bin2hex writes; the
    // string below takes the 32 digits without it.
    std::array<char, 33> hex{};
    sodium_bin2hex(hex.data(), hex.size(), b.data(), b.size());
    const std::string h(hex.data(), 32);
    // Groups of 8, 4, 4, 4 and 12 digits, the last being what remains after position 20.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

Storage::Storage(std::unique_ptr<sql::Pool> pool) : pool_(std::move(pool)) {}

std::string_view Storage::backend() const { return sqlite() ? "sqlite" : "postgresql"; }

// Goes through the pool and the database itself, so it fails both when no connection can be leased
// and when the query does not run.
Status Storage::ping() {
    return withConnection(*pool_, Access::Read, [](Connection& db) -> Status {
        auto one = db.integer("SELECT 1");
        if (!one) return std::unexpected(std::move(one.error()));
        return {};
    });
}

Result<std::optional<Account>> Storage::deviceAccount(std::string_view deviceID) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) {
        return oneAccount(
            db,
            fmt::format("SELECT {} FROM accounts a WHERE a.device_id = $1 AND a.kind = 'anonymous'",
                        kAccountColumns),
            {deviceID});
    });
}

// Finds or creates the device's account, so a repeated call gives the same account with its first
// public_id and creation time. The insert and the read share one connection but need no
// transaction: whichever insert wins, the read that follows looks the row up by device.
Result<Account> Storage::createDeviceAccount(std::string_view deviceID, int64_t now) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) -> Result<Account> {
        const std::string publicID = newPublicID();
        // Two first sign-ins of one device at once: the second finds the first's account.
        auto inserted = db.run(
            "INSERT INTO accounts (public_id, kind, device_id, created_at) VALUES ($1, 'anonymous', $2, $3) "
            "ON CONFLICT (device_id) DO NOTHING",
            {std::string_view(publicID), deviceID, now});
        if (!inserted) return std::unexpected(std::move(inserted.error()));
        // DO NOTHING reports no row on a conflict, so the account is read back by its device
        // instead of being taken from the insert.
        auto found = oneAccount(
            db,
            fmt::format("SELECT {} FROM accounts a WHERE a.device_id = $1 AND a.kind = 'anonymous'",
                        kAccountColumns),
            {deviceID});
        if (!found) return std::unexpected(std::move(found.error()));
        // Reached when the device_id is taken by a row of another kind, or the row went away
        // between the two statements.
        if (!*found) return fail("device account missing after insert");
        return std::move(**found);
    });
}

// Stores the hash it is given and trims the account's older tokens in the same transaction. Newest
// means the highest id, not the latest expiry: with 20 tokens stored, adding one more deletes the
// one with the lowest id, even if it has not expired.
Status Storage::addToken(int64_t accountID, std::string_view hash, int64_t now, int64_t expiresAt) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) {
        return sql::transaction(db, [&]() -> Status {
            if (auto added = db.run(
                    "INSERT INTO tokens (hash, account_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
                    {hash, accountID, now, expiresAt});
                !added) {
                // Leaves before the trimming, so a failed insert does not cost the account an
                // older token.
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

// Finds the account behind a token in one query, so an unknown, a revoked and an expired token
// look the same to the caller: an empty result. The expiry is strict: a token with expires_at 5000
// works at 4999 and no longer at 5000.
Result<std::optional<Account>> Storage::accountByToken(std::string_view hash, int64_t now) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) {
        return oneAccount(db,
                          fmt::format("SELECT {} FROM tokens t JOIN accounts a ON a.id = t.account_id "
                                      "WHERE t.hash = $1 AND t.revoked_at IS NULL AND t.expires_at > $2",
                                      kAccountColumns),
                          {hash, now});
    });
}

// Revoking again keeps the first revocation time, from which prune counts the token's age. An
// unknown hash changes no row and is still a success.
Status Storage::revokeToken(std::string_view hash, int64_t now) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) {
        return db.run("UPDATE tokens SET revoked_at = $2 WHERE hash = $1 AND revoked_at IS NULL",
                      {hash, now});
    });
}

// Returns the account with its stored hash; comparing the password is the caller's work. An
// account without a password, such as one made by oidcAccount, is not found here even if its email
// matches.
Result<std::optional<std::pair<Account, std::string>>> Storage::passwordAccount(std::string_view email) {
    return withConnection(
        *pool_, Access::Read, [&](Connection& db) -> Result<std::optional<std::pair<Account, std::string>>> {
            std::optional<std::pair<Account, std::string>> found;
            auto status = db.run(fmt::format("SELECT {}, a.password_hash FROM accounts a "
                                             "WHERE a.email = $1 AND a.password_hash IS NOT NULL",
                                             kAccountColumns),
                                 {email}, [&](const Row& row) {
                                     if (!found) found.emplace(readAccount(row), row.text(7));
                                 });
            if (!status) return std::unexpected(std::move(status.error()));
            return found;
        });
}

// Creates the account unless the email already has one with a password, in which case the result
// is empty and the existing row stays as it is. The database's unique index decides, so of two
// registrations at once exactly one gets the account. The conflict covers rows with a password, so
// an OpenID Connect account may hold the same email.
Result<std::optional<Account>> Storage::createPasswordAccount(std::string_view email, std::string_view name,
                                                              std::string_view passwordHash, int64_t now) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) -> Result<std::optional<Account>> {
        const std::string publicID = newPublicID();
        std::optional<Account> created;
        auto status = db.run(
            "INSERT INTO accounts (public_id, kind, email, name, password_hash, created_at) "
            "VALUES ($1, 'user', $2, $3, $4, $5) ON CONFLICT (email) WHERE password_hash IS NOT NULL DO "
            "NOTHING "
            "RETURNING id, public_id, kind, email, name, picture, created_at",
            {std::string_view(publicID), email, name, passwordHash, now},
            [&](const Row& row) { created = readAccount(row); });
        // A conflict is not an error here: DO NOTHING returns no row, the callback does not run
        // and `created` stays empty.
        if (!status) return std::unexpected(std::move(status.error()));
        return created;
    });
}

// Creates the account at the first sign-in and refreshes it at later ones. Issuer and subject
// together are the key; the email is plain data that may change without making a new account. On a
// later sign-in the id, public_id and created_at stay as first stored, and the new publicID is
// thrown away.
Result<Account> Storage::oidcAccount(std::string_view issuer, std::string_view subject,
                                     std::string_view email, std::string_view name, std::string_view picture,
                                     int64_t now) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) -> Result<Account> {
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
        // DO UPDATE returns the row whether it was inserted or refreshed, so an empty result
        // breaks an assumption and is an error, unlike in createPasswordAccount.
        if (!account) return fail("account missing after sign-in");
        return std::move(*account);
    });
}

// Moves what a device gathered anonymously to the user who signed in on it. It is one transaction,
// so a failure half-way cannot leave rows under both accounts or under neither. The anonymous
// account stays, marked by merged_into.
Status Storage::mergeDevice(std::string_view deviceID, int64_t userID) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) -> Status {
        return sql::transaction(db, [&]() -> Status {
            auto anonymous =
                db.integer("SELECT id FROM accounts WHERE device_id = $1 AND kind = 'anonymous'", {deviceID});
            if (!anonymous) return std::unexpected(std::move(anonymous.error()));
            // A device without an anonymous account, or one that already is the target, has
            // nothing to move. The second test matters: copying an account onto itself and then
            // deleting the source would lose its rows.
            if (!*anonymous || **anonymous == userID) return {};
            // The order below counts. Versions rise while prices still shows which markets the
            // device reported to, and rows are copied before their originals are deleted. Where
            // both accounts hold the same character or price, the newer wins and a tie keeps the
            // user's: a device row of time 2000 replaces one of 1500, but not one of 2000. A
            // second merge finds nothing left to copy.
            const int64_t from = **anonymous;
            // Crowd answers of the markets it reported to change.
            // Each step either names the anonymous account only or both.
            const std::pair<const char*, bool> steps[] = {
                // Crowd answers of the markets it reported to change.
                {"UPDATE markets SET version = version + 1 "
                 "WHERE id IN (SELECT DISTINCT market_id FROM prices WHERE account_id = $1)",
                 false},
                {"INSERT INTO characters (account_id, realm, name, faction, race, class, level, gold, "
                 "professions, "
                 "is_main, updated_at) "
                 "SELECT CAST($2 AS BIGINT), realm, name, faction, race, class, level, gold, professions, "
                 "is_main, updated_at "
                 "FROM characters WHERE account_id = $1 "
                 "ON CONFLICT (account_id, realm, name) DO UPDATE SET faction = excluded.faction, "
                 "race = excluded.race, class = excluded.class, level = excluded.level, gold = "
                 "excluded.gold, "
                 "professions = excluded.professions, is_main = excluded.is_main, updated_at = "
                 "excluded.updated_at "
                 "WHERE excluded.updated_at > characters.updated_at",
                 true},
                {"DELETE FROM characters WHERE account_id = $1", false},
                {"INSERT INTO prices (market_id, item_id, account_id, price, quantity, scan_time) "
                 "SELECT market_id, item_id, CAST($2 AS BIGINT), price, quantity, scan_time FROM prices "
                 "WHERE account_id = $1 "
                 "ON CONFLICT (market_id, item_id, account_id) DO UPDATE SET price = excluded.price, "
                 "quantity = excluded.quantity, scan_time = excluded.scan_time "
                 "WHERE excluded.scan_time > prices.scan_time",
                 true},
                {"DELETE FROM prices WHERE account_id = $1", false},
                {"UPDATE price_syncs SET account_id = $2 WHERE account_id = $1", true},
                {"UPDATE accounts SET merged_into = $2 WHERE id = $1", true},
            };
            // The flag says how many parameters the statement names. It has to match the text,
            // because PostgreSQL refuses a call that binds a different number.
            for (const auto& [step, both] : steps) {
                auto status = both ? db.run(step, {from, userID}) : db.run(step, {from});
                if (!status) return status;
            }
            return {};
        });
    });
}

// Keeps what the sign-in needs again when the browser comes back. Only a hash of the CSRF value is
// stored, so the value itself has to come with the request.
Status Storage::putFlow(const AuthFlow& flow) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) {
        return db.run(
            "INSERT INTO auth_flows (id, csrf_hash, redirect, device_id, code_verifier, nonce, expires_at, "
            "client_state) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
            {std::string_view(flow.id), std::string_view(flow.csrfHash), std::string_view(flow.redirect),
             std::string_view(flow.deviceID), std::string_view(flow.codeVerifier),
             std::string_view(flow.nonce), flow.expiresAt, std::string_view(flow.clientState)});
    });
}

// Reading does not use the flow up; it can be found until it expires or dropFlow removes it. An
// unknown and an expired id both give an empty result.
Result<std::optional<AuthFlow>> Storage::flow(std::string_view id, int64_t now) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) -> Result<std::optional<AuthFlow>> {
        std::optional<AuthFlow> found;
        auto status = db.run(
            "SELECT id, csrf_hash, redirect, device_id, code_verifier, nonce, expires_at, client_state "
            "FROM auth_flows WHERE id = $1 AND expires_at > $2",
            {id, now}, [&](const Row& row) {
                // Filled by position: the order of the SELECT must stay that of AuthFlow's fields,
                // with the expiry, the one number among texts, at position 6.
                found = AuthFlow{row.text(0), row.text(1), row.text(2),     row.text(3),
                                 row.text(4), row.text(5), row.integer(6), row.text(7)};
            });
        if (!status) return std::unexpected(std::move(status.error()));
        return found;
    });
}

// Succeeds for an id that is already gone, so dropping a flow twice does no harm.
Status Storage::dropFlow(std::string_view id) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) {
        return db.run("DELETE FROM auth_flows WHERE id = $1", {id});
    });
}

// Counts the attempts after `since`, leaving out one made exactly then. For a window of 900
// seconds at time 10000 the caller passes 9100, and an attempt at 9101 counts while one at 9100
// does not. Kind and key must both match, so kinds do not use up each other's count.
Result<int64_t> Storage::attempts(std::string_view kind, std::string_view key, int64_t since) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) -> Result<int64_t> {
        auto count = db.integer("SELECT COUNT(*) FROM attempts WHERE kind = $1 AND key = $2 AND at > $3",
                                {kind, key, since});
        if (!count) return std::unexpected(std::move(count.error()));
        return count->value_or(0);
    });
}

Status Storage::recordAttempt(std::string_view kind, std::string_view key, int64_t now) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) {
        return db.run("INSERT INTO attempts (kind, key, at) VALUES ($1, $2, $3)", {kind, key, now});
    });
}

// Forgets the attempts of this kind and key at once, so the next count starts from zero instead of
// waiting for the window to pass.
Status Storage::clearAttempts(std::string_view kind, std::string_view key) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) {
        return db.run("DELETE FROM attempts WHERE kind = $1 AND key = $2", {kind, key});
    });
}

// Inserts or overwrites the sent characters in one transaction, so a failure stores none of them.
// Realm and name identify a character within the account. Characters that are not in the list stay
// stored: a sync adds and updates but does not delete.
Result<int64_t> Storage::putCharacters(int64_t accountID,
                                       const std::vector<cloud::CharacterSyncRequest>& characters,
                                       int64_t now) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) -> Result<int64_t> {
        auto status = sql::transaction(db, [&]() -> Status {
            for (const auto& c : characters) {
                // Professions share one text column as an object keyed by name, such as
                // {"Mining":{"maxSkill":300,"skill":120}}. characters() reads these same keys
                // back, so a renamed key would turn stored skills into zeros.
                json professions = json::object();
                for (const auto& [name, skill] : c.Professions) {
                    professions[name] = json{{"skill", skill.Skill}, {"maxSkill", skill.MaxSkill}};
                }
                // Has to be a named variable: the parameter below is a view into this text, not a
                // copy made here.
                const std::string professionsText = dump(professions);
                auto stored = db.run(
                    "INSERT INTO characters (account_id, realm, name, faction, race, class, level, gold, "
                    "professions, is_main, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
                    "ON CONFLICT (account_id, realm, name) DO UPDATE SET faction = excluded.faction, "
                    "race = excluded.race, class = excluded.class, level = excluded.level, gold = "
                    "excluded.gold, "
                    "professions = excluded.professions, is_main = excluded.is_main, "
                    "updated_at = excluded.updated_at",
                    {accountID, std::string_view(c.Realm), std::string_view(c.Name),
                     std::string_view(c.Faction), std::string_view(c.Race), std::string_view(c.ClassName),
                     c.Level, c.Gold, std::string_view(professionsText),
                     static_cast<int64_t>(c.IsMain ? 1 : 0), now});
                if (!stored) return stored;
            }
            return {};
        });
        if (!status) return std::unexpected(std::move(status.error()));
        // The number of characters sent, not of rows changed: one listed twice counts twice, and
        // its later entry is the one that stays.
        return static_cast<int64_t>(characters.size());
    });
}

// The inverse of putCharacters, in a fixed order by realm and name. An account without characters
// gives an empty list, not an error.
Result<std::vector<StoredCharacter>> Storage::characters(int64_t accountID) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) -> Result<std::vector<StoredCharacter>> {
        std::vector<StoredCharacter> out;
        auto status = db.run(
            "SELECT realm, name, faction, race, class, level, gold, professions, is_main, updated_at "
            "FROM characters WHERE account_id = $1 ORDER BY realm, name",
            {accountID}, [&](const Row& row) {
                StoredCharacter s;
                s.character.Realm = row.text(0);
                s.character.Name = row.text(1);
                s.character.Faction = row.text(2);
                s.character.Race = row.text(3);
                s.character.ClassName = row.text(4);
                s.character.Level = row.integer(5);
                s.character.Gold = row.integer(6);
                // With exceptions turned off, text that is not JSON gives a discarded value. That
                // is no object, so the character is still listed, just without professions.
                const json professions = json::parse(row.text(7), nullptr, false);
                if (professions.is_object()) {
                    for (const auto& [name, skill] : professions.items()) {
                        // An entry of the wrong shape is skipped alone and the others are kept; a
                        // missing number in a good entry reads as 0.
                        if (!skill.is_object()) continue;
                        s.character.Professions[name] = {skill.value("skill", int64_t{0}),
                                                         skill.value("maxSkill", int64_t{0})};
                    }
                }
                s.character.IsMain = row.integer(8) != 0;
                s.updatedAt = row.integer(9);
                out.push_back(std::move(s));
            });
        if (!status) return std::unexpected(std::move(status.error()));
        return out;
    });
}

// Stores one account's scan of a market: check the hourly limit, take the market row, write prices
// and item names, log the sync. One transaction covers it all, so readers do not see a new version
// without its prices. A scan left empty by the filter still raises the version and is logged with
// 0 items, so it counts towards the limit.
Result<PriceSyncOutcome> Storage::putPrices(const Account& account, int64_t hourlyLimit,
                                            const cloud::PriceSyncRequest& scan, int64_t scanTime,
                                            int64_t now) {
    // Each item once, at its lowest price; no price means no report.
    std::map<int64_t, const cloud::PriceSyncItem*> items;
    // Done before a connection is leased, so the write connection is not held for it. The map
    // points into scan.Items, which must stay unchanged during the call.
    for (const auto& item : scan.Items) {
        if (item.Price <= 0) continue;
        auto [it, added] = items.emplace(item.ItemID, &item);
        // Reports of one item at 500, 0 and 450 leave the 450: the 0 is skipped above and 450
        // replaces 500. On equal prices the first stays. Quantity and name come from the winning
        // entry, not from a sum.
        if (!added && item.Price < it->second->Price) it->second = &item;
    }
    return withConnection(*pool_, Access::Write, [&](Connection& db) -> Result<PriceSyncOutcome> {
        PriceSyncOutcome outcome;
        auto status = sql::transaction(db, [&]() -> Status {
            // The limit is for anonymous accounts; signed-in users are not counted, and a limit of
            // 0 or less turns it off.
            if (account.anonymous && hourlyLimit > 0) {
                // One device's syncs are counted one at a time.
                if (!sqlite()) {
                    // Without the row lock two syncs at once could both count one below the limit
                    // and both pass. The lock lasts until the transaction ends, so the second
                    // counts after the first has been logged. SQLite knows no FOR UPDATE.
                    if (auto locked =
                            db.run("SELECT id FROM accounts WHERE id = $1 FOR UPDATE", {account.id});
                        !locked) {
                        return locked;
                    }
                }
                int64_t count = 0;
                int64_t oldest = now;
                auto counted = db.run(
                    "SELECT COUNT(*), MIN(received_at) FROM price_syncs WHERE account_id = $1 AND "
                    "received_at > $2",
                    {account.id, now - 3600}, [&](const Row& row) {
                        count = row.integer(0);
                        // MIN over no rows is NULL, so `oldest` keeps its starting value when the
                        // hour is empty.
                        if (!row.isNull(1)) oldest = row.integer(1);
                    });
                if (!counted) return counted;
                // Being over the limit is an answer, not a failure: the transaction ends with
                // success before anything is written, and the refused sync is not logged, so
                // asking again does not lengthen the wait.
                if (count >= hourlyLimit) {
                    outcome.rateLimited = true;
                    // The wait ends when the oldest counted sync leaves the window: received at
                    // 1000 and asked at 2800, it is 1000 + 3600 - 2800 = 1800 seconds. The floor
                    // of 1 keeps the caller from being told to retry at once.
                    outcome.retryAfter = std::max<int64_t>(1, oldest + 3600 - now);
                    return {};
                }
            }
            // The market row is locked until commit: syncs of one market take
            // turns, so their item upserts never wait on each other in a circle.
            auto market = db.integer(
                "INSERT INTO markets (realm, faction, version, updated_at) VALUES ($1, $2, 1, $3) "
                "ON CONFLICT (realm, faction) DO UPDATE SET version = markets.version + 1, "
                "updated_at = excluded.updated_at RETURNING id",
                {std::string_view(scan.Realm), std::string_view(scan.Faction), scanTime});
            if (!market) return std::unexpected(std::move(market.error()));
            if (!*market) return fail("market missing after insert");
            // A new market starts at version 1 and a known one goes up by one; RETURNING gives the
            // id in both cases, so no second query is needed.
            const int64_t marketID = **market;

            if (sqlite()) {
                // SQLite runs inside this process, so a statement per item costs no network round
                // trip. A scan as old as the stored price or newer replaces it; an older one that
                // arrives late changes nothing, and that is not an error.
                for (const auto& [id, item] : items) {
                    auto price = db.run(
                        "INSERT INTO prices (market_id, item_id, account_id, price, quantity, scan_time) "
                        "VALUES ($1, $2, $3, $4, $5, $6) "
                        "ON CONFLICT (market_id, item_id, account_id) DO UPDATE SET price = excluded.price, "
                        "quantity = excluded.quantity, scan_time = excluded.scan_time "
                        "WHERE excluded.scan_time >= prices.scan_time",
                        {marketID, id, account.id, item->Price, item->Quantity, scanTime});
                    if (!price) return price;
                    auto named =
                        db.run(kSqliteItemUpsert, {marketID, id, std::string_view(item->Name), scanTime});
                    if (!named) return named;
                }
            } else if (!items.empty()) {
                // One statement per table: the whole scan travels as one JSON
                // parameter instead of one round trip per item.
                json rows = json::array();
                // The positions are what both PostgreSQL statements read: 0 item, 1 price, 2
                // quantity, 3 name, as in [2589,450,20,"Linen Cloth"]. The map's unique keys keep
                // an item from appearing twice, which would make the whole upsert fail.
                for (const auto& [id, item] : items)
                    rows.push_back(json::array({id, item->Price, item->Quantity, item->Name}));
                // One payload serves both statements. Bad bytes in an item's name are replaced
                // here; left in, they would make PostgreSQL refuse the scan for one name.
                const std::string payload = dump(rows);
                auto price = db.run(
                    "INSERT INTO prices (market_id, item_id, account_id, price, quantity, scan_time) "
                    "SELECT $1::bigint, (e->>0)::bigint, $2::bigint, (e->>1)::bigint, (e->>2)::bigint, "
                    "$3::bigint "
                    "FROM jsonb_array_elements($4::jsonb) AS e "
                    "ON CONFLICT (market_id, item_id, account_id) DO UPDATE SET price = excluded.price, "
                    "quantity = excluded.quantity, scan_time = excluded.scan_time "
                    "WHERE excluded.scan_time >= prices.scan_time",
                    {marketID, account.id, scanTime, std::string_view(payload)});
                if (!price) return price;
                auto named = db.run(kPostgresItemUpsert, {marketID, scanTime, std::string_view(payload)});
                if (!named) return named;
            }
            // Counts the distinct items with a price, including those whose stored price was newer
            // and stayed.
            outcome.stored = static_cast<int64_t>(items.size());
            // Last, so the limit counts syncs that went through. It uses `now`, not the scan time,
            // so a device cannot escape the limit by sending old scans.
            return db.run(
                "INSERT INTO price_syncs (account_id, market_id, items, received_at) VALUES ($1, $2, $3, $4)",
                {account.id, marketID, outcome.stored, now});
        });
        if (!status) return std::unexpected(std::move(status.error()));
        return outcome;
    });
}

// Reads a single number, so a caller can see whether a market changed without loading its reports.
// putPrices and mergeDevice raise it. An unknown market gives an empty result.
Result<std::optional<int64_t>> Storage::marketVersion(std::string_view realm, std::string_view faction) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) {
        return db.integer("SELECT version FROM markets WHERE realm = $1 AND faction = $2", {realm, faction});
    });
}

// Loads a market with its reports from `since` on, that second included. Items without a report in
// that time are left out, though the version is still filled in.
Result<MarketSnapshot> Storage::market(std::string_view realm, std::string_view faction, int64_t since) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) -> Result<MarketSnapshot> {
        MarketSnapshot snapshot;
        // Version first: reports that arrive meanwhile make the answer newer
        // than its version says, never older.
        int64_t marketID = 0;
        auto found = db.run("SELECT id, version FROM markets WHERE realm = $1 AND faction = $2",
                            {realm, faction}, [&](const Row& row) {
                                marketID = row.integer(0);
                                snapshot.version = row.integer(1);
                            });
        if (!found) return std::unexpected(std::move(found.error()));
        // Still 0 when the callback did not run, so an unknown market answers with an empty
        // snapshot instead of an error.
        if (marketID == 0) return snapshot;
        // One row per item with its reports as "price:time,price:time,…":
        // a market of 400,000 reports crosses as 20,000 rows.
        const char* statement =
            sqlite()
                ? "SELECT g.item_id, COALESCE(i.name, ''), g.reports FROM "
                  "(SELECT item_id, group_concat(price || ':' || scan_time) AS reports FROM prices "
                  "WHERE market_id = $1 AND scan_time >= $2 GROUP BY item_id) AS g "
                  "LEFT JOIN market_items i ON i.market_id = $1 AND i.item_id = g.item_id ORDER BY g.item_id"
                : "SELECT g.item_id, COALESCE(i.name, ''), g.reports FROM "
                  "(SELECT item_id, string_agg(price || ':' || scan_time, ',') AS reports FROM prices "
                  "WHERE market_id = $1 AND scan_time >= $2 GROUP BY item_id) AS g "
                  "LEFT JOIN market_items i ON i.market_id = $1 AND i.item_id = g.item_id ORDER BY g.item_id";
        // The reports are joined in the inner query, before names are added, so one item gives one
        // row. The LEFT JOIN keeps an item that has prices but no row in market_items; its name is
        // then empty.
        auto items = db.run(statement, {marketID, since}, [&](const Row& row) {
            MarketItem item{row.integer(0), row.text(1), {}};
            // `rest` and `pair` are views into this string, so it must outlive the loop.
            const std::string reports = row.text(2);
            std::string_view rest = reports;
            // Takes one report off the front in each turn. From "450:1000,500:1200" the first turn
            // gives price 450 at time 1000 and leaves "500:1200"; the second finds no comma, takes
            // the whole rest and leaves it empty, which ends the loop.
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                const std::string_view pair = rest.substr(0, comma);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
                const auto colon = pair.find(':');
                if (colon == std::string_view::npos) continue;
                ContributorPrice price;
                // from_chars reads between two pointers, so the parts need neither a copy nor a
                // terminating zero.
                std::from_chars(pair.data(), pair.data() + colon, price.price);
                std::from_chars(pair.data() + colon + 1, pair.data() + pair.size(), price.scanTime);
                item.prices.push_back(price);
            }
            snapshot.items.push_back(std::move(item));
        });
        if (!items) return std::unexpected(std::move(items.error()));
        return snapshot;
    });
}

// Lists the markets with the number of their items seen since the given time. The inner join drops
// a market without such items, so no count is ever 0.
Result<std::vector<RealmSummary>> Storage::realms(int64_t since) {
    return withConnection(*pool_, Access::Read, [&](Connection& db) -> Result<std::vector<RealmSummary>> {
        std::vector<RealmSummary> out;
        auto status = db.run(
            "SELECT m.realm, m.faction, COUNT(*), m.updated_at FROM markets m "
            "JOIN market_items i ON i.market_id = m.id WHERE i.last_seen >= $1 "
            "GROUP BY m.id, m.realm, m.faction, m.updated_at ORDER BY m.realm, m.faction",
            {since}, [&](const Row& row) {
                out.push_back({row.text(0), row.text(1), row.integer(2), row.integer(3)});
            });
        if (!status) return std::unexpected(std::move(status.error()));
        return out;
    });
}

Status Storage::logQuery(int64_t accountID, const cloud::QueryLogRequest& e, int64_t now) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) {
        return db.run(
            "INSERT INTO query_log (account_id, question, response, provider, realm, faction, total_gold, "
            "response_time_ms, conversation_id, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
            {accountID, std::string_view(e.Question), std::string_view(e.Response),
             std::string_view(e.Provider), std::string_view(e.Realm), std::string_view(e.Faction),
             e.TotalGold, e.ResponseTimeMs, std::string_view(e.ConversationId), now});
    });
}

// Deletes what is older than its cutoff, from all tables in one transaction, so a failed step
// undoes the earlier ones and no counts are returned. The comparisons are strict: a row exactly at
// its cutoff stays. Tokens go when either time has passed; a token that was never revoked has a
// NULL there, which matches nothing.
Result<PruneCounts> Storage::prune(const PruneBefore& before) {
    return withConnection(*pool_, Access::Write, [&](Connection& db) -> Result<PruneCounts> {
        PruneCounts counts;
        // Adds one to the given counter for each deleted row. A null counter means the rows are
        // deleted without being reported.
        auto count = [&](std::string_view statement, int64_t cutoff, int64_t* into) -> Status {
            // RETURNING counts the rows alike in both databases.
            return db.run(statement, {cutoff}, [&](const Row&) {
                if (into) ++*into;
            });
        };
        auto status = sql::transaction(db, [&]() -> Status {
            const std::pair<const char*, int64_t*> steps[] = {
                {"DELETE FROM tokens WHERE expires_at < $1 OR revoked_at < $1 RETURNING 1", &counts.tokens},
                {"DELETE FROM auth_flows WHERE expires_at < $1 RETURNING 1", nullptr},
                {"DELETE FROM price_syncs WHERE received_at < $1 RETURNING 1", nullptr},
                {"DELETE FROM query_log WHERE created_at < $1 RETURNING 1", &counts.queryLog},
                {"DELETE FROM prices WHERE scan_time < $1 RETURNING 1", &counts.prices},
                {"DELETE FROM market_items WHERE last_seen < $1 RETURNING 1", nullptr},
            };
            // Matched to `steps` by index alone, so a table added or moved there needs the same
            // change here. The price cutoff stands twice because market_items is cleaned by the
            // same age as prices.
            const int64_t cutoffs[] = {before.tokens,   before.flows,  before.syncs,
                                       before.queryLog, before.prices, before.prices};
            for (size_t i = 0; i < std::size(steps); ++i) {
                if (auto s = count(steps[i].first, cutoffs[i], steps[i].second); !s) return s;
            }
            // Part of the same transaction, so its failure also brings back the rows deleted
            // above.
            return count("DELETE FROM attempts WHERE at < $1 RETURNING 1", before.attempts, nullptr);
        });
        if (!status) return std::unexpected(std::move(status.error()));
        return counts;
    });
}

}  // namespace velmora::cloudservice
