// The store's operations on the account model, reduced to the figures they use.

#include <vector>

#include "model/account.hpp"
#include "store/database.hpp"

namespace velmora::store {

Status Database::RecordGoldSnapshot(const model::AccountData& account) {
    std::vector<CharacterGold> characters;
    characters.reserve(account.Characters.size());
    for (const auto& [key, character] : account.Characters) {
        // A null character still gets an entry, with 0 money, so its key is not lost from the
        // snapshot.
        characters.push_back({key, character ? character->Money : 0});
    }
    return RecordGoldSnapshot(characters, account.TotalGold);
}

Status Database::CacheAccountData(const model::AccountData* account, std::string_view json) {
    if (!account) return {};
    // An account without scan prices counts 0 items, which can never beat a cached item count. The
    // JSON is passed on as given and is not compared with these figures.
    const AccountSummary summary{
        .TotalGold = account->TotalGold,
        .CharacterCount = static_cast<int64_t>(account->Characters.size()),
        .AHItemCount = account->AHPrices ? static_cast<int64_t>(account->AHPrices->Items.size()) : 0,
    };
    return CacheAccountData(summary, json);
}

}  // namespace velmora::store
