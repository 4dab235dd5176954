#include "app/app.hpp"
#include "core/log.hpp"
#include "store/database.hpp"

namespace velmora {

void App::initDatabase() {
    log::line("startup: initializing database...");
    auto opened = store::Database::New({.configHome = config_.configHome, .clock = config_.clock});
    if (!opened) {
        log::info("Warning: Failed to initialize database: {}", opened.error().message());
        return;
    }
    {
        std::lock_guard lock(dbMu_);
        db_ = std::move(*opened);
    }
    log::line("startup: database initialized successfully");
}

void App::closeDatabase() {
    auto database = db();
    if (!database) return;
    // The account's last cached copy is written before the file closes.
    accountCache_.flush();
    // Callers still holding it get "database is closed" rather than a dangling handle.
    if (auto status = database->Close(); !status) {
        log::info("Warning: failed to close database: {}", status.error().message());
    }
}

std::shared_ptr<store::Database> App::db() const {
    std::lock_guard lock(dbMu_);
    return db_;
}

}  // namespace velmora
