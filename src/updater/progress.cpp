#include "updater/progress.hpp"

#include <algorithm>

namespace velmora::updater {

bool ProgressQueue::push(UpdateProgress record, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    bool ready = changed_.wait(lock, stop, [&] { return abandoned_ || closed_ || records_.size() < capacity_; });
    if (!ready || abandoned_ || closed_) return false;
    records_.push_back(std::move(record));
    changed_.notify_all();
    return true;
}

std::optional<UpdateProgress> ProgressQueue::pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !records_.empty(); });
    if (records_.empty()) return std::nullopt;
    UpdateProgress record = std::move(records_.front());
    records_.pop_front();
    changed_.notify_all();
    return record;
}

void ProgressQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

void ProgressQueue::abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    records_.clear();
    changed_.notify_all();
}

std::optional<double> DownloadProgress::add(size_t bytes) {
    if (total_ <= 0) return std::nullopt;
    count_ += static_cast<int64_t>(bytes);
    // A body longer than announced never reports beyond 100 %.
    double share = std::min(70.0, 70.0 * static_cast<double>(count_) / static_cast<double>(total_));
    if (share - lastReported_ < 10) return std::nullopt;
    lastReported_ = share;
    return 30 + share;
}

}  // namespace velmora::updater
