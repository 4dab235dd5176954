#pragma once
// The characters each account syncs, one row per realm and name.

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/wire/records.hpp"
#include "cloudservice/db/store.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

struct StoredCharacter {
    cloud::CharacterSyncRequest character;
    int64_t updatedAt = 0;
};

class CharacterStore : sql::Store {
public:
    explicit CharacterStore(sql::Pool& pool) : Store(pool) {}

    // Adds or replaces the characters, all or none; answers how many.
    Result<int64_t> put(int64_t accountID, const std::vector<cloud::CharacterSyncRequest>& characters,
                        int64_t now);
    // Ordered by realm and name.
    Result<std::vector<StoredCharacter>> list(int64_t accountID);
};

// A character's professions as stored and answered: {"Mining": {"skill":
// 300, "maxSkill": 375}}.
nlohmann::json professionsJson(const cloud::CharacterSyncRequest& character);

// A device's anonymous characters joining a user's: per character the newer wins.
Status moveCharacters(sql::Connection& db, int64_t from, int64_t into);

}  // namespace velmora::cloudservice
