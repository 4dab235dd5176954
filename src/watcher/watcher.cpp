#include "watcher/watcher.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "discovery/installation.hpp"
#include "platform/file_notifier.hpp"

namespace velmora::watcher {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> distinctFolders(const std::vector<fs::path>& paths) {
    std::vector<fs::path> folders;
    for (const auto& path : paths) {
        fs::path folder = path.parent_path();
        if (folder.empty()) folder = ".";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

std::string intervalText(std::chrono::milliseconds interval) {
    if (interval.count() % 1000 == 0) return fmt::format("{}s", interval.count() / 1000);
    return fmt::format("{}ms", interval.count());
}

void join(std::thread& thread) {
    if (thread.joinable()) thread.join();
}

// The actions the calling thread is running now, if any.
thread_local const void* runningActionsOf = nullptr;

}  // namespace

Watcher::Watcher(std::vector<fs::path> paths, std::function<void()> onChange, TaskGroup& actions, Delays delays)
    : onChange_(std::move(onChange)), actionTasks_(actions), delays_(delays), paths_(std::move(paths)) {}

Watcher::~Watcher() { Stop(); }

Status Watcher::Start() {
    std::unique_lock lock(mu_);
    if (stopped_) return fail("watcher already stopped");
    if (started_) return fail("watcher already started");
    auto notifier = platform::createFileNotifier();
    if (!notifier) return std::unexpected(notifier.error());
    notifier_ = std::move(*notifier);
    started_ = true;
    notificationThread_ = std::thread([this] { notificationTask(); });
    watchFolders(paths_);

    log::info("[Poll] Starting file poll fallback (every {}) for {} file(s)", intervalText(delays_.pollInterval),
              paths_.size());
    for (const auto& path : paths_) log::info("[Poll]   -> {}", path.string());
    // The baseline is taken here, not on the poll task, so that a write right
    // after Start() returns is never folded into it.
    Times baseline = modificationTimes(paths_);
    pollThread_ = std::thread([this, baseline = std::move(baseline)]() mutable { pollTask(std::move(baseline)); });
    timerThread_ = std::thread([this] { timerTask(); });
    return {};
}

void Watcher::Stop() {
    {
        std::lock_guard lock(mu_);
        if (stopped_) return;
        stopped_ = true;
        deadline_.reset();
        if (notifier_) notifier_->wake();
    }
    wake_.notify_all();
    // Actions never run on these tasks, so none of them is the caller.
    join(notificationThread_);
    join(pollThread_);
    join(timerThread_);
    {
        std::lock_guard lock(mu_);
        notifier_.reset();
    }
    stopActions();
}

void Watcher::stopActions() {
    std::unique_lock lock(actions_->mu);
    actions_->stopped = true;
    const int own = runningActionsOf == actions_.get() ? 1 : 0;
    actions_->idle.wait(lock, [&] { return actions_->running == own; });
}

void Watcher::runAction() {
    // Only copies: the watcher may be gone by the time the task runs or ends.
    (void)actionTasks_.start([actions = actions_, onChange = onChange_](std::stop_token) {
        std::lock_guard serial(actions->serial);
        {
            std::lock_guard lock(actions->mu);
            if (actions->stopped) return;
            ++actions->running;
        }
        runningActionsOf = actions.get();
        onChange();
        runningActionsOf = nullptr;
        std::lock_guard lock(actions->mu);
        --actions->running;
        actions->idle.notify_all();
    });
}

Status Watcher::SetPaths(std::vector<fs::path> paths) {
    std::lock_guard lock(mu_);
    if (notifier_) {
        for (const auto& folder : distinctFolders(paths_)) notifier_->removeFolder(folder);
        paths_ = std::move(paths);
        watchFolders(paths_);
    } else {
        paths_ = std::move(paths);
    }
    return {};
}

// Called with mu_ held and a notifier present.
void Watcher::watchFolders(const std::vector<fs::path>& paths) {
    for (const auto& folder : distinctFolders(paths)) {
        if (auto added = notifier_->addFolder(folder); !added) {
            log::info("Warning: could not watch {}: {}", folder.string(), added.error().message());
        } else {
            log::info("Watching for changes in: {}", folder.string());
        }
    }
}

void Watcher::notificationTask() {
    notifier_->run(
        [this](const platform::FileEvent& event) {
            if (event.createdOrWritten && event.path.filename() == discovery::kDataFileName) debouncedOnChange();
        },
        [](const Error& error) { log::info("Watcher error: {}", error.message()); });
}

Watcher::Times Watcher::modificationTimes(const std::vector<fs::path>& paths) {
    Times times;
    for (const auto& path : paths) {
        std::error_code ec;
        auto time = fs::last_write_time(path, ec);
        if (!ec) times.emplace_back(path, time);
    }
    return times;
}

void Watcher::pollTask(Times baseline) {
    std::unique_lock lock(mu_);
    while (!wake_.wait_for(lock, delays_.pollInterval, [this] { return stopped_; })) {
        auto paths = paths_;
        // A change already reported (whoever saw it first) is not reported again.
        if (reportedTimes_) {
            baseline = std::move(*reportedTimes_);
            reportedTimes_.reset();
        }
        lock.unlock();
        Times current = modificationTimes(paths);
        bool changed = std::any_of(current.begin(), current.end(), [&](const auto& entry) {
            auto seen = std::find_if(baseline.begin(), baseline.end(),
                                     [&](const auto& old) { return old.first == entry.first; });
            return seen == baseline.end() || seen->second != entry.second;
        });
        if (changed) {
            log::line("[Poll] SavedVariables file changed, triggering refresh...");
            debouncedOnChange();
            baseline = std::move(current);
        }
        lock.lock();
    }
}

void Watcher::debouncedOnChange() {
    {
        std::lock_guard lock(mu_);
        if (stopped_) return;
        deadline_ = std::chrono::steady_clock::now() + delays_.debounce;
    }
    wake_.notify_all();
}

void Watcher::timerTask() {
    std::unique_lock lock(mu_);
    while (!stopped_) {
        if (!deadline_) {
            wake_.wait(lock);
            continue;
        }
        auto due = *deadline_;
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        deadline_.reset();
        // What the action reports, as the poll's next baseline: a write the
        // notification saw is not seen again by a poll tick after the delay,
        // and a write after this look is still a change.
        reportedTimes_ = modificationTimes(paths_);
        log::line("SavedVariables changed, triggering refresh...");
        runAction();
    }
}

}  // namespace velmora::watcher
