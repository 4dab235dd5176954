#pragma once
// The account as it is now: every account's data file read afresh, merged,
// enriched from the item list and totalled, then cached with gold snapshots,
// or the cached copy when the fresh data is missing or looks incomplete.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "model/account.hpp"

namespace velmora::store {
class Database;
}
namespace velmora::items {
class ItemDatabase;
}

namespace velmora::loading {

struct LoadSources {
    std::string wowPath;
    store::Database* db = nullptr;         // null when the program runs without one
    items::ItemDatabase* items = nullptr;  // null: the built-in list
};

Result<model::AccountData> loadAccountData(const LoadSources& sources);

// The model this process last handed to the database's cached copy, and its
// JSON text.
struct CachedCopy {
    std::shared_ptr<const model::AccountData> account;
    std::shared_ptr<const std::string> json;
};

// One run of the pipeline with what the account cache keeps besides the answer.
struct LoadOutcome {
    Result<model::AccountData> account;
    // The answer is the files' own valid model and there was a database: it
    // was cached and its gold snapshots recorded, as every repeat of the
    // request records them again.
    bool recordsSnapshots = false;
    // Its JSON text when the cache step had it; null otherwise.
    std::shared_ptr<const std::string> json;
    // The database holds `json` as far as this process knows: it was handed
    // over without error, or the model equals the previous copy.
    bool cacheCurrent = false;
};

// The pipeline on a listing already made (as findAllSavedVariablesFiles
// answers it). A model equal to `previous` is not written to the database
// again, and its text is reused instead of encoded.
LoadOutcome loadListedAccount(const LoadSources& sources, const Result<std::vector<std::filesystem::path>>& listing,
                              const CachedCopy& previous = {});

// Records the model's gold snapshots (the store throttles them per
// character); a failure is logged, not answered.
void recordGoldSnapshots(store::Database& db, const model::AccountData& account);

// The cached copy as it was stored (not enriched, totals not recomputed).
Result<model::AccountData> loadFromCache(store::Database* db);

// The stored main character key; "" without a database or on a read failure.
std::string GetMainCharacter(store::Database* db);
// Stores any text, the empty one included (it clears the choice).
Status SetMainCharacter(store::Database* db, std::string_view characterKey);

// The account reduced to the main character, else to the highest-level one;
// unchanged with at most one character or when no character has a level.
// The view shares the Character records and keeps the account's TotalGold.
model::AccountData filterToMainCharacter(const model::AccountData& account, store::Database* db);

// Some character has money, or an item in a carried container.
bool isDataValid(const model::AccountData& account);
// Characters with at least one item in a carried container.
int64_t countCharsWithBags(const model::AccountData& account);

}  // namespace velmora::loading
