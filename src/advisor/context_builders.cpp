/*
 * The market and inventory blocks share one pattern: drop entries without a usable price, rank the
 * rest, cut the list to five or ten and print it, with copper turned into whole gold only at that
 * last step. buildLLMContext ties them together: it fills the fields common to all advisor types,
 * then adds market text for "ah" and "general" or gear text for "gear" and "raid". Item names go
 * through promptItemName before they reach any text. A block with nothing to say stays an empty
 * string. No state is kept between calls, and stable sorts leave ties in map order.
 */
#include "advisor/context_builders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "advisor/prompt_names.hpp"
#include "cloud/crowd_prices.hpp"
#include "cloud/wire/records.hpp"
#include "items/item_db.hpp"
#include "model/equipment_slots.hpp"

namespace velmora::advisor {
namespace {

// The fraction is dropped: 19999 copper gives 1, and anything below 10000 gives 0. Sums must
// therefore stay in copper until they are printed.
int64_t wholeGold(int64_t copper) {
    return copper / 10000;
}

// printf's "%.0f": the exact value rounded, as the advisor's texts are specified.
std::string percent(double value) {
    // Callers pass absolute values, so no minus sign can appear; the words around the number carry
    // the direction.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// An empty list gives an empty string, which callers hand on as an empty field.
template <typename T>
std::string join(const std::vector<T>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Each entry starts with the map key rather than the character's Name. The dash is added only when
// there are professions, so a character without any ends right after the class.
std::string characterList(const model::AccountData& account) {
    std::vector<std::string> entries;
    for (const auto& [key, character] : account.Characters) {
        std::string professions;
        if (!character->Professions.empty()) {
            std::vector<std::string> skills;
            for (const auto& [name, profession] : character->Professions) {
                skills.push_back(fmt::format("{}({})", name, profession.Skill));
            }
            professions = " - " + join(skills, ", ");
        }
        entries.push_back(fmt::format("{} ({} {}{})", key, character->Level, character->Class, professions));
    }
    return join(entries, "; ");
}

// The Ready flag is taken as stored; nothing is compared with the clock here. A cooldown ready on
// two characters is listed twice, once per name.
std::string readyCooldowns(const model::AccountData& account) {
    std::vector<std::string> ready;
    for (const auto& [key, character] : account.Characters) {
        for (const auto& [name, cooldown] : character->Cooldowns) {
            if (cooldown.Ready) ready.push_back(fmt::format("{} on {}", name, character->Name));
        }
    }
    return join(ready, ", ");
}

// The crowd keys its items by the decimal ID; anything else is no known item.
int64_t itemIdOf(std::string_view key) {
    // The whole key must be digits (a leading minus also parses): "123" gives 123, while "123abc",
    // an empty key and a number too large for int64_t all give 0.
    int64_t id = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    return error == std::errc() && end == key.data() + key.size() ? id : 0;
}

// An account can hold a scan with no items; that counts as no prices, just like having no scan at
// all.
bool hasScanItems(const model::AccountData& account) {
    return account.AHPrices && !account.AHPrices->Items.empty();
}

// The change is a signed percentage and the price is in copper. The sign has already decided which
// list an entry is in.
struct ItemSignal {
    std::string name;
    double change;
    int64_t price;
};

// Comparing absolute values lets one function serve both lists: among drops, -45 comes before -20.
// The cut to five must follow the sort, or large moves could be lost.
void sortByMagnitude(std::vector<ItemSignal>& list) {
    std::stable_sort(list.begin(), list.end(), [](const ItemSignal& a, const ItemSignal& b) {
        return std::fabs(a.change) > std::fabs(b.change);
    });
    if (list.size() > 5) list.resize(5);
}

}  // namespace

std::string buildAHInsights(const model::AHPrices& scan, const Clock& clock, items::ItemDatabase* items) {
    std::string out = "AH MARKET INSIGHTS:\n";
    // A scan without a time gets no age warning, since its age can't be computed.
    if (scan.ScanTime > 0) {
        // Whole days are counted, so a scan aged 2 days and 23 hours gives 2 and stays silent; the
        // warning starts at three full days.
        int64_t days = (clock.now() - scan.ScanTime) / 86400;
        if (days > 2) {
            out += fmt::format(
                "\u26A0\uFE0F WARNING: AH data is {} days old. Run a new Auctionator scan for accurate "
                "prices.\n\n",
                days);
        }
    }
    std::vector<ItemSignal> buys;
    std::vector<ItemSignal> sells;
    // Computed once, so that every item is measured against the same start of the window.
    const int64_t weekAgo = model::priceWindowStart(7, clock);
    for (const auto& [id, item] : scan.Items) {
        // A zero price means there is nothing to quote, and without history there is nothing to
        // compare it with.
        if (item.CurrentPrice == 0 || item.History.empty()) continue;
        double change = item.PriceChangeSince(weekAgo);
        // Both comparisons are strict: a change equal to a threshold lands in neither list.
        if (change < model::AHItem::kBuyBelowPercent)
            buys.push_back({promptItemName(items, id, item.Name), change, item.CurrentPrice});
        else if (change > model::AHItem::kSellAbovePercent)
            sells.push_back({promptItemName(items, id, item.Name), change, item.CurrentPrice});
    }
    sortByMagnitude(buys);
    sortByMagnitude(sells);
    if (!buys.empty()) {
        out += "Buy Opportunities (price dropped):\n";
        for (const auto& s : buys) {
            out += fmt::format("  - {}: {}g (down {}%)\n", s.name, wholeGold(s.price),
                               percent(std::fabs(s.change)));
        }
    }
    if (!sells.empty()) {
        out += "Sell Opportunities (price spiked):\n";
        for (const auto& s : sells) {
            out += fmt::format("  - {}: {}g (up {}%)\n", s.name, wholeGold(s.price),
                               percent(std::fabs(s.change)));
        }
    }
    if (buys.empty() && sells.empty()) out += "No significant price movements detected in the last 7 days.\n";
    return out;
}

// Compares the player's scan with the crowd averages. If no gap is large enough, or there is no
// scan, it falls back to the items with the most reports. When that list is empty too, the result
// is just the heading lines.
std::string buildCrowdPricesInsights(const cloud::CrowdPricesResponse* crowd, const model::AHPrices* scan,
                                     items::ItemDatabase* items) {
    if (!crowd || crowd->Items.empty()) return {};
    std::string out = "CROWD MARKET DATA:\n";
    out += fmt::format("Aggregated from {} items across multiple users on {}-{}.\n\n", crowd->ItemCount,
                       plainText(crowd->Realm), plainText(crowd->Faction));

    struct PriceDiff {
        std::string name;
        int64_t mine;
        int64_t average;
        double difference;
        std::string_view signal;
    };
    std::vector<PriceDiff> diffs;
    if (scan && !scan->Items.empty()) {
        for (const auto& [id, item] : scan->Items) {
            if (item.CurrentPrice == 0) continue;
            auto found = crowd->Items.find(std::to_string(id));
            // Besides skipping items the crowd doesn't know, this keeps a zero average out of the
            // division below.
            if (found == crowd->Items.end() || found->second.AvgPrice == 0) continue;
            const auto& average = found->second.AvgPrice;
            // The casts come before the division, as integer division would lose the fraction. A
            // local 8000 against an average of 10000 gives -2000 / 10000 * 100 = -20, a buy.
            double difference =
                static_cast<double>(item.CurrentPrice - average) / static_cast<double>(average) * 100;
            // Small gaps are left out: 11000 against 10000 is only 10 percent.
            if (std::fabs(difference) < 15) continue;
            std::string_view signal;
            if (difference < -15)
                signal = "BUY (underpriced locally)";
            else if (difference > 15)
                signal = "SELL (overpriced locally)";
            // The crowd's name stands in when the scan has none.
            diffs.push_back({promptItemName(items, id, item.Name.empty() ? found->second.ItemName : item.Name),
                             item.CurrentPrice, average, difference, signal});
        }
    }
    std::stable_sort(diffs.begin(), diffs.end(), [](const PriceDiff& a, const PriceDiff& b) {
        return std::fabs(a.difference) > std::fabs(b.difference);
    });
    if (diffs.size() > 10) diffs.resize(10);
    if (!diffs.empty()) {
        out += "Price Arbitrage Opportunities (your price vs crowd average):\n";
        for (const auto& d : diffs) {
            out += fmt::format("  - {}: {}g (you) vs {}g (crowd avg) \u2192 {} ({}% diff)\n", d.name,
                               wholeGold(d.mine), wholeGold(d.average), d.signal,
                               percent(std::fabs(d.difference)));
        }
        // The list of tracked items below is only for the case where no gap was found.
        return out;
    }

    std::vector<std::pair<int64_t, const cloud::CrowdPriceItem*>> tracked;
    for (const auto& [key, item] : crowd->Items) {
        // An average must rest on at least three reports and exceed one gold; exactly 10000 copper
        // is not enough. The stored pointers refer into the crowd answer, which must outlive this
        // list.
        if (item.NumReports > 2 && item.AvgPrice > 10000) tracked.emplace_back(itemIdOf(key), &item);
    }
    std::stable_sort(tracked.begin(), tracked.end(),
                     [](const auto& a, const auto& b) { return a.second->NumReports > b.second->NumReports; });
    if (tracked.size() > 5) tracked.resize(5);
    if (!tracked.empty()) {
        out += "Most Tracked Items (by crowd):\n";
        for (const auto& [id, item] : tracked) {
            out += fmt::format("  - {}: {}g ({} reports)\n", promptItemName(items, id, item->ItemName),
                               wholeGold(item->AvgPrice), item->NumReports);
        }
    }
    return out;
}

// Values what all characters hold at the scan's current prices. Items missing from the scan are
// left out, so the result is not the account's full worth.
std::string buildInventorySummary(const model::AccountData& account, items::ItemDatabase* items) {
    if (!hasScanItems(account)) return {};
    const auto& scanItems = account.AHPrices->Items;

    struct ValuedItem {
        std::string name;
        int64_t count = 0;
        int64_t value = 0;
    };
    // Keyed by item ID, so stacks in different bags and on different characters add up to one
    // entry.
    std::map<int64_t, ValuedItem> byId;
    for (const auto& [key, character] : account.Characters) {
        // A bank container with a bag's index takes that index's place.
        std::map<int64_t, const model::Bag*> containers;
        for (const auto& [index, bag] : character->Bags) containers[index] = &bag;
        for (const auto& [index, bag] : character->Bank) containers[index] = &bag;
        for (const auto& [index, bag] : containers) {
            for (const auto& [slot, item] : bag->Items) {
                auto scanned = scanItems.find(item.ID);
                if (scanned == scanItems.end() || scanned->second.CurrentPrice <= 0) continue;
                auto [entry, created] = byId.try_emplace(item.ID);
                // The name is set by the first stack found; later stacks only add to the totals.
                if (created)
                    entry->second.name = promptItemName(items, item.ID, item.Name.empty() ? scanned->second.Name : item.Name);
                entry->second.count += item.Count;
                // Two stacks of 5 at 3000 copper add 15000 each, printed as "x10 (3g)". Rounding
                // each stack to gold first would give 2g.
                entry->second.value += scanned->second.CurrentPrice * item.Count;
            }
        }
    }
    std::vector<ValuedItem> ranked;
    ranked.reserve(byId.size());
    // Moving empties the names in byId, which must not be read after this. The entries arrive in
    // ID order, so equal values stay sorted by ID.
    for (auto& [id, entry] : byId) ranked.push_back(std::move(entry));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.value > b.value; });
    if (ranked.size() > 10) ranked.resize(10);
    std::vector<std::string> parts;
    for (const auto& r : ranked)
        parts.push_back(fmt::format("{} x{} ({}g)", r.name, r.count, wholeGold(r.value)));
    return join(parts, ", ");
}

// Writes one block per character that has equipment, with a blank line after each. It does no
// narrowing itself: given a whole account, it lists everyone.
std::string buildEquipmentSummary(const model::AccountData& account, items::ItemDatabase* items) {
    constexpr int64_t shirtSlot = 4;
    constexpr int64_t tabardSlot = 19;
    std::string out;
    for (const auto& [key, character] : account.Characters) {
        if (character->Equipment.empty()) continue;
        std::string spec;
        if (character->Spec && character->Spec->PrimaryTreeName &&
            !character->Spec->PrimaryTreeName->empty()) {
            // The leading space belongs to the spec, so the heading reads "Level 60 Fury Warrior"
            // with one and "Level 60 Warrior" without.
            spec = " " + *character->Spec->PrimaryTreeName;
        }
        out += fmt::format("EQUIPPED GEAR - {} (Level {}{} {}):\n", character->Name, character->Level, spec,
                           character->Class);
        for (const auto& [slot, equipped] : character->Equipment) {
            if (slot == shirtSlot || slot == tabardSlot) continue;
            std::string slotName(model::equipmentSlotName(slot));
            // A slot number without a known name is still listed, for example as "Slot23".
            if (slotName.empty()) slotName = fmt::format("Slot{}", slot);
            std::string name = promptItemName(items, equipped.ID, equipped.Name);
            std::string details;
            // Quality and item level come only from the database; without it, or for an unknown
            // ID, the line ends after the name.
            if (items) {
                if (auto known = items->Get(equipped.ID)) {
                    details = fmt::format(" [{}, iLvl {}]", known->QualityStr, known->ItemLevel);
                }
            }
            out += fmt::format("  {}: {}{}\n", slotName, name, details);
        }
        out += "\n";
    }
    return out;
}

// An advisor type outside the four known ones gets just the common fields. The clock in `sources`
// must not be null, because it is dereferenced for the market text.
AccountContext buildLLMContext(const model::AccountData& account, std::string_view advisorType,
                               const ContextSources& sources) {
    AccountContext context;
    context.AHPricesAvail = hasScanItems(account);
    context.TotalGold = account.TotalGold;
    context.CharacterList = characterList(account);
    context.Cooldowns = readyCooldowns(account);
    // The callbacks are optional, and calling an empty std::function would throw, so each is
    // tested first.
    if (sources.phaseContext) context.PhaseContext = sources.phaseContext();

    if (advisorType == "ah" || advisorType == "general") {
        if (context.AHPricesAvail)
            context.AHInsights = buildAHInsights(*account.AHPrices, *sources.clock, sources.items);
        auto realmFaction = crowd::crowdRealmFaction(account);
        if (sources.crowdPrices && realmFaction) {
            if (auto crowd = sources.crowdPrices(realmFaction->first, realmFaction->second)) {
                // The shared pointer keeps the answer alive while the text is built. A null answer
                // leaves CrowdPrices empty, and an account without a scan can still get the
                // tracked items.
                context.CrowdPrices = buildCrowdPricesInsights(
                    crowd.get(), account.AHPrices ? &*account.AHPrices : nullptr, sources.items);
            }
        }
        context.TopItems = buildInventorySummary(account, sources.items);
    }
    if (advisorType == "gear" || advisorType == "raid") {
        // Only the gear text uses the narrowed copy; the character list and cooldowns above cover
        // the whole account. Without the callback, gear is listed for all characters.
        const model::AccountData focused = sources.focusOnMain ? sources.focusOnMain(account) : account;
        context.Equipment = buildEquipmentSummary(focused, sources.items);
    }
    return context;
}

}  // namespace velmora::advisor
