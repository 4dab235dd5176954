/*
 * Runs the added clean-ups in rounds on a background thread until the object is destroyed.
 * cleanUps_ is read without the mutex, so add() calls belong before start().
 */
#include "cloudservice/maintenance/maintenance.hpp"

#include "core/log.hpp"

namespace velmora::cloudservice {

Maintenance::~Maintenance() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the change cannot fall between the task's check and its wait,
        // which would lose the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    if (task_.joinable()) task_.join();
}

Result<PruneCounts> Maintenance::runOnce() {
    const int64_t now = clock_.now();
    PruneCounts removed;
    for (const auto& cleanUp : cleanUps_) {
        // A failure drops the counts gathered so far, but does not undo the earlier clean-ups.
        if (auto done = cleanUp(now, removed); !done) return std::unexpected(std::move(done.error()));
    }
    return removed;
}

void Maintenance::start(std::chrono::seconds every) {
    // A second call changes nothing, not even the interval.
    if (task_.joinable()) return;
    task_ = std::thread([this, every] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Released during the round so the destructor can set stopping_ meanwhile; it then
            // waits for the round to end.
            lock.unlock();
            if (auto counts = runOnce(); !counts) {
                // A failed round is only logged, and the next one still runs after `every`.
                log::info("Warning: maintenance failed: {}", counts.error().message());
            } else if (counts->tokens || counts->queryLog || counts->prices) {
                log::info("maintenance: removed {} tokens, {} logged questions, {} price reports",
                          counts->tokens, counts->queryLog, counts->prices);
            }
            lock.lock();
            wake_.wait_for(lock, every, [this] { return stopping_; });
        }
    });
}

}  // namespace velmora::cloudservice
