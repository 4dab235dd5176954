#pragma once
// Every setting the program keeps, declared once: its key, what its text
// holds, and whether it is sealed on disk. Code reads and writes settings
// through these declarations, so a misspelt key does not compile and a secret
// cannot be stored in the clear by accident.

#include <string>
#include <string_view>

namespace velmora::store {

enum class SettingKind {
    Text,  // a plain value
    Json,  // a JSON document
    Path,  // a folder on this computer
};

struct Setting {
    std::string key;
    SettingKind kind = SettingKind::Text;
    bool sealed = false;
};

namespace settings {

inline const Setting kAuthToken{"auth_token", SettingKind::Text, true};
inline const Setting kAuthUser{"auth_user", SettingKind::Json, false};
// The most the copies of the game's data files may take, in megabytes.
inline const Setting kBackupBudgetMB{"backup_budget_mb", SettingKind::Text, false};
inline const Setting kDeviceID{"device_id", SettingKind::Text, true};
inline const Setting kLLMProvider{"llm_provider", SettingKind::Text, false};
inline const Setting kMainCharacter{"main_character", SettingKind::Text, false};
inline const Setting kWowPath{"wow_path", SettingKind::Path, false};

// The model service key of one provider ("api_key_<provider>"), sealed.
Setting apiKey(std::string_view provider);

// The declaration a stored key belongs to; a key declared nowhere is a plain
// text in the clear (the raw-key access of tests and tools).
Setting named(std::string_view key);

}  // namespace settings
}  // namespace velmora::store
