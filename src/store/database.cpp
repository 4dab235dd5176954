#include "store/database.hpp"

#include "platform/errno_error.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "store/database_impl.hpp"
#include "store/schema.hpp"

namespace velmora::store {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// mkdir -p with mode 0755 for the folders it creates.
Status makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    if (int error = platform::makeFolders(folder, 0755, failedAt); error != 0) {
        return fail(platform::errnoError("mkdir", failedAt, error));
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
    return std::unique_ptr<Database>(new Database(std::move(impl)));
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
