/*
 * Folds the parsed data files into one account, then fills gaps in its auction scan from the item
 * list. The merge leaves TotalGold at 0, so totals have to be calculated afterwards.
 */
#include "loading/merge.hpp"

#include "core/log.hpp"
#include "items/item_db.hpp"

namespace velmora::loading {

// Consumes `parsed`: characters and scans are moved out of it. `files` must match it index by
// index, since a failure is logged with the path at the same position.
model::AccountData mergeAccounts(const std::vector<std::filesystem::path>& files,
                                 std::vector<Result<model::AccountData>>& parsed) {
    model::AccountData merged;
    for (size_t i = 0; i < parsed.size(); ++i) {
        if (!parsed[i]) {
            log::info("Warning: failed to parse {}: {}", files[i].string(), parsed[i].error().message());
            continue;
        }
        model::AccountData& account = *parsed[i];
        for (auto& [key, character] : account.Characters) merged.Characters[key] = std::move(character);
        // LastSync starts at 0, so a file whose own LastSync is 0 does not bring its AddonVersion.
        if (account.LastSync > merged.LastSync) {
            merged.LastSync = account.LastSync;
            merged.AddonVersion = std::move(account.AddonVersion);
        }
        if (account.AHPrices && (!merged.AHPrices || merged.AHPrices->ScanTime < account.AHPrices->ScanTime)) {
            merged.AHPrices = std::move(account.AHPrices);
        }
    }
    return merged;
}

int64_t enrichAuctionItems(model::AccountData& account, items::ItemDatabase& items) {
    if (!account.AHPrices) return 0;
    int64_t enriched = 0;
    for (auto& [itemId, item] : account.AHPrices->Items) {
        if (!item.NeedsEnrichment && !item.Name.empty() && !item.Category.empty()) continue;
        if (items.Enrich(itemId, &item.Name, &item.Category, &item.SubCategory, &item.Icon, &item.Quality)) {
            // Cleared only on success, so an item the list does not know is tried again by a later
            // call.
            item.NeedsEnrichment = false;
            ++enriched;
        }
    }
    if (enriched > 0) log::info("Enriched {} items from item database", enriched);
    return enriched;
}

}  // namespace velmora::loading
