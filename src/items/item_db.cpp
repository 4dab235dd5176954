/*
 * Answers item lookups from a sorted list decoded out of JSON text. Get, Enrich and size all pass
 * through Init, which decodes once, so callers need no set-up call. After that the index no longer
 * changes, and lookups read it without a lock. A failed decode leaves the list empty, and each
 * lookup then misses.
 */
#include "items/item_db.hpp"

#include <algorithm>
#include <deque>
#include <vector>

#include "core/log.hpp"
#include "items/item_list_decoder.hpp"

namespace velmora::items {

int64_t Item::Quality() const {
    if (QualityStr == "Poor") return 0;
    if (QualityStr == "Common") return 1;
    if (QualityStr == "Uncommon") return 2;
    if (QualityStr == "Rare") return 3;
    if (QualityStr == "Epic") return 4;
    if (QualityStr == "Legendary") return 5;
    return 1;
}

// Items sorted by ID, one per ID: a compact map searched by bisection.
struct ItemDatabase::Index {
    std::vector<Item> byId;
    // Items hold views into these strings. A deque leaves its elements in place as it grows at the
    // end, whereas a vector would move them and break the views.
    std::deque<std::string> unescaped;
};

ItemDatabase::ItemDatabase(std::string_view json) : json_(json), index_(std::make_unique<Index>()) {}

ItemDatabase::~ItemDatabase() = default;

void ItemDatabase::Init() {
    std::call_once(once_, [this] {
        auto decoded = decodeItemList(json_, index_->unescaped);
        if (!decoded) {
            // Returning normally still marks the once flag as done, so later calls go on with an
            // empty index.
            index_->unescaped.clear();
            log::info("Failed to load item database: {}", decoded.error().message());
            return;
        }
        auto& items = *decoded;
        // A later entry with the same ID replaces an earlier one.
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.ItemID < b.ItemID; });
        // The stable sort keeps entries with equal IDs in list order, so overwriting the last one
        // kept leaves the latest. IDs 7 (a), 3, 7 (b) sort to 3, 7 (a), 7 (b) and end as 3, 7 (b).
        std::vector<Item> unique;
        unique.reserve(items.size());
        for (const auto& item : items) {
            if (!unique.empty() && unique.back().ItemID == item.ItemID) unique.back() = item;
            else unique.push_back(item);
        }
        unique.shrink_to_fit();
        index_->byId = std::move(unique);
        log::info("Loaded {} items into item database", index_->byId.size());
    });
}

const Item* ItemDatabase::find(int64_t itemId) {
    Init();
    const auto& byId = index_->byId;
    auto it = std::lower_bound(byId.begin(), byId.end(), itemId,
                               [](const Item& item, int64_t id) { return item.ItemID < id; });
    // lower_bound stops at the first ID not below the one sought: looking for 5 among 3 and 7
    // lands on 7, so equality must be checked as well.
    if (it == byId.end() || it->ItemID != itemId) return nullptr;
    return &*it;
}

std::optional<Item> ItemDatabase::Get(int64_t itemId) {
    if (const Item* item = find(itemId)) return *item;
    return std::nullopt;
}

bool ItemDatabase::Enrich(int64_t itemId, std::string* name, std::string* category, std::string* subCategory,
                          std::string* icon, int64_t* quality) {
    const Item* item = find(itemId);
    if (!item) return false;
    if (name && (name->empty() || *name == "Unknown")) *name = item->Name;
    if (category && (category->empty() || *category == "Unknown" || *category == "Other")) *category = item->Class;
    if (subCategory && subCategory->empty()) *subCategory = item->Subclass;
    if (icon && icon->empty()) *icon = item->Icon;
    // 0 stands both for Poor and for a quality not yet known. A Poor item in the list just gets
    // its 0 written again.
    if (quality && *quality == 0) *quality = item->Quality();
    return true;
}

size_t ItemDatabase::size() {
    Init();
    return index_->byId.size();
}

}  // namespace velmora::items
