#pragma once
// The local database: settings (secret ones sealed), the cached account model,
// gold snapshots and chat history, in one SQLite file. One connection is shared
// by every caller; operations may be called from any thread and run one after
// another.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "store/settings.hpp"

namespace velmora::platform {
class SecretProtector;
}
namespace velmora::model {
struct AccountData;
}

namespace velmora::store {

// What operations that need the database answer while there is none.
inline constexpr const char* kNotInitialized = "database not initialized";

// The pseudo-character under which the account total is recorded.
inline constexpr std::string_view kTotalCharacter = "_total_";

struct GoldSnapshot {
    int64_t ID = 0;
    int64_t Timestamp = 0;
    std::string Character;
    int64_t Gold = 0;  // copper
};

struct ChatSession {
    std::string ID;
    std::string Title;
    int64_t CreatedAt = 0;
    int64_t UpdatedAt = 0;
};

struct ChatMessageRecord {
    int64_t ID = 0;
    std::string SessionID;
    std::string Role;
    std::string Content;
    std::string Provider;  // empty for none
    int64_t CreatedAt = 0;
};

// The cached account model as stored; empty text and 0 when there is none.
struct CachedAccount {
    std::string DataJSON;
    int64_t LastUpdated = 0;
};

// The figures of an account model that decide whether it may replace the
// cached one (see CacheAccountData).
struct AccountSummary {
    int64_t TotalGold = 0;       // copper
    int64_t CharacterCount = 0;
    int64_t AHItemCount = 0;     // 0 without a scan
};

// One character's money, keyed as in the account model.
struct CharacterGold {
    std::string_view Key;
    int64_t Money = 0;  // copper
};

struct Options {
    // The user's configuration folder; the file lives in its `velmora`
    // sub-folder. Empty means the working folder.
    std::filesystem::path configHome;
    // Seals secret settings; null means the user's own protector.
    std::shared_ptr<platform::SecretProtector> protector;
    // Source of every stored time; null means the system clock. Must outlive
    // the database.
    const Clock* clock = nullptr;
};

class Database {
public:
    // Opens velmora/velmora.db in the user's configuration folder.
    static Result<std::unique_ptr<Database>> New();
    static Result<std::unique_ptr<Database>> New(Options options);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Closes the connection; later operations fail with "database is closed".
    Status Close();

    const std::filesystem::path& path() const;

    // The stored value; the empty text when the key has no row. A sealed
    // setting that cannot be unsealed reads as empty.
    Result<std::string> GetSetting(const Setting& setting);
    // Upsert; sealed settings are stored sealed.
    Status SetSetting(const Setting& setting, std::string_view value);
    // Seals every secret setting an older version stored in the clear (the
    // device ID, say); answers how many it sealed. Opening runs it once.
    Result<int> sealClearSecrets();
    // The same by key text, for tests and tools: the key's declaration
    // decides (see settings::named).
    Result<std::string> GetSetting(std::string_view key);
    Status SetSetting(std::string_view key, std::string_view value);

    // All-or-nothing: one row per character not recorded in the last 300
    // seconds, and always one `_total_` row.
    Status RecordGoldSnapshot(std::span<const CharacterGold> characters, int64_t totalGold);
    // The same for every character of the model and its TotalGold.
    Status RecordGoldSnapshot(const model::AccountData& account);
    // The `_total_` rows newer than `days` calendar days before now (local
    // time), oldest first.
    Result<std::vector<GoldSnapshot>> GetGoldHistory(int days);

    // Replaces the cached model unless the new one looks worse: zero total
    // gold with no more characters and scan items than a cached model with gold.
    Status CacheAccountData(const AccountSummary& summary, std::string_view json);
    // `json` is the model's JSON form; a null model does nothing.
    Status CacheAccountData(const model::AccountData* account, std::string_view json);
    Result<CachedAccount> GetCachedAccountData();

    Status CreateChatSession(std::string_view id, std::string_view title);
    Status UpdateChatSessionTitle(std::string_view id, std::string_view title);
    Status TouchChatSession(std::string_view id);
    // Stores the message, then touches its session (which need not exist).
    Status AddChatMessage(std::string_view sessionID, std::string_view role, std::string_view content,
                          std::string_view provider);
    // Most recently updated first.
    Result<std::vector<ChatSession>> GetChatSessions();
    // Oldest first; messages of the same second in the order they were added.
    Result<std::vector<ChatMessageRecord>> GetChatMessages(std::string_view sessionID);
    // Deletes the session's messages, then the session.
    Status DeleteChatSession(std::string_view id);

private:
    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::store
