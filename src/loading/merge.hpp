#pragma once
// Merging the models of several accounts' data files and filling in auction
// items from the item list.

#include <filesystem>
#include <vector>

#include "core/result.hpp"
#include "model/account.hpp"

namespace velmora::items {
class ItemDatabase;
}

namespace velmora::loading {

// Merges in the files' order (sorted by account folder): a character key seen
// again is replaced; the newest LastSync brings its AddonVersion (ties keep
// the earlier); the scan with the newest ScanTime is taken whole (ties keep
// the earlier). Failed files are logged and skipped.
model::AccountData mergeAccounts(const std::vector<std::filesystem::path>& files,
                                 std::vector<Result<model::AccountData>>& parsed);

// Fills auction items that ask for it or lack a name or category; answers how
// many the list knew.
int64_t enrichAuctionItems(model::AccountData& account, items::ItemDatabase& items);

}  // namespace velmora::loading
