#include "store/sqlite_handle.hpp"

#include <climits>

namespace velmora::store {

Error sqliteError(sqlite3* db) { return Error(sqlite3_errmsg(db)); }

Status exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return fail(std::move(text));
}

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
    if (sql.size() > INT_MAX) return fail("statement too long");
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(sqliteError(db));
    }
    return Statement(db, stmt);
}

Statement& Statement::bind(int index, std::string_view text) {
    int rc = text.size() > static_cast<size_t>(INT_MAX)
                 ? SQLITE_TOOBIG
                 : sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    if (bindStatus_ == SQLITE_OK) bindStatus_ = rc;
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    int rc = sqlite3_bind_int64(stmt_.get(), index, value);
    if (bindStatus_ == SQLITE_OK) bindStatus_ = rc;
    return *this;
}

Result<bool> Statement::step() {
    if (bindStatus_ != SQLITE_OK) return fail(sqlite3_errstr(bindStatus_));
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(sqliteError(db_));
}

Status Statement::run() {
    auto row = step();
    if (!row) return fail(row.error());
    return {};
}

void Statement::reset() {
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
    bindStatus_ = SQLITE_OK;
}

std::string Statement::text(int column) const {
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    if (!data) return {};
    return std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

Result<Transaction> Transaction::begin(sqlite3* db) {
    if (auto status = exec(db, "BEGIN IMMEDIATE"); !status) return fail(status.error());
    return Transaction(db);
}

Transaction::~Transaction() {
    if (db_) exec(db_, "ROLLBACK");
}

Status Transaction::commit() {
    auto status = exec(db_, "COMMIT");
    // A failed COMMIT may leave the transaction open; the destructor rolls it back.
    if (status) db_ = nullptr;
    return status;
}

}  // namespace velmora::store
