#include "loading/data_files.hpp"

#include <algorithm>

#include "discovery/discovery.hpp"

namespace velmora::loading {

bool DataFiles::sameAs(const DataFiles& other) const {
    if (wowPath != other.wowPath || listing.has_value() != other.listing.has_value()) return false;
    if (!listing) return listing.error().message() == other.listing.error().message();
    return *listing == *other.listing && identities == other.identities;
}

DataFiles observeDataFiles(const std::string& wowPath, std::chrono::nanoseconds settle) {
    DataFiles files{wowPath, discovery::findAllSavedVariablesFiles(wowPath), {}, true};
    if (!files.listing) return files;
    files.identities.reserve(files.listing->size());
    for (const auto& path : *files.listing) files.identities.push_back(identityOf(path));
    if (settle <= std::chrono::nanoseconds::zero()) return files;
    // The status-change time, not the modification time: the kernel sets it
    // from its own clock on every write, while a copied file may carry any
    // modification time, even one in the future.
    const int64_t settledBefore = fileClockNowNs() - settle.count();
    files.settled = std::all_of(
        files.identities.begin(), files.identities.end(),
        [&](const FileIdentity& file) { return file.error != 0 || file.changedNs < settledBefore; });
    return files;
}

}  // namespace velmora::loading
