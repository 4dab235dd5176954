#include "backup/pruning.hpp"

#include "core/calendar.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace velmora::backup {
namespace {

// Days and months are separate kinds of slot: (0, day) and (1, month).
using Slot = std::pair<int, int64_t>;

Slot slotOf(int64_t time, int64_t age) {
    if (age < kKeepDailySeconds) return {0, time >= 0 ? time / 86400 : (time - 86399) / 86400};
    const auto utc = calendar::utcDateTime(time);
    return {1, utc.year * 12 + utc.month};
}

}  // namespace

std::vector<std::string> copiesToPrune(std::span<const PruneCandidate> copies, int64_t now,
                                       int64_t budgetBytes) {
    std::vector<const PruneCandidate*> newestFirst;
    for (const auto& copy : copies) newestFirst.push_back(&copy);
    std::ranges::sort(newestFirst, [](const PruneCandidate* a, const PruneCandidate* b) {
        return std::tie(a->time, a->sequence, a->id) > std::tie(b->time, b->sequence, b->id);
    });
    const size_t count = newestFirst.size();
    std::vector<bool> pinned(count, false);
    std::vector<bool> stays(count, false);
    if (count > 0) pinned[0] = true;
    if (auto good = std::ranges::find_if(newestFirst, [](const auto* c) { return !c->wiped; });
        good != newestFirst.end()) {
        pinned[static_cast<size_t>(good - newestFirst.begin())] = true;
    }

    std::map<Slot, size_t> representative;
    for (size_t i = 0; i < count; ++i) {
        const auto* copy = newestFirst[i];
        const int64_t age = now - copy->time;
        if (age < kKeepAllSeconds) {
            stays[i] = true;
            continue;
        }
        auto [held, fresh] = representative.try_emplace(slotOf(copy->time, age), i);
        // A wiped copy speaks for its slot only until a good one turns up.
        if (!fresh && newestFirst[held->second]->wiped && !copy->wiped) held->second = i;
    }
    for (const auto& [slot, index] : representative) stays[index] = true;
    for (size_t i = 0; i < count; ++i) stays[i] = stays[i] || pinned[i];

    int64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (stays[i]) total += newestFirst[i]->compressedSize;
    }
    for (size_t i = count; i-- > 0 && total > budgetBytes;) {
        if (!stays[i] || pinned[i]) continue;
        stays[i] = false;
        total -= newestFirst[i]->compressedSize;
    }

    std::vector<std::string> pruned;
    for (size_t i = count; i-- > 0;) {
        if (!stays[i]) pruned.push_back(newestFirst[i]->id);
    }
    return pruned;
}

}  // namespace velmora::backup
