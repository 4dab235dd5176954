#pragma once
// What a Database holds; shared by the store's source files.

#include <filesystem>
#include <memory>
#include <mutex>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "platform/secret_store.hpp"
#include "store/database.hpp"
#include "store/sqlite_handle.hpp"

namespace velmora::store {

struct Database::Impl {
    // Held for every statement (and a whole transaction): the one connection
    // is used by one caller at a time.
    std::mutex mutex;
    Connection connection;
    std::filesystem::path path;
    std::shared_ptr<platform::SecretProtector> protector;
    const Clock* clock = nullptr;

    // The open connection, or "database is closed". Call with `mutex` held.
    Result<sqlite3*> db() {
        if (!connection) return fail("database is closed");
        return connection.get();
    }
};

}  // namespace velmora::store
