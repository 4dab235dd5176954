#pragma once
// The service's tables and the steps that bring an older database up to date.

#include "cloudservice/db/sql.hpp"

namespace velmora::cloudservice {

// The schema version this program writes.
int schemaVersion();

// Applies every step the database lacks, each in a transaction of its own.
// Several copies of the service may start at once against one PostgreSQL
// database: they take turns. Refuses a database newer than the program.
Status migrate(sql::Pool& pool);

}  // namespace velmora::cloudservice
