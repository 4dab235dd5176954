/*
 * Adds entries to the query_log table and deletes old ones, each through withConnection() with
 * write access. The caller supplies the times, so `now` and `before` must share one clock and
 * unit.
 */
#include "cloudservice/knowledge/query_log_store.hpp"

namespace velmora::cloudservice {

using sql::Access;
using sql::Connection;

Status QueryLogStore::add(int64_t accountID, const cloud::QueryLogRequest& e, int64_t now) {
    return withConnection(Access::Write, [&](Connection& db) {
        // Values match the columns by position, so a new column needs the same place in both
        // lists.
        return db.run(
            "INSERT INTO query_log (account_id, question, response, provider, realm, faction, total_gold, "
            "response_time_ms, conversation_id, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
            {accountID, std::string_view(e.Question), std::string_view(e.Response),
             std::string_view(e.Provider), std::string_view(e.Realm), std::string_view(e.Faction),
             e.TotalGold, e.ResponseTimeMs, std::string_view(e.ConversationId), now});
    });
}

Result<int64_t> QueryLogStore::removeOlder(int64_t before) {
    return withConnection(Access::Write, [&](Connection& db) {
        // RETURNING 1 yields one row per deleted entry to count. An entry logged exactly at
        // `before` stays.
        return sql::countedRows(db, "DELETE FROM query_log WHERE created_at < $1 RETURNING 1", {before});
    });
}

}  // namespace velmora::cloudservice
