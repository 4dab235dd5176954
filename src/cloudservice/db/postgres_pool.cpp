/*
 * Lends libpq connections to callers and runs their statements on them. openPostgresPool connects
 * once up front, so a bad address shows at once; acquire then reuses an idle connection, opens
 * another while the limit allows, or waits. run prepares a statement the first time its connection
 * meets it, sends the values as text and hands rows to the callback as they arrive. When a Lease
 * ends, release rolls back an open transaction and puts the connection back. One mutex guards the
 * connection lists and the count of connections being opened, and is not held during network work.
 */
#include "cloudservice/db/postgres_pool.hpp"

#include <libpq-fe.h>

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

namespace velmora::cloudservice::sql {
namespace {

struct ConnCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using ConnHandle = std::unique_ptr<PGconn, ConnCloser>;

struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;

// libpq ends its messages with a line feed (sometimes more than one line).
std::string message(const char* text) {
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    if (out.empty()) out = "database error";
    return out;
}

// In single-row mode each row arrives as PGRES_SINGLE_TUPLE, and a PGRES_TUPLES_OK without rows
// closes the answer; a statement that returns no rows gives PGRES_COMMAND_OK.
bool succeeded(const PGresult* result) {
    const auto status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
}

// A view of one row, pointed anew by run for each. It owns nothing, so it is valid only during the
// callback, before the result is cleared.
class PostgresRow final : public Row {
public:
    void point(const PGresult* result, int row) {
        result_ = result;
        row_ = row;
    }
    bool isNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
    int64_t integer(int column) const override {
        const char* data = PQgetvalue(result_, row_, column);
        const int length = PQgetlength(result_, row_, column);
        // NULL has length 0, so from_chars reads nothing and the value stays 0; isNull tells the
        // two apart.
        int64_t value = 0;
        std::from_chars(data, data + length, value);
        return value;
    }
    std::string text(int column) const override {
        return std::string(PQgetvalue(result_, row_, column),
                           static_cast<size_t>(PQgetlength(result_, row_, column)));
    }

private:
    const PGresult* result_ = nullptr;
    int row_ = 0;
};

void quietNotices(void*, const char*) {}

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(ConnHandle conn) : conn_(std::move(conn)) {
        PQsetNoticeProcessor(conn_.get(), quietNotices, nullptr);
    }

    Dialect dialect() const override { return Dialect::PostgreSQL; }

    // A connection the server dropped is opened again before it is lent out.
    Status ensureOpen() {
        if (PQstatus(conn_.get()) == CONNECTION_OK) return {};
        PQreset(conn_.get());
        // Prepared statements live in the server session, which the reset replaced. With the old
        // names kept, run would send one that the new session does not know.
        prepared_.clear();
        if (PQstatus(conn_.get()) != CONNECTION_OK) return fail(message(PQerrorMessage(conn_.get())));
        PQsetNoticeProcessor(conn_.get(), quietNotices, nullptr);
        return {};
    }

    Status run(std::string_view statement, std::span<const Param> params, const RowHandler& onRow) override {
        auto name = prepare(statement);
        if (!name) return std::unexpected(std::move(name.error()));
        // Text format throughout: numbers as decimal text, text as is.
        std::vector<std::string> owned(params.size());
        // A null pointer is sent as SQL NULL, so a nullptr parameter needs no branch below. Both
        // vectors get their full size here because growing the strings later could move them and
        // leave values pointing at old memory.
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (auto* number = std::get_if<int64_t>(&params[i])) {
                owned[i] = std::to_string(*number);
                values[i] = owned[i].c_str();
            } else if (auto* text = std::get_if<std::string_view>(&params[i])) {
                owned[i] = std::string(*text);
                values[i] = owned[i].c_str();
            }
        }
        if (!PQsendQueryPrepared(conn_.get(), name->c_str(), static_cast<int>(values.size()), values.data(),
                                 nullptr, nullptr, 0)) {
            return fail(message(PQerrorMessage(conn_.get())));
        }
        // One row at a time keeps large answers out of memory.
        if (onRow) PQsetSingleRowMode(conn_.get());
        Status status;
        PostgresRow row;
        // PQgetResult has to be called until it returns null before the connection takes another
        // command. That is why an error continues the loop instead of leaving it, and why the
        // callback must not use this connection.
        while (PGresult* raw = PQgetResult(conn_.get())) {
            ResultHandle result(raw);
            if (!succeeded(raw)) {
                // The first error is kept. Rows that came before it have already reached the
                // callback, so a failed run may have delivered part of the answer.
                if (status) status = fail(message(PQresultErrorMessage(raw)));
                continue;
            }
            if (!onRow || !status) continue;
            const int rows = PQntuples(raw);
            for (int r = 0; r < rows; ++r) {
                row.point(raw, r);
                onRow(row);
            }
        }
        return status;
    }

    Status script(std::string_view statements) override {
        const std::string text(statements);
        ResultHandle result(PQexec(conn_.get(), text.c_str()));
        if (!result) return fail(message(PQerrorMessage(conn_.get())));
        if (!succeeded(result.get())) return fail(message(PQresultErrorMessage(result.get())));
        return {};
    }

    Status begin() override { return script("BEGIN"); }
    Status commit() override { return script("COMMIT"); }
    void rollback() override {
        if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) (void)script("ROLLBACK");
    }

private:
    Result<std::string> prepare(std::string_view statement) {
        if (auto found = prepared_.find(statement); found != prepared_.end()) return found->second;
        std::string key(statement);
        // Names count up per connection: with two statements stored, the next is s3. Only
        // successes are stored, so a failed prepare leaves its name for the next attempt.
        std::string name = fmt::format("s{}", prepared_.size() + 1);
        ResultHandle result(PQprepare(conn_.get(), name.c_str(), key.c_str(), 0, nullptr));
        if (!result) return fail(message(PQerrorMessage(conn_.get())));
        if (!succeeded(result.get())) return fail(message(PQresultErrorMessage(result.get())));
        prepared_.emplace(std::move(key), name);
        return name;
    }

    ConnHandle conn_;
    std::unordered_map<std::string, std::string, StatementHash, std::equal_to<>> prepared_;
};

Result<std::unique_ptr<PostgresConnection>> connect(const std::string& url) {
    ConnHandle conn(PQconnectdb(url.c_str()));
    if (!conn) return fail("cannot connect to PostgreSQL: out of memory");
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        return fail("cannot connect to PostgreSQL: " + message(PQerrorMessage(conn.get())));
    }
    auto connection = std::make_unique<PostgresConnection>(std::move(conn));
    // Times are Unix seconds in BIGINT columns; UTC keeps anything else plain.
    if (auto status = connection->script("SET TIME ZONE 'UTC'"); !status)
        return std::unexpected(status.error());
    return connection;
}

class PostgresPool final : public Pool {
public:
    PostgresPool(std::string url, int limit) : url_(std::move(url)), limit_(std::max(1, limit)) {}

    Dialect dialect() const override { return Dialect::PostgreSQL; }

    Status openFirst() {
        auto first = connect(url_);
        if (!first) return std::unexpected(std::move(first.error()));
        idle_.push_back(first->get());
        all_.push_back(std::move(*first));
        return {};
    }

    Result<Lease> acquire(Access) override {
        std::unique_lock lock(mutex_);
        // Connections still being opened count towards the limit: with a limit of 4, three open
        // and one opening, 3 + 1 < 4 is false and the caller waits.
        changed_.wait(lock,
                      [this] { return !idle_.empty() || static_cast<int>(all_.size()) + opening_ < limit_; });
        if (idle_.empty()) {
            ++opening_;
            // Connecting can take long, so it runs unlocked; opening_ holds the place meanwhile,
            // and other threads can still take and return connections.
            lock.unlock();
            auto opened = connect(url_);
            lock.lock();
            --opening_;
            if (!opened) {
                // The reserved place is free again, so a waiter may now try to open a connection
                // itself.
                changed_.notify_all();
                return std::unexpected(std::move(opened.error()));
            }
            all_.push_back(std::move(*opened));
            return Lease(this, all_.back().get());
        }
        PostgresConnection* connection = idle_.back();
        idle_.pop_back();
        lock.unlock();
        if (auto status = connection->ensureOpen(); !status) {
            // The broken connection goes back to the idle list, where a later acquire tries to
            // reopen it; left out, it would use up its place in the limit for good.
            release(connection);
            return fail("cannot connect to PostgreSQL: " + status.error().message());
        }
        return Lease(this, connection);
    }

protected:
    void release(Connection* connection) override {
        // A unit of work that ended inside a transaction must not hand it on.
        connection->rollback();
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(static_cast<PostgresConnection*>(connection));
        }
        // Every waiter can use any connection, so one returned connection needs to wake just one
        // of them.
        changed_.notify_one();
    }

private:
    std::string url_;
    int limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Owns the connections. idle_ and the leases hold plain pointers, which stay valid when this
    // vector grows because only the unique_ptrs move.
    std::vector<std::unique_ptr<PostgresConnection>> all_;
    std::vector<PostgresConnection*> idle_;
    int opening_ = 0;
};

}  // namespace

Result<std::unique_ptr<Pool>> openPostgresPool(const std::string& url, int connections) {
    auto pool = std::make_unique<PostgresPool>(url, connections);
    if (auto status = pool->openFirst(); !status) return std::unexpected(std::move(status.error()));
    return std::unique_ptr<Pool>(std::move(pool));
}

}  // namespace velmora::cloudservice::sql
