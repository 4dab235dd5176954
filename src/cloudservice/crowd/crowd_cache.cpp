/*
 * Holds finished crowd answers in memory, at most one per market key, each with the data version
 * and time it was built for. find and store share the entries under one mutex, held only for the
 * map work. Bodies are shared pointers, so a reader can go on using one after it has been replaced
 * or evicted.
 */
#include "cloudservice/crowd/crowd_cache.hpp"

#include <algorithm>

namespace velmora::cloudservice {

std::shared_ptr<const std::string> CrowdCache::find(const Key& key, int64_t version, int64_t now,
                                                    int64_t maxAge) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    // Built at 1000 with a maximum age of 3600, an entry is served up to 4599 and missed from
    // 4600. A stale entry stays until store replaces or evicts it.
    if (it == entries_.end() || it->second.version != version || now - it->second.builtAt >= maxAge)
        return nullptr;
    return it->second.body;
}

void CrowdCache::store(const Key& key, int64_t version, int64_t now,
                       std::shared_ptr<const std::string> body) {
    std::lock_guard lock(mutex_);
    // Replacing the answer of a known market needs no room, so nothing is evicted then.
    if (!entries_.contains(key) && entries_.size() >= capacity_) {
        // The answer built longest ago makes room.
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.builtAt < b.second.builtAt;
        });
        // The key is read through `oldest`, so this must come before the erase that invalidates
        // it.
        builders_.erase(oldest->first);
        entries_.erase(oldest);
    }
    entries_[key] = Entry{version, now, std::move(body)};
}

std::shared_ptr<std::mutex> CrowdCache::builder(const Key& key) {
    std::lock_guard lock(mutex_);
    auto& slot = builders_[key];
    if (!slot) slot = std::make_shared<std::mutex>();
    // Builders of markets never answered (unknown realms) would pile up.
    if (builders_.size() > capacity_ * 4) {
        for (auto it = builders_.begin(); it != builders_.end();) {
            if (it->second.use_count() == 1 && !entries_.contains(it->first)) {
                it = builders_.erase(it);
            } else {
                ++it;
            }
        }
    }
    return builders_[key];
}

}  // namespace velmora::cloudservice
