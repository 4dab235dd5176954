#pragma once
// What every area's storage has in common: its statements run on connections
// of the service's one pool, each lent for one unit of work. One set of
// queries serves both databases; where their SQL differs the statement is
// chosen by dialect. Every operation that changes more than one row runs in
// one transaction, so a failure stores nothing.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "cloudservice/db/sql.hpp"

namespace velmora::cloudservice::sql {

class Store {
protected:
    explicit Store(Pool& pool) : pool_(pool) {}

    // `body` run with a connection; fails without running it when the
    // database cannot be reached.
    template <typename F>
    auto withConnection(Access access, F&& body) -> decltype(body(std::declval<Connection&>())) {
        auto lease = pool_.acquire(access);
        if (!lease) return std::unexpected(std::move(lease.error()));
        return body(**lease);
    }
    bool sqlite() const { return pool_.dialect() == Dialect::SQLite; }

private:
    Pool& pool_;
};

// Runs a statement that returns a row per row it changes ("DELETE ...
// RETURNING 1"): so the count comes alike from both databases.
Result<int64_t> countedRows(Connection& db, std::string_view statement, std::initializer_list<Param> params);

// "sqlite" or "postgresql".
std::string_view backendName(const Pool& pool);
// A round trip to the database.
Status ping(Pool& pool);

}  // namespace velmora::cloudservice::sql
