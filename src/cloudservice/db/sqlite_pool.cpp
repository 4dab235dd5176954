/*
 * Serves one SQLite file through one writing connection and a fixed set of reading ones. open
 * creates the writer first and switches the file to WAL, then opens the readers; acquire lends the
 * writer or a reader by the access asked for, and waits when none is free. run finds or prepares
 * the statement in its connection's cache, binds the values, steps through the rows and resets it.
 * Connections are opened without SQLite's own mutex, so it is the lease that must keep each one to
 * a single thread at a time.
 */
#include "cloudservice/db/sqlite_pool.hpp"

#include <sqlite3.h>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "sqlite/owners.hpp"

namespace velmora::cloudservice::sql {
namespace {

using Handle = sqlite::Connection;
using sqlite::StatementHandle;

Error sqliteError(sqlite3* db) { return Error(sqlite3_errmsg(db)); }

// "$3" becomes "?3": SQLite's own form of a numbered parameter. Quoted text
// is left alone.
std::string numberedParameters(std::string_view statement) {
    std::string out(statement);
    char quote = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        // Only one character changes per parameter, so the length stays: a = $12 AND b = '$1'
        // becomes a = ?12 AND b = '$1'. A doubled quote inside quoted text closes and reopens it,
        // which leaves the state right.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '$' && i + 1 < out.size() && out[i + 1] >= '0' && out[i + 1] <= '9') {
            out[i] = '?';
        }
    }
    return out;
}

class SqliteRow final : public Row {
public:
    explicit SqliteRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const override {
        // The text is fetched before its length: this call may convert the value, and
        // sqlite3_column_bytes then counts the converted bytes. NULL gives a null pointer.
        auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!data) return {};
        return std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
    }

private:
    sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
public:
    SqliteConnection(Handle db, bool writer) : db_(std::move(db)), writer_(writer) {}

    Dialect dialect() const override { return Dialect::SQLite; }

    Status run(std::string_view statement, std::span<const Param> params, const RowHandler& onRow) override {
        auto prepared = prepare(statement);
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        sqlite3_stmt* stmt = *prepared;
        // Leaves the cached statement ready for the next call on every path.
        struct Reset {
            sqlite3_stmt* stmt;
            ~Reset() {
                // The reset ends the read that an unfinished statement would keep open. The
                // bindings are cleared because they point at the caller's text, which may be gone
                // by the next call.
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            }
        } reset{stmt};
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] fills ?1.
            const int index = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            if (auto* number = std::get_if<int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(stmt, index, *number);
            } else if (auto* text = std::get_if<std::string_view>(&params[i])) {
                // The length is passed as an int, so longer text is refused before the cast.
                // SQLITE_STATIC makes SQLite keep the caller's pointer without a copy, and the
                // steps below read through it.
                rc = text->size() > static_cast<size_t>(INT_MAX)
                         ? SQLITE_TOOBIG
                         : sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()),
                                             SQLITE_STATIC);
            } else {
                rc = sqlite3_bind_null(stmt, index);
            }
            if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
        }
        const SqliteRow row(stmt);
        while (true) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) return {};
            if (rc != SQLITE_ROW) return fail(sqliteError(db_.get()));
            // The callback must not run the same statement text on this connection: it would get
            // this very cached statement and reset it in the middle of the answer.
            if (onRow) onRow(row);
        }
    }

    Status script(std::string_view statements) override {
        const std::string text(statements);
        char* message = nullptr;
        const int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return {};
        // SQLite allocated the message, so it is copied here and then freed with sqlite3_free,
        // which accepts null.
        std::string error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return fail(std::move(error));
    }

    // Writers take the write lock at once, so a transaction never fails
    // half-way for want of it.
    Status begin() override { return script(writer_ ? "BEGIN IMMEDIATE" : "BEGIN"); }
    Status commit() override { return script("COMMIT"); }
    void rollback() override {
        // SQLite can end a transaction by itself on some errors, such as a full disk. Autocommit
        // is then on again, and a ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_.get())) (void)script("ROLLBACK");
    }

private:
    Result<sqlite3_stmt*> prepare(std::string_view statement) {
        if (auto found = cache_.find(statement); found != cache_.end()) return found->second.get();
        // The key is the text as the caller wrote it, with its $1, so a cache hit skips the
        // rewriting as well.
        std::string key(statement);
        const std::string text = numberedParameters(statement);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_.get(), text.c_str(), static_cast<int>(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return fail(sqliteError(db_.get()));
        }
        // The program's statements are a fixed set; the cache never grows past it.
        return cache_.emplace(std::move(key), StatementHandle(stmt)).first->second.get();
    }

    Handle db_;
    bool writer_;
    // Declared after the handle: statements are finalized before it closes.
    std::unordered_map<std::string, StatementHandle, StatementHash, std::equal_to<>> cache_;
};

Result<Handle> openConnection(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the check, because SQLite usually returns a handle even when opening fails; it
    // carries the error message and still has to be closed.
    Handle db(raw);
    if (rc != SQLITE_OK) {
        return fail(fmt::format("cannot open {}: {}", path, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Waits up to 5000 ms for a lock held by another connection, for example in another process,
    // before a call fails as busy.
    sqlite3_busy_timeout(db.get(), 5000);
    return db;
}

class SqlitePool final : public Pool {
public:
    Dialect dialect() const override { return Dialect::SQLite; }

    static Result<std::unique_ptr<Pool>> open(const std::string& path, int connections) {
        auto pool = std::unique_ptr<SqlitePool>(new SqlitePool());
        auto writer = openConnection(path);
        if (!writer) return std::unexpected(std::move(writer.error()));
        SqliteConnection setup(std::move(*writer), true);
        // WAL lets readers go on while one request writes; NORMAL sync is
        // durable across a crash of the service, losing at most the last
        // commits on a power cut.
        auto mode = setup.text("PRAGMA journal_mode=WAL");
        if (!mode) return fail(Error::wrap("cannot open " + path, std::move(mode.error())));
        if (mode->value_or("") != "wal")
            return fail("cannot open " + path + ": WAL journal mode unavailable");
        if (auto status = setup.script("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"); !status) {
            return fail(Error::wrap("cannot open " + path, std::move(status.error())));
        }
        pool->writer_ = std::make_unique<SqliteConnection>(std::move(setup));
        // A value of 4 gives four readers beside the writer, and 0 or less still gives one. Each
        // sets foreign_keys for itself, as that setting belongs to the connection and not to the
        // file.
        const int readers = std::max(1, connections);
        for (int i = 0; i < readers; ++i) {
            auto handle = openConnection(path);
            if (!handle) return std::unexpected(std::move(handle.error()));
            auto reader = std::make_unique<SqliteConnection>(std::move(*handle), false);
            if (auto status = reader->script("PRAGMA foreign_keys=ON;"); !status) return fail(status.error());
            pool->idle_.push_back(reader.get());
            pool->readers_.push_back(std::move(reader));
        }
        return std::unique_ptr<Pool>(std::move(pool));
    }

    Result<Lease> acquire(Access access) override {
        std::unique_lock lock(mutex_);
        if (access == Access::Write) {
            // A thread that holds the write lease must give it back before asking for it again, or
            // it would wait for itself.
            changed_.wait(lock, [this] { return !writerBusy_; });
            writerBusy_ = true;
            return Lease(this, writer_.get());
        }
        changed_.wait(lock, [this] { return !idle_.empty(); });
        Connection* connection = idle_.back();
        idle_.pop_back();
        return Lease(this, connection);
    }

protected:
    void release(Connection* connection) override {
        {
            std::lock_guard lock(mutex_);
            if (connection == writer_.get()) {
                writerBusy_ = false;
            } else {
                idle_.push_back(connection);
            }
        }
        // Writers and readers wait on the same condition with different tests. Waking just one
        // could pick a thread that still cannot go on and leave the right one asleep.
        changed_.notify_all();
    }

private:
    SqlitePool() = default;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<SqliteConnection> writer_;
    bool writerBusy_ = false;
    std::vector<std::unique_ptr<SqliteConnection>> readers_;
    // The readers not lent out at the moment; readers_ owns them, and the writer is tracked by
    // writerBusy_ instead.
    std::vector<Connection*> idle_;
};

}  // namespace

Result<std::unique_ptr<Pool>> openSqlitePool(const std::string& path, int connections) {
    return SqlitePool::open(path, connections);
}

}  // namespace velmora::cloudservice::sql
