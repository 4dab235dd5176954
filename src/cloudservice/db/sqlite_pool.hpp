#pragma once
// SQLite behind the service: one file in WAL mode, one writing connection at a
// time and a few reading ones beside it.

#include <memory>
#include <string>

#include "cloudservice/db/sql.hpp"

namespace velmora::cloudservice::sql {

Result<std::unique_ptr<Pool>> openSqlitePool(const std::string& path, int connections);

}  // namespace velmora::cloudservice::sql
