#pragma once
// A database in a fresh temporary folder, with a settable clock and secrets
// sealed by a key file in the same folder; plus raw access to the file.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/clock.hpp"
#include "platform/secret_store.hpp"
#include "store/database.hpp"
#include "support/temp_dir.hpp"

namespace velmora::store::testing {

// A second connection to the file, as another tool would open it.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawFile() { sqlite3_close(db_); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (message ? message : "?");
        }
        sqlite3_free(message);
    }
    // First column of the first row as text ("" when none or NULL).
    std::string text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    int64_t integer(const std::string& sql) {
        auto value = text(sql);
        return value.empty() ? 0 : std::stoll(value);
    }

private:
    sqlite3* db_ = nullptr;
};

using velmora::testing::readFile;

class TempStore {
public:
    std::filesystem::path configHome() const { return dir.path() / "config"; }
    std::filesystem::path dbFile() const { return configHome() / "velmora" / "velmora.db"; }
    std::filesystem::path keyFile() const { return dir.path() / "data" / "velmora" / "secret.key"; }

    Options options() {
        return Options{.configHome = configHome(), .protector = platform::keyFileProtector(keyFile()), .clock = &clock};
    }
    Database& open() {
        auto opened = Database::New(options());
        if (!opened) throw std::runtime_error(opened.error().message());
        db = std::move(*opened);
        return *db;
    }
    // Bytes of the file and its write-ahead log, where any stored text lives.
    std::string fileBytes() const {
        auto wal = dbFile();
        wal += "-wal";
        return readFile(dbFile()) + readFile(wal);
    }

    velmora::testing::TempDir dir;
    ManualClock clock{1'700'000'000};
    std::unique_ptr<Database> db;
};

class StoreTest : public ::testing::Test, public TempStore {};

}  // namespace velmora::store::testing
