#pragma once
// One running copy of the window per user: the first start holds a lock and
// listens; a later start finds the lock taken, asks the running copy to show
// its window, and ends.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/result.hpp"

namespace velmora::platform {

// Held by the running copy for its whole life.
class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // From now on each later start calls `showWindow`, on a thread of the
    // lock's own. Starts that came before wait until then.
    void onSecondStart(std::function<void()> showWindow);
    // Stops hearing later starts (before what `showWindow` uses goes away);
    // the lock itself is held until this object goes.
    void stopListening();

    struct Impl;
    explicit InstanceLock(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// Takes the lock in `folder` (created private to this user when missing).
// nullptr: another copy holds it. Fails when the lock cannot be checked at all.
Result<std::unique_ptr<InstanceLock>> claimInstance(const std::filesystem::path& folder);

// Asks the copy holding the lock in `folder` to show its window; fails when it
// does not answer within `timeout`.
Status showRunningInstance(const std::filesystem::path& folder,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace velmora::platform
