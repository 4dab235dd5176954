#include "model/account.hpp"

#include <algorithm>
#include <limits>

namespace velmora::model {

namespace {

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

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
        if (!a.second || !b.second) return a.second == b.second;
        return *a.second == *b.second;
    };
    return TotalGold == other.TotalGold && LastSync == other.LastSync &&
           AddonVersion == other.AddonVersion && AHPrices == other.AHPrices &&
           std::ranges::equal(Characters, other.Characters, sameCharacter);
}

}  // namespace velmora::model
