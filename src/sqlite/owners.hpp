#pragma once
// Owners of SQLite's connection and statement handles, for every part that
// keeps an SQLite file (the program's database, the cloud service's store and
// its knowledge index). Header only: each user links SQLite itself.

#include <sqlite3.h>

#include <memory>

namespace velmora::sqlite {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace velmora::sqlite
