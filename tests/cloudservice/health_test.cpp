// /health when the database cannot be reached: the state for everyone, the
// database's own words (hosts, users, paths) only in the log.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloudservice/db/sql.hpp"
#include "cloudservice/service.hpp"
#include "support/temp_dir.hpp"

namespace velmora::cloudservice {
namespace {

// Holds a host, an address, a port and a user name, so a leak into the answer is easy to detect.
constexpr const char* kDatabaseWords =
    "connection to server at \"db.internal\" (10.0.0.5), port 5432 failed: FATAL: password authentication "
    "failed for user \"velmora\"";

// Refuses every request for a connection, so the service meets an unreachable database without a
// real one; release() has nothing to give back.
class UnreachablePool final : public sql::Pool {
public:
    sql::Dialect dialect() const override { return sql::Dialect::PostgreSQL; }
    Result<sql::Lease> acquire(sql::Access) override { return fail(kDatabaseWords); }

protected:
    void release(sql::Connection*) override {}
};

TEST(ServiceHealth, AnUnreachableDatabaseIsReportedWithoutItsWords) {
    ManualClock clock{1'700'000'000};
    Service service(Config{}, std::make_unique<UnreachablePool>(), clock);
    Request request{.method = "GET", .path = "/health", .segments = {"health"}, .clientAddress = "192.0.2.7"};
    // The capture has to exist before handle(), which is called directly, without a socket, and
    // causes the log entry.
    velmora::testing::LogCapture log;
    const Reply reply = service.handle(request);
    EXPECT_EQ(reply.status, 503);
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << reply.body;
    EXPECT_EQ(answer["status"], "unhealthy");
    EXPECT_EQ(answer["database"]["status"], "unreachable");
    EXPECT_FALSE(answer["database"].contains("error")) << reply.body;
    // Searching the whole body also catches the host name in a field other than "error".
    EXPECT_EQ(reply.body.find("db.internal"), std::string::npos) << reply.body;
    EXPECT_TRUE(log.contains(kDatabaseWords)) << log.text();
}

}  // namespace
}  // namespace velmora::cloudservice
