/*
 * Keeps answers in a list ordered by use, with index_ mapping a key to its list node; std::list
 * iterators stay valid while other nodes move or go. mutex_ guards the list, the index, the byte
 * count and the builders alike. A caller looks with find and, on a miss, locks the mutex from
 * builder, looks again, fetches and stores.
 */
#include "cloudservice/raidlogs/wcl_cache.hpp"

namespace velmora::cloudservice {
namespace {

size_t sizeOf(const std::string& key, const WclCache::Answer& answer) {
    return key.size() + (answer.body ? answer.body->size() : 0) + 64;
}

}  // namespace

WclCache::WclCache(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

std::optional<WclCache::Answer> WclCache::find(const std::string& key, int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    if (now >= it->second->expiresAt) {
        evict(it->second);
        return std::nullopt;
    }
    order_.splice(order_.begin(), order_, it->second);
    return it->second->answer;
}

void WclCache::store(const std::string& key, Answer answer, int64_t expiresAt) {
    const size_t size = sizeOf(key, answer);
    if (size > maxBytes_ / 4) return;  // one answer may not push out most of the others
    std::lock_guard lock(mutex_);
    // The old entry goes first, so its bytes aren't counted twice and the key keeps a single node.
    if (auto it = index_.find(key); it != index_.end()) evict(it->second);
    while (!order_.empty() && (order_.size() >= maxEntries_ || bytes_ + size > maxBytes_)) {
        evict(std::prev(order_.end()));
    }
    order_.push_front(Entry{key, std::move(answer), expiresAt});
    index_[key] = order_.begin();
    bytes_ += size;
}

// Callers must hold mutex_. The list node is erased last because the lines before it read the key
// stored inside it.
void WclCache::evict(Order::iterator it) {
    bytes_ -= sizeOf(it->key, it->answer);
    index_.erase(it->key);
    order_.erase(it);
}

std::shared_ptr<std::mutex> WclCache::builder(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto found = builders_[key].lock()) return found;
    auto made = std::make_shared<std::mutex>();
    builders_[key] = made;
    // Builders nobody holds any more would pile up.
    if (builders_.size() > 1024) std::erase_if(builders_, [](const auto& b) { return b.second.expired(); });
    return made;
}

size_t WclCache::entries() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

size_t WclCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace velmora::cloudservice
