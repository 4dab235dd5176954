#pragma once
// The account as it is now: every account's data file read afresh, merged,
// enriched from the item list and totalled, then cached with gold snapshots,
// or the cached copy when the fresh data is missing or looks incomplete.

#include <filesystem>
#include <functional>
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
    // Runs before the database's cached copy is read, so that a write still
    // on its way is there (the account cache finishes its pending write).
    std::function<void()> beforeCacheRead;
    // Sees every listed file with what reading it gave, before the merge:
    // the data-file copies are kept from here. Runs on the loading thread.
    std::function<void(const std::vector<std::filesystem::path>&, const std::vector<Result<model::AccountData>>&)>
        onDataFilesRead;
};

Result<model::AccountData> loadAccountData(const LoadSources& sources);

// One run of the pipeline without the cache write, for the account cache.
struct LoadOutcome {
    Result<model::AccountData> account;
    // The answer is the files' own valid model and there was a database: it
    // is to be cached, and its gold snapshots were recorded (and are again
    // for every request it answers).
    bool fresh = false;
};

// The pipeline on a listing already made (as findAllSavedVariablesFiles
// answers it), leaving the cache write of a fresh model to the caller.
LoadOutcome loadListedAccount(const LoadSources& sources,
                              const Result<std::vector<std::filesystem::path>>& listing);

// Stores the model as the cached copy and logs the outcome ("Cached account
// data: ..." or "Failed to cache account data: ..."); true when stored.
bool cacheAccount(store::Database& db, const model::AccountData& account, std::string_view json);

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
