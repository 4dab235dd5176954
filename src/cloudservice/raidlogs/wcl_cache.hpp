#pragma once
// Raid-log answers kept until they expire, the least recently used leaving
// first when the count or the bytes reach their bounds. One request fetches a
// missing answer while the others asking for the same one wait for it.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmora::cloudservice {

class WclCache {
public:
    struct Answer {
        int status = 200;
        std::shared_ptr<const std::string> body;
    };

    WclCache(size_t maxEntries, size_t maxBytes);

    std::optional<Answer> find(const std::string& key, int64_t now);
    void store(const std::string& key, Answer answer, int64_t expiresAt);
    // Held while one answer is fetched.
    std::shared_ptr<std::mutex> builder(const std::string& key);

    size_t entries() const;
    size_t bytes() const;

private:
    struct Entry {
        std::string key;
        Answer answer;
        int64_t expiresAt = 0;
    };
    using Order = std::list<Entry>;  // most recently used first

    void evict(Order::iterator it);

    size_t maxEntries_;
    size_t maxBytes_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<std::string, Order::iterator> index_;
    size_t bytes_ = 0;
    std::unordered_map<std::string, std::weak_ptr<std::mutex>> builders_;
};

}  // namespace velmora::cloudservice
