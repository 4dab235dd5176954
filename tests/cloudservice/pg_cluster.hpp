#pragma once
// A throw-away PostgreSQL cluster for tests and benchmarks: initdb into a
// temporary folder, a server on a socket inside it, stopped and removed at
// the end. Run as root (as in CI), the server runs as "nobody", because
// PostgreSQL refuses to run as root.

#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::testing {

struct PgClusterOptions {
    // Tests trade durability for speed; benchmarks keep the defaults.
    bool durable = false;
};

class PgCluster {
public:
    // Fails when PostgreSQL's server programs are not installed (Debian's
    // "postgresql" package) or the server does not come up.
    static Result<std::unique_ptr<PgCluster>> start(PgClusterOptions options = {});
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A libpq address of a database of this cluster.
    std::string url(std::string_view database) const;
    // Creates a new empty database and answers its address.
    Result<std::string> createDatabase(std::string_view name);
    const std::string& folder() const { return folder_; }

private:
    PgCluster() = default;
    std::string bin_;
    std::string folder_;
    bool running_ = false;
};

}  // namespace velmora::testing
