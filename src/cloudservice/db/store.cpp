/*
 * Small database helpers: counting works on a connection its caller already holds, while the ping
 * leases one for itself and asks for read access only.
 */
#include "cloudservice/db/store.hpp"

namespace velmora::cloudservice::sql {

// The count is the number of rows handed to the callback, so a statement without RETURNING gives 0
// whatever it changed.
Result<int64_t> countedRows(Connection& db, std::string_view statement, std::initializer_list<Param> params) {
    int64_t rows = 0;
    auto status = db.run(statement, params, [&](const Row&) { ++rows; });
    if (!status) return std::unexpected(std::move(status.error()));
    return rows;
}

std::string_view backendName(const Pool& pool) {
    return pool.dialect() == Dialect::SQLite ? "sqlite" : "postgresql";
}

Status ping(Pool& pool) {
    auto lease = pool.acquire(Access::Read);
    if (!lease) return std::unexpected(std::move(lease.error()));
    auto one = (*lease)->integer("SELECT 1");
    if (!one) return std::unexpected(std::move(one.error()));
    return {};
}

}  // namespace velmora::cloudservice::sql
