#include "store/database.hpp"

#include "core/log.hpp"
#include "platform/errno_error.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "store/database_impl.hpp"
#include "store/schema.hpp"

namespace velmora::store {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// mkdir -p with mode 0700 for the folders it creates: the database holds the
// player's characters, chats and sealed keys, and the copies of the add-on's
// data sit beside it.
Status makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    if (int error = platform::makeFolders(folder, 0700, failedAt); error != 0) {
        return fail(platform::errnoError("mkdir", failedAt, error));
    }
    return {};
}

// The database and the files SQLite keeps beside it, for the owner only. A new
// file is created 0600 before SQLite opens it, so the write-ahead log and the
// shared-memory file, which take the database's mode, are born private too;
// files of an older version get their mode fixed.
Status keepDatabaseToOwner(const std::filesystem::path& folder, const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        if (auto created = platform::createFileDurably(file, "", {.mode = 0600}); !created) return fail(created.error());
    }
    for (const auto& path : {folder, file, std::filesystem::path(file.string() + "-wal"),
                             std::filesystem::path(file.string() + "-shm")}) {
        if (auto kept = platform::keepToOwner(path); !kept) return kept;
    }
    return {};
}

Result<Connection> openConnection(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) return fail(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    // SQLite silently opens a write-protected file read-only; every write would fail later.
    if (sqlite3_db_readonly(db.get(), "main") == 1) return fail(sqlite3_errstr(SQLITE_READONLY));
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // The first read of the file: a file that is not a database fails here.
    if (auto status = exec(db.get(), "PRAGMA journal_mode=WAL"); !status) return fail(status.error());
    return db;
}

}  // namespace

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Database::~Database() = default;

Result<std::unique_ptr<Database>> Database::New() { return New(Options{.configHome = platform::configHome()}); }

Result<std::unique_ptr<Database>> Database::New(Options options) {
    auto folder = (options.configHome.empty() ? std::filesystem::path(".") : options.configHome) / "velmora";
    if (auto status = makeFolders(folder); !status) {
        return failWrapped("failed to create db directory", status.error());
    }
    auto file = folder / "velmora.db";
    if (auto kept = keepDatabaseToOwner(folder, file); !kept) {
        return failWrapped("failed to open database", kept.error());
    }
    auto connection = openConnection(file);
    if (!connection) return failWrapped("failed to open database", connection.error());
    if (auto status = migrate(connection->get()); !status) {
        return failWrapped("failed to migrate database", status.error());
    }

    auto impl = std::make_unique<Impl>();
    impl->connection = std::move(*connection);
    impl->path = std::move(file);
    impl->protector = options.protector ? std::move(options.protector) : platform::userSecretProtector();
    impl->clock = options.clock ? options.clock : &SystemClock::instance();
    std::unique_ptr<Database> database(new Database(std::move(impl)));
    if (auto sealed = database->sealClearSecrets(); !sealed) {
        log::info("Warning: secrets stored in the clear by an older version stay so for now: {}",
                  sealed.error().message());
    } else if (*sealed > 0) {
        log::info("Sealed {} secret setting(s) an older version stored in the clear", *sealed);
    }
    return database;
}

Status Database::Close() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->connection) return {};
    if (int rc = sqlite3_close(impl_->connection.get()); rc != SQLITE_OK) {
        return fail(sqliteError(impl_->connection.get()));
    }
    (void)impl_->connection.release();
    return {};
}

const std::filesystem::path& Database::path() const { return impl_->path; }

}  // namespace velmora::store
