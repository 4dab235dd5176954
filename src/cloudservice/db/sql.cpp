/*
 * Holds the parts that both databases share. openPool picks the engine from the address, and the
 * single-value reads are built on the virtual run, so either engine serves them. A Lease hands its
 * connection back in its destructor, so the pool must outlive its leases.
 */
#include "cloudservice/db/sql.hpp"

#include "cloudservice/db/postgres_pool.hpp"
#include "cloudservice/db/sqlite_pool.hpp"

namespace velmora::cloudservice::sql {

// A moved-from lease has a null connection, so a connection is given back once, by its last
// holder.
Lease::~Lease() {
    if (connection_) pool_->release(connection_);
}

Result<std::optional<int64_t>> Connection::integer(std::string_view statement,
                                                   std::initializer_list<Param> params) {
    std::optional<int64_t> value;
    auto status = run(statement, params, [&](const Row& row) {
        // The callback runs for every row, but one value is kept. A lone NULL leaves the result
        // without a value, whereas text() below turns it into an empty text.
        if (!value && !row.isNull(0)) value = row.integer(0);
    });
    if (!status) return std::unexpected(std::move(status.error()));
    return value;
}

Result<std::optional<std::string>> Connection::text(std::string_view statement,
                                                    std::initializer_list<Param> params) {
    std::optional<std::string> value;
    auto status = run(statement, params, [&](const Row& row) {
        if (!value) value = row.text(0);
    });
    if (!status) return std::unexpected(std::move(status.error()));
    return value;
}

Result<std::unique_ptr<Pool>> openPool(std::string_view url, int connections) {
    if (url.starts_with("sqlite:")) {
        std::string_view path = url.substr(7);
        // "sqlite://PATH" is accepted too, as other tools write it.
        if (path.starts_with("//")) path.remove_prefix(2);
        // Just two slashes are dropped, so ///srv/a.db gives the absolute path /srv/a.db, while //
        // alone leaves nothing and fails here.
        if (path.empty()) return fail("database: sqlite: needs a file path");
        return openSqlitePool(std::string(path), connections);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        return openPostgresPool(std::string(url), connections);
    }
    return fail("database: use sqlite:PATH or postgresql://…");
}

std::string redactedURL(std::string_view url) {
    std::string out(url);
    // user:password@host
    if (const auto scheme = out.find("://"); scheme != std::string::npos) {
        const auto hostStart = scheme + 3;
        const auto at = out.find('@', hostStart);
        const auto slash = out.find('/', hostStart);
        const auto colon = out.find(':', hostStart);
        // The @ must come before the path and the colon before the @: ann:pw@db/app becomes
        // ann:***@db/app, while db:5432/app has no @ and stays as it is.
        if (at != std::string::npos && (slash == std::string::npos || at < slash) &&
            colon != std::string::npos && colon < at) {
            out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // ?password=… among the query keys
    for (auto key = out.find("password="); key != std::string::npos; key = out.find("password=", key + 1)) {
        if (key > 0 && out[key - 1] != '?' && out[key - 1] != '&') continue;
        // The key and its equals sign take nine characters: password=pw&sslmode=require becomes
        // password=***&sslmode=require.
        const auto start = key + 9;
        const auto end = out.find('&', start);
        out.replace(start, (end == std::string::npos ? out.size() : end) - start, "***");
    }
    return out;
}

}  // namespace velmora::cloudservice::sql
