/*
 * Brings a database file to the current table layout, whether it is new or already filled. The
 * schema script creates whatever tables and indexes are absent, and migrateColumns then adds the
 * one column that an existing chat_messages table may lack. Both steps can be repeated on a
 * current file without changing it.
 */
#include "store/schema.hpp"

#include "store/sqlite_handle.hpp"

namespace velmora::store {
namespace {

// IF NOT EXISTS skips a table that is already there, whatever its columns, so a column added here
// also needs a step in migrateColumns. CHECK (id = 1) holds a cache table to a single row, the one
// the account upsert conflicts with. The gold queries name idx_gold_character_timestamp through
// INDEXED BY and fail to prepare without it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS gold_snapshots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    timestamp INTEGER NOT NULL,
    character TEXT NOT NULL,
    gold INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_timestamp ON gold_snapshots(timestamp);
CREATE INDEX IF NOT EXISTS idx_gold_character ON gold_snapshots(character);
-- One character's newest snapshot, and the totals of a window, in one seek.
CREATE INDEX IF NOT EXISTS idx_gold_character_timestamp ON gold_snapshots(character, timestamp);

CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS cached_account_data (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    data_json TEXT NOT NULL,
    total_gold INTEGER NOT NULL,
    character_count INTEGER NOT NULL,
    ah_item_count INTEGER NOT NULL,
    last_updated INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS cached_ah_prices (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    data_json TEXT NOT NULL,
    item_count INTEGER NOT NULL,
    scan_time INTEGER NOT NULL,
    last_updated INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS chat_sessions (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_chat_sessions_updated ON chat_sessions(updated_at DESC);

CREATE TABLE IF NOT EXISTS chat_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    session_id TEXT NOT NULL,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    provider TEXT,
    created_at INTEGER NOT NULL,
    FOREIGN KEY (session_id) REFERENCES chat_sessions(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_chat_messages_session ON chat_messages(session_id, created_at);
)sql";

}  // namespace

Status migrate(sqlite3* db) {
    // The tables must exist first: table_info gives no rows for an absent table, and the ALTER
    // would then fail.
    if (auto status = exec(db, kSchema); !status) return status;
    return migrateColumns(db);
}

Status migrateColumns(sqlite3* db) {
    auto info = Statement::prepare(db, "PRAGMA table_info(chat_messages)");
    if (!info) return fail(info.error());
    for (;;) {
        auto row = info->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        // Columns: cid, name, type, notnull, dflt_value, pk.
        if (info->text(1) == "provider") return {};
    }
    // Reached only when no column matched. SQLite has no IF NOT EXISTS for ADD COLUMN, hence the
    // search above. The column allows NULL, which is what rows already stored will hold.
    return exec(db, "ALTER TABLE chat_messages ADD COLUMN provider TEXT");
}

}  // namespace velmora::store
