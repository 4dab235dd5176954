#pragma once
// Built crowd answers, kept until the market's next sync (its version moves)
// or until they reach their maximum age. One request builds a missing answer
// while the others for the same market wait for it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace velmora::cloudservice {

class CrowdCache {
public:
    using Key = std::pair<std::string, std::string>;  // realm, faction

    explicit CrowdCache(size_t capacity = 64) : capacity_(capacity) {}

    std::shared_ptr<const std::string> find(const Key& key, int64_t version, int64_t now,
                                            int64_t maxAge) const;
    void store(const Key& key, int64_t version, int64_t now, std::shared_ptr<const std::string> body);
    // Held while one answer is built.
    std::shared_ptr<std::mutex> builder(const Key& key);

private:
    struct Entry {
        int64_t version = 0;
        int64_t builtAt = 0;
        std::shared_ptr<const std::string> body;
    };
    size_t capacity_;
    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
    std::map<Key, std::shared_ptr<std::mutex>> builders_;
};

}  // namespace velmora::cloudservice
