/*
 * Picks the database for one test and records either its URL or the reason there is none. In
 * PostgreSQL builds the first TestDatabase starts a cluster that later ones share, each creating
 * its own database in it; otherwise the URL names a file in the object's temporary directory.
 */
#include "test_backend.hpp"

#include <atomic>
#include <mutex>

#include <fmt/format.h>
#include <unistd.h>

#include "pg_cluster.hpp"

namespace velmora::testing {
namespace {

#ifdef VELMORA_TEST_POSTGRES
struct SharedCluster {
    std::once_flag once;
    std::unique_ptr<PgCluster> cluster;
    std::string failure;
    std::mutex mutex;
    int next = 0;
};

SharedCluster& shared() {
    // Left to the end of the program, where its destructor stops the server.
    static SharedCluster instance;
    // A failed start is remembered, not retried, so later databases report the same reason.
    std::call_once(instance.once, [] {
        auto started = PgCluster::start();
        if (started) {
            instance.cluster = std::move(*started);
        } else {
            instance.failure = started.error().message();
        }
    });
    return instance;
}
#endif

}  // namespace

TestDatabase::TestDatabase() {
#ifdef VELMORA_TEST_POSTGRES
    auto& s = shared();
    if (!s.cluster) {
        unavailable_ = s.failure;
        return;
    }
    std::lock_guard lock(s.mutex);
    // The process id separates parallel runs; the counter, raised under the lock, separates tests.
    auto created = s.cluster->createDatabase(fmt::format("test_{}_{}", getpid(), ++s.next));
    if (!created) {
        unavailable_ = created.error().message();
        return;
    }
    url_ = *created;
#else
    url_ = "sqlite:" + (dir_.path() / "cloud.db").string();
#endif
}

std::unique_ptr<cloudservice::sql::Pool> TestDatabase::inspect() const {
    auto pool = cloudservice::sql::openPool(url_, 2);
    return pool ? std::move(*pool) : nullptr;
}

}  // namespace velmora::testing
