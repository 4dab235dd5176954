/*
 * Keeps short-lived sign-in records in two tables, auth_flows and attempts, with one statement or
 * transaction per call. Each method borrows a connection for reading or writing through
 * withConnection and passes database errors back to the caller. Times are plain integers supplied
 * by the caller, so nothing here reads a clock. Expired rows are filtered out on reading and
 * deleted later by removeExpired.
 */
#include "cloudservice/accounts/sign_in_store.hpp"

namespace velmora::cloudservice {

using sql::Access;
using sql::Connection;
using sql::Row;

// The values are matched to the columns by position, so both lists must change together.
Status SignInStore::putFlow(const AuthFlow& flow) {
    return withConnection(Access::Write, [&](Connection& db) {
        return db.run(
            "INSERT INTO auth_flows (id, csrf_hash, redirect, device_id, code_verifier, nonce, expires_at, "
            "client_state) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
            {std::string_view(flow.id), std::string_view(flow.csrfHash), std::string_view(flow.redirect),
             std::string_view(flow.deviceID), std::string_view(flow.codeVerifier),
             std::string_view(flow.nonce), flow.expiresAt, std::string_view(flow.clientState)});
    });
}

// An unknown id and an expired flow both give an empty optional; only a database failure is an
// error. With expires_at 1000, the flow is found at 999 but not at 1000.
Result<std::optional<AuthFlow>> SignInStore::flow(std::string_view id, int64_t now) {
    return withConnection(Access::Read, [&](Connection& db) -> Result<std::optional<AuthFlow>> {
        std::optional<AuthFlow> found;
        auto status = db.run(
            "SELECT id, csrf_hash, redirect, device_id, code_verifier, nonce, expires_at, client_state "
            "FROM auth_flows WHERE id = $1 AND expires_at > $2",
            {id, now}, [&](const Row& row) {
                // Filled by position: the order of the SELECT columns must match the order
                // AuthFlow takes them in.
                found = AuthFlow{row.text(0), row.text(1), row.text(2),     row.text(3),
                                 row.text(4), row.text(5), row.integer(6), row.text(7)};
            });
        if (!status) return std::unexpected(std::move(status.error()));
        return found;
    });
}

Status SignInStore::dropFlow(std::string_view id) {
    return withConnection(
        Access::Write, [&](Connection& db) { return db.run("DELETE FROM auth_flows WHERE id = $1", {id}); });
}

// Counts rows strictly later than `since`. For a window of 900 seconds at time 10000, `since` is
// 9100: an attempt at 9101 counts, one at 9100 does not.
Result<int64_t> SignInStore::attempts(std::string_view kind, std::string_view key, int64_t since) {
    return withConnection(Access::Read, [&](Connection& db) -> Result<int64_t> {
        auto count = db.integer("SELECT COUNT(*) FROM attempts WHERE kind = $1 AND key = $2 AND at > $3",
                                {kind, key, since});
        if (!count) return std::unexpected(std::move(count.error()));
        return count->value_or(0);
    });
}

// Adds a row instead of raising a counter, so old attempts drop out of the window one by one.
Status SignInStore::recordAttempt(std::string_view kind, std::string_view key, int64_t now) {
    return withConnection(Access::Write, [&](Connection& db) {
        return db.run("INSERT INTO attempts (kind, key, at) VALUES ($1, $2, $3)", {kind, key, now});
    });
}

// Deletes attempts of every age for this kind and key; the same key under another kind keeps its
// count.
Status SignInStore::clearAttempts(std::string_view kind, std::string_view key) {
    return withConnection(Access::Write, [&](Connection& db) {
        return db.run("DELETE FROM attempts WHERE kind = $1 AND key = $2", {kind, key});
    });
}

Status SignInStore::removeExpired(int64_t flowsBefore, int64_t attemptsBefore) {
    return withConnection(Access::Write, [&](Connection& db) {
        return sql::transaction(db, [&]() -> Status {
            if (auto flows = db.run("DELETE FROM auth_flows WHERE expires_at < $1", {flowsBefore}); !flows)
                return flows;
            // `attemptsBefore` must not be later than the earliest `since` still asked for, or
            // attempts() would count too few.
            return db.run("DELETE FROM attempts WHERE at < $1", {attemptsBefore});
        });
    });
}

}  // namespace velmora::cloudservice
