#pragma once
// The service's narrow view of a SQL database, so that one set of queries
// serves SQLite and PostgreSQL. Statements are constants of the program with
// $1, $2, ... placeholders; every value from a request is a bound parameter,
// never part of the statement text.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.hpp"

namespace velmora::cloudservice::sql {

enum class Dialect { SQLite, PostgreSQL };

// A bound value. Text is not copied: it must outlive the call that binds it.
using Param = std::variant<std::nullptr_t, int64_t, std::string_view>;

class Row {
public:
    virtual ~Row() = default;
    virtual bool isNull(int column) const = 0;
    virtual int64_t integer(int column) const = 0;
    // NULL reads as the empty text.
    virtual std::string text(int column) const = 0;
};

using RowHandler = std::function<void(const Row&)>;

// One connection, used by one thread at a time.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;

    // Runs one statement; `onRow` (when set) sees every row in order.
    virtual Status run(std::string_view statement, std::span<const Param> params,
                       const RowHandler& onRow) = 0;
    // Runs several statements without parameters (schema changes).
    virtual Status script(std::string_view statements) = 0;

    virtual Status begin() = 0;
    virtual Status commit() = 0;
    virtual void rollback() = 0;

    Status run(std::string_view statement, std::initializer_list<Param> params = {},
               const RowHandler& onRow = {}) {
        return run(statement, std::span<const Param>(params.begin(), params.size()), onRow);
    }
    // The first column of the first row; none when there is no row.
    Result<std::optional<int64_t>> integer(std::string_view statement,
                                           std::initializer_list<Param> params = {});
    Result<std::optional<std::string>> text(std::string_view statement,
                                            std::initializer_list<Param> params = {});
};

// Whether a unit of work writes: SQLite lets one writer in at a time.
enum class Access { Read, Write };

class Pool;

// A connection lent for one unit of work; it goes back to the pool at the end.
class Lease {
public:
    Lease(Pool* pool, Connection* connection) : pool_(pool), connection_(connection) {}
    Lease(Lease&& other) noexcept : pool_(other.pool_), connection_(other.connection_) {
        other.connection_ = nullptr;
    }
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_; }

private:
    Pool* pool_;
    Connection* connection_;
};

class Pool {
public:
    virtual ~Pool() = default;
    virtual Dialect dialect() const = 0;
    // Waits for a free connection; fails when the database cannot be reached.
    virtual Result<Lease> acquire(Access access) = 0;

protected:
    friend class Lease;
    virtual void release(Connection* connection) = 0;
};

// "sqlite:PATH" or "postgresql://…" (also "postgres://…"); `connections` is
// the most the pool opens at once.
Result<std::unique_ptr<Pool>> openPool(std::string_view url, int connections);

// The address without its password, for log lines.
std::string redactedURL(std::string_view url);

// Hash of statement texts that looks a std::string_view up without copying it.
struct StatementHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Runs `body` between BEGIN and COMMIT; anything but success rolls back.
template <typename F>
Status transaction(Connection& connection, F&& body) {
    if (auto begun = connection.begin(); !begun) return begun;
    Status result = body();
    if (!result) {
        connection.rollback();
        return result;
    }
    if (auto committed = connection.commit(); !committed) {
        connection.rollback();
        return committed;
    }
    return {};
}

}  // namespace velmora::cloudservice::sql
