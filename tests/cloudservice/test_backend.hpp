#pragma once
// Where a test's service keeps its data: a temporary SQLite file, or a fresh
// database in a throw-away PostgreSQL cluster shared by the test program.
// Which one is a property of the test program (VELMORA_TEST_POSTGRES).

#include <memory>
#include <string>

#include "cloudservice/db/sql.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {

class TestDatabase {
public:
    TestDatabase();
    // The --database value; empty when the backend is unavailable.
    const std::string& url() const { return url_; }
    // Why url() is empty.
    const std::string& unavailable() const { return unavailable_; }
    // A pool of its own, for looking at what the service stored.
    std::unique_ptr<cloudservice::sql::Pool> inspect() const;

private:
    TempDir dir_;
    std::string url_;
    std::string unavailable_;
};

}  // namespace velmora::testing
