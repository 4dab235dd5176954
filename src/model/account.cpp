/*
 * Totals the gold of an account and compares two accounts by the contents of their characters, so
 * that separately loaded copies can be equal.
 */
#include "model/account.hpp"

#include <algorithm>

#include "model/saturating.hpp"

namespace velmora::model {

void AccountData::CalculateTotals() {
    int64_t total = 0;
    for (const auto& [key, character] : Characters) {
        if (character) total = saturatingAdd(total, character->Money);
    }
    TotalGold = total;
}

bool AccountData::operator==(const AccountData& other) const {
    auto sameCharacter = [](const auto& a, const auto& b) {
        if (a.first != b.first) return false;
        // Two null pointers are equal and a null never equals a record; this must precede the
        // dereference below.
        if (!a.second || !b.second) return a.second == b.second;
        return *a.second == *b.second;
    };
    return TotalGold == other.TotalGold && LastSync == other.LastSync &&
           AddonVersion == other.AddonVersion && AHPrices == other.AHPrices &&
           std::ranges::equal(Characters, other.Characters, sameCharacter);
}

}  // namespace velmora::model
