#pragma once
// Brings a database file's schema up to date; internal to the store.

#include <sqlite3.h>

#include "core/result.hpp"

namespace velmora::store {

// Creates every table and index that is missing, then migrateColumns.
Status migrate(sqlite3* db);
// Adds chat_messages.provider to files written before it existed.
Status migrateColumns(sqlite3* db);

}  // namespace velmora::store
