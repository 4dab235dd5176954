// Inventory search and valuation.

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "core/text.hpp"
#include "market/analytics.hpp"
#include "model/saturating.hpp"

namespace velmora::market {

using model::saturatingAdd;
using model::saturatingMultiply;

namespace {

// Calls visit(inBank, location, slot, item) for every bag item, then every
// bank item; equipped items are not stored items.
template <typename Visit>
void forEachStoredItem(const model::Character& character, Visit&& visit) {
    // Both maps are ordered, so containers and slots come in ascending number, and the main bank
    // (-1) is visited before the other bank containers as "Bank -1".
    for (const auto& [container, bag] : character.Bags) {
        for (const auto& [slot, item] : bag.Items) visit(false, fmt::format("Bag {}", container), slot, item);
    }
    for (const auto& [container, bag] : character.Bank) {
        for (const auto& [slot, item] : bag.Items) visit(true, fmt::format("Bank {}", container), slot, item);
    }
}

}  // namespace

std::vector<InventorySearchResult> searchInventory(const model::AccountData& account, std::string_view query) {
    // A query of blanks trims down to the empty needle and so matches every item; " Ore " becomes
    // "ore" and finds "Iron Ore".
    const std::string needle(text::trim(text::asciiLower(query)));
    std::vector<InventorySearchResult> results;
    for (const auto& [key, character] : account.Characters) {
        forEachStoredItem(*character, [&](bool, std::string location, int64_t slot, const model::BagItem& item) {
            if (!needle.empty() && text::asciiLower(item.Name).find(needle) == std::string::npos) return;
            results.push_back({key, std::move(location), slot, item});
        });
    }
    return results;
}

Result<std::vector<InventoryValuation>> valueInventory(const model::AccountData& account,
                                                       const ItemNameLookup& itemName) {
    if (!account.AHPrices || account.AHPrices->Items.empty()) {
        return fail("no AH price data available - run an Auctionator scan first");
    }
    const auto& scan = account.AHPrices->Items;
    std::vector<InventoryValuation> valuations;
    valuations.reserve(account.Characters.size());
    // A character without priced items still gets an entry, with zero sums and no top items.
    for (const auto& [key, character] : account.Characters) {
        InventoryValuation valuation{.Character = key};
        std::vector<InventoryItemValuation> entries;
        forEachStoredItem(
            *character, [&](bool inBank, std::string location, int64_t, const model::BagItem& item) {
                auto priced = scan.find(item.ID);
                // Only the scan's current price counts here; the AuctionPrice attached to the bag
                // item is not consulted.
                if (priced == scan.end() || priced->second.CurrentPrice <= 0) return;
                // The name comes from the stack itself, then the scan, then the caller's lookup,
                // which may be an empty function and is therefore tested before the call.
                std::string name = item.Name;
                if (name.empty()) name = priced->second.Name;
                if (name.empty() && itemName) name = itemName(item.ID);
                if (name.empty()) return;  // nothing to show it by: left out of every sum

                int64_t price = priced->second.CurrentPrice;
                int64_t value = saturatingMultiply(price, item.Count);
                // A reference, so the addition below lands in the right total: 4 items at 250
                // copper in a bag add 1000 to BagValue and leave BankValue alone.
                int64_t& sum = inBank ? valuation.BankValue : valuation.BagValue;
                sum = saturatingAdd(sum, value);
                entries.push_back({item.ID, std::move(name), item.Count, price, value, std::move(location), key});
            });
        valuation.TotalValue = saturatingAdd(valuation.BagValue, valuation.BankValue);
        // Counted before the list is cut, and in stacks rather than units: with 37 priced stacks
        // ItemCount is 37 while TopItems holds 10.
        valuation.ItemCount = static_cast<int64_t>(entries.size());
        // Stable, so stacks of equal value keep the visiting order, bags before bank.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.TotalValue > b.TotalValue; });
        if (entries.size() > kTopItems) entries.resize(kTopItems);
        valuation.TopItems = std::move(entries);
        valuations.push_back(std::move(valuation));
    }
    return valuations;
}

}  // namespace velmora::market
