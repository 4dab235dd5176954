#pragma once
// Owners for the SQLite connection and statements, and the adapter from SQLite
// return codes to Error values. Internal to the store.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "sqlite/owners.hpp"

namespace velmora::store {

using sqlite::Connection;

// The connection's last error text ("database is locked", "no such table: x").
Error sqliteError(sqlite3* db);

// Runs one or more statements that return no rows.
Status exec(sqlite3* db, const char* sql);

class Statement {
public:
    static Result<Statement> prepare(sqlite3* db, std::string_view sql);

    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    // Parameters are numbered from 1. Text is not copied: it must outlive step().
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, int64_t value);

    // True when a row is ready, false when the statement is done.
    Result<bool> step();
    // Steps a statement that returns no rows.
    Status run();
    // Makes the statement ready to run again with new parameters.
    void reset();

    int64_t integer(int column) const { return sqlite3_column_int64(stmt_.get(), column); }
    // NULL reads as the empty text.
    std::string text(int column) const;

private:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

    sqlite3* db_;
    sqlite::StatementHandle stmt_;
    int bindStatus_ = SQLITE_OK;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() succeeded.
class Transaction {
public:
    static Result<Transaction> begin(sqlite3* db);
    Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    Status commit();

private:
    explicit Transaction(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

}  // namespace velmora::store
