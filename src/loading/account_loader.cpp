/*
 * Builds the account model from the addon's saved files and decides when the database's cached
 * copy stands in for it. The files are read, merged, enriched and totalled; if they cannot be
 * found, hold no characters or look incomplete, the cache is tried. The outcome's `fresh` flag
 * marks a model from the files that is worth storing, and the cache write itself is left to the
 * caller. The remaining functions store the chosen main character and narrow an account down to
 * one character.
 */
#include "loading/account_loader.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "core/text.hpp"
#include "discovery/discovery.hpp"
#include "items/item_db.hpp"
#include "loading/merge.hpp"
#include "model/account_json.hpp"
#include "store/database.hpp"

namespace velmora::loading {
namespace {

bool hasCarriedItem(const model::Character& character) {
    return std::any_of(character.Bags.begin(), character.Bags.end(),
                       [](const auto& bag) { return !bag.second.Items.empty(); });
}

// Reads the cached copy after whatever the caller must finish first.
Result<model::AccountData> readCache(const LoadSources& sources) {
    // AccountCache passes its flush() here, so a write still queued reaches the database before
    // the read. That hook locks the cache's mutex, so it must not be held by the calling thread.
    if (sources.beforeCacheRead) sources.beforeCacheRead();
    return loadFromCache(sources.db);
}

Result<model::AccountData> loadFromCacheOrError(const LoadSources& sources, Error failure) {
    auto cached = readCache(sources);
    // When the cache fails as well, the caller gets the original failure, not the cache's own
    // error.
    if (!cached) return std::unexpected(std::move(failure));
    log::info("Using cached data due to: {}", failure.message());
    return cached;
}

// The character is passed on by pointer, not copied. TotalGold stays the sum of the whole account,
// not that of the one character shown.
model::AccountData viewOf(const model::AccountData& account, const std::string& key,
                          const model::CharacterPtr& character) {
    model::AccountData view;
    view.Characters.emplace(key, character);
    view.TotalGold = account.TotalGold;
    view.LastSync = account.LastSync;
    view.AddonVersion = account.AddonVersion;
    view.AHPrices = account.AHPrices;
    return view;
}

}  // namespace

// One character with money or a single carried item is enough; only when all have neither does the
// account count as incomplete.
bool isDataValid(const model::AccountData& account) {
    return std::any_of(account.Characters.begin(), account.Characters.end(), [](const auto& entry) {
        return entry.second->Money > 0 || hasCarriedItem(*entry.second);
    });
}

int64_t countCharsWithBags(const model::AccountData& account) {
    return std::count_if(account.Characters.begin(), account.Characters.end(),
                         [](const auto& entry) { return hasCarriedItem(*entry.second); });
}

Result<model::AccountData> loadAccountData(const LoadSources& sources) {
    auto outcome = loadListedAccount(sources, discovery::findAllSavedVariablesFiles(sources.wowPath));
    // `fresh` is set only when there is a database and a model from the files, so both can be
    // dereferenced here.
    if (outcome.fresh) cacheAccount(*sources.db, *outcome.account, model::toJson(*outcome.account));
    return std::move(outcome.account);
}

LoadOutcome loadListedAccount(const LoadSources& sources,
                              const Result<std::vector<std::filesystem::path>>& files) {
    LoadOutcome outcome;
    if (!files) {
        outcome.account = loadFromCacheOrError(sources, files.error());
        return outcome;
    }
    if (files->empty()) {
        outcome.account = loadFromCacheOrError(
            sources,
            Error("VelmoraCompanion.lua not found - make sure the addon is installed and you've logged in"));
        return outcome;
    }

    auto parsed = discovery::readDataFiles(*files);
    if (sources.onDataFilesRead) sources.onDataFilesRead(*files, parsed);
    model::AccountData account = mergeAccounts(*files, parsed);
    parsed.clear();
    if (account.Characters.empty()) {
        outcome.account =
            loadFromCacheOrError(sources, Error("no character data found - log into WoW and type /orvane"));
        return outcome;
    }
    enrichAuctionItems(account, sources.items ? *sources.items : items::builtIn());
    account.CalculateTotals();

    // Without a database neither branch runs: the account is returned as read, however incomplete,
    // with `fresh` false.
    if (sources.db && isDataValid(account)) {
        // Snapshots do not depend on the cache write, which the caller makes.
        outcome.fresh = true;
        recordGoldSnapshots(*sources.db, account);
    } else if (sources.db) {
        log::info("SavedVariables data looks incomplete (gold: {}, chars with bags: {}), checking cache...",
                  account.TotalGold, countCharsWithBags(account));
        auto cached = readCache(sources);
        // The cached copy must pass the same test; otherwise the incomplete account from the files
        // is still returned, as a success. Either way `fresh` stays false, so the incomplete data
        // does not replace the stored copy.
        if (cached && isDataValid(*cached)) {
            log::info("Using cached data (gold: {})", cached->TotalGold);
            outcome.account = std::move(cached);
            return outcome;
        }
    }
    outcome.account = std::move(account);
    return outcome;
}

// False tells AccountCache that nothing was written: it keeps its record of the last written text
// and tries again with the next fresh model.
bool cacheAccount(store::Database& db, const model::AccountData& account, std::string_view json) {
    if (auto cached = db.CacheAccountData(&account, json); !cached) {
        log::info("Failed to cache account data: {}", cached.error().message());
        return false;
    }
    log::info("Cached account data: {} gold, {} characters", account.TotalGold / 10000,
              account.Characters.size());
    return true;
}

// A failure is only logged, so the model is still answered. AccountCache calls this again for
// fresh answers served from memory.
void recordGoldSnapshots(store::Database& db, const model::AccountData& account) {
    if (auto recorded = db.RecordGoldSnapshot(account); !recorded) {
        log::info("Failed to record gold snapshot: {}", recorded.error().message());
    }
}

Result<model::AccountData> loadFromCache(store::Database* db) {
    if (!db) return fail(store::kNotInitialized);
    auto row = db->GetCachedAccountData();
    if (!row) return std::unexpected(row.error());
    if (row->DataJSON.empty()) return fail("no cached data available");
    auto account = model::fromJson(row->DataJSON);
    if (!account) return failWrapped("failed to unmarshal cached data", account.error());
    log::info("Loaded account data from cache (last updated: {})", text::localDateTime(row->LastUpdated));
    return account;
}

// An empty result also stands for a missing database or a failed read; filterToMainCharacter()
// treats it as no choice made.
std::string GetMainCharacter(store::Database* db) {
    if (!db) return {};
    auto value = db->GetSetting(store::settings::kMainCharacter);
    if (!value) {
        log::info("Warning: failed to get main_character setting: {}", value.error().message());
        return {};
    }
    return std::move(*value);
}

// The key is not checked against the known characters. One that matches none is stored all the
// same, and filterToMainCharacter() then falls back to the highest level.
Status SetMainCharacter(store::Database* db, std::string_view characterKey) {
    if (!db) return fail(store::kNotInitialized);
    if (auto stored = db->SetSetting(store::settings::kMainCharacter, characterKey); !stored) {
        return failWrapped("failed to save main character", stored.error());
    }
    log::info("[Settings] Main character set to: {}", characterKey);
    return {};
}

model::AccountData filterToMainCharacter(const model::AccountData& account, store::Database* db) {
    if (account.Characters.size() <= 1) return account;

    std::string main = GetMainCharacter(db);
    if (auto it = account.Characters.find(main); !main.empty() && it != account.Characters.end()) {
        const model::Character& character = *it->second;
        std::string tree = character.Spec && character.Spec->PrimaryTreeName ? *character.Spec->PrimaryTreeName : "";
        log::info("[RAG] Focused on main character: {} ({} {})", character.Name, character.Class, tree);
        return viewOf(account, it->first, it->second);
    }

    auto best = account.Characters.end();
    for (auto it = account.Characters.begin(); it != account.Characters.end(); ++it) {
        if (it->second->Level <= 0) continue;
        // Strictly greater, so the first of equals in map order stays: levels 68, 70, 70 pick the
        // first 70. If no character has a level above 0, the whole account is returned.
        if (best == account.Characters.end() || it->second->Level > best->second->Level) best = it;
    }
    if (best == account.Characters.end()) return account;
    const model::Character& character = *best->second;
    log::info("[RAG] No main set, using highest level: {} ({}, level {})", character.Name, character.Class,
              character.Level);
    return viewOf(account, best->first, best->second);
}

}  // namespace velmora::loading
