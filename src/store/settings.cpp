#include <optional>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "store/database.hpp"
#include "store/database_impl.hpp"
#include "store/secret_value.hpp"
#include "store/settings.hpp"

namespace velmora::store {
namespace {

// The stored text of `key`, nullopt when there is no row.
Result<std::optional<std::string>> readValue(sqlite3* db, std::string_view key) {
    auto select = Statement::prepare(db, "SELECT value FROM settings WHERE key = ?1");
    if (!select) return fail(select.error());
    auto row = select->bind(1, key).step();
    if (!row) return fail(row.error());
    if (!*row) return std::nullopt;
    return select->text(0);
}

Status upsert(sqlite3* db, std::string_view key, std::string_view value) {
    auto statement = Statement::prepare(
        db, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!statement) return fail(statement.error());
    return statement->bind(1, key).bind(2, value).run();
}

// Writes a secret so that no earlier clear-text value survives in the file:
// freed space is zeroed, and a replaced legacy value is checkpointed out of
// the write-ahead log.
Status upsertSecret(sqlite3* db, std::string_view key, std::string_view stored) {
    auto old = readValue(db, key);
    bool replacesClearText = old && *old && !(*old)->empty() && !(*old)->starts_with(kProtectedMarker);
    if (auto status = exec(db, "PRAGMA secure_delete = ON"); !status) return status;
    auto status = upsert(db, key, stored);
    (void)exec(db, "PRAGMA secure_delete = OFF");
    if (status && replacesClearText) (void)exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    return status;
}

constexpr std::string_view kAPIKeyPrefix = "api_key_";

}  // namespace

namespace settings {

Setting apiKey(std::string_view provider) {
    return Setting{std::string(kAPIKeyPrefix) + std::string(provider), SettingKind::Text, true};
}

Setting named(std::string_view key) {
    for (const Setting* declared : {&kAuthToken, &kAuthUser, &kDeviceID, &kLLMProvider, &kMainCharacter, &kWowPath}) {
        if (declared->key == key) return *declared;
    }
    if (key.starts_with(kAPIKeyPrefix)) return apiKey(key.substr(kAPIKeyPrefix.size()));
    return Setting{std::string(key), SettingKind::Text, false};
}

}  // namespace settings

Result<std::string> Database::GetSetting(std::string_view key) { return GetSetting(settings::named(key)); }

Status Database::SetSetting(std::string_view key, std::string_view value) {
    return SetSetting(settings::named(key), value);
}

Result<std::string> Database::GetSetting(const Setting& setting) {
    const std::string_view key = setting.key;
    std::optional<std::string> stored;
    {
        std::lock_guard lock(impl_->mutex);
        auto db = impl_->db();
        if (!db) return fail(db.error());
        auto value = readValue(*db, key);
        if (!value) return fail(value.error());
        stored = std::move(*value);
    }
    if (!stored) return std::string();
    if (!setting.sealed) return std::move(*stored);
    // Unsealing may wait for the key service: done without holding the connection.
    auto plain = unprotectValue(*impl_->protector, *stored);
    if (plain) return std::move(*plain);
    log::info("Warning: stored secret {} cannot be read by this user, treating it as not set", key);
    return std::string();
}

Status Database::SetSetting(const Setting& setting, std::string_view value) {
    const std::string_view key = setting.key;
    const bool secret = setting.sealed;
    // The empty text means "not set" and is kept as it is.
    std::string sealed;
    if (secret && !value.empty()) {
        auto protectedValue = protectValue(*impl_->protector, value);
        if (!protectedValue) return failWrapped("failed to protect secret", protectedValue.error());
        sealed = std::move(*protectedValue);
    }
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    return secret ? upsertSecret(*db, key, sealed) : upsert(*db, key, value);
}

Result<int> Database::sealClearSecrets() {
    std::vector<std::pair<Setting, std::string>> clear;
    {
        std::lock_guard lock(impl_->mutex);
        auto db = impl_->db();
        if (!db) return fail(db.error());
        auto select = Statement::prepare(*db, "SELECT key, value FROM settings WHERE value <> ''");
        if (!select) return fail(select.error());
        for (;;) {
            auto row = select->step();
            if (!row) return fail(row.error());
            if (!*row) break;
            auto setting = settings::named(select->text(0));
            auto value = select->text(1);
            if (setting.sealed && !value.starts_with(kProtectedMarker)) clear.emplace_back(std::move(setting), std::move(value));
        }
    }
    for (const auto& [setting, value] : clear) {
        if (auto sealed = SetSetting(setting, value); !sealed) return fail(sealed.error());
    }
    return static_cast<int>(clear.size());
}

}  // namespace velmora::store
