#pragma once
// PostgreSQL behind the service, through libpq: a pool of connections opened
// on demand up to a bound, each with its statements prepared once.

#include <memory>
#include <string>

#include "cloudservice/db/sql.hpp"

namespace velmora::cloudservice::sql {

// `url` is a libpq connection URI. Fails when the first connection fails.
Result<std::unique_ptr<Pool>> openPostgresPool(const std::string& url, int connections);

}  // namespace velmora::cloudservice::sql
