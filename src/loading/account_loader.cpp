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

constexpr std::string_view kMainCharacterKey = "main_character";

bool hasCarriedItem(const model::Character& character) {
    return std::any_of(character.Bags.begin(), character.Bags.end(),
                       [](const auto& bag) { return !bag.second.Items.empty(); });
}

Result<model::AccountData> loadFromCacheOrError(store::Database* db, Error failure) {
    auto cached = loadFromCache(db);
    if (!cached) return std::unexpected(std::move(failure));
    log::info("Using cached data due to: {}", failure.message());
    return cached;
}

void cacheAndRecord(store::Database& db, const model::AccountData& account) {
    if (auto cached = db.CacheAccountData(&account, model::toJson(account)); !cached) {
        log::info("Failed to cache account data: {}", cached.error().message());
    } else {
        log::info("Cached account data: {} gold, {} characters", account.TotalGold / 10000,
                  account.Characters.size());
    }
    if (auto recorded = db.RecordGoldSnapshot(account); !recorded) {
        log::info("Failed to record gold snapshot: {}", recorded.error().message());
    }
}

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
    auto files = discovery::findAllSavedVariablesFiles(sources.wowPath);
    if (!files) return loadFromCacheOrError(sources.db, files.error());
    if (files->empty()) {
        return loadFromCacheOrError(
            sources.db,
            Error("VelmoraCompanion.lua not found - make sure the addon is installed and you've logged in"));
    }

    auto parsed = discovery::readDataFiles(*files);
    model::AccountData account = mergeAccounts(*files, parsed);
    if (account.Characters.empty()) {
        return loadFromCacheOrError(sources.db, Error("no character data found - log into WoW and type /orvane"));
    }
    enrichAuctionItems(account, sources.items ? *sources.items : items::builtIn());
    account.CalculateTotals();

    if (!sources.db) return account;
    if (isDataValid(account)) {
        cacheAndRecord(*sources.db, account);
        return account;
    }
    log::info("SavedVariables data looks incomplete (gold: {}, chars with bags: {}), checking cache...",
              account.TotalGold, countCharsWithBags(account));
    auto cached = loadFromCache(sources.db);
    if (cached && isDataValid(*cached)) {
        log::info("Using cached data (gold: {})", cached->TotalGold);
        return cached;
    }
    return account;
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

std::string GetMainCharacter(store::Database* db) {
    if (!db) return {};
    auto value = db->GetSetting(kMainCharacterKey);
    if (!value) {
        log::info("Warning: failed to get main_character setting: {}", value.error().message());
        return {};
    }
    return std::move(*value);
}

Status SetMainCharacter(store::Database* db, std::string_view characterKey) {
    if (!db) return fail(store::kNotInitialized);
    if (auto stored = db->SetSetting(kMainCharacterKey, characterKey); !stored) {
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
        if (best == account.Characters.end() || it->second->Level > best->second->Level) best = it;
    }
    if (best == account.Characters.end()) return account;
    const model::Character& character = *best->second;
    log::info("[RAG] No main set, using highest level: {} ({}, level {})", character.Name, character.Class,
              character.Level);
    return viewOf(account, best->first, best->second);
}

}  // namespace velmora::loading
