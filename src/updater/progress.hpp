#pragma once
// The progress records of one update: a bounded queue between the worker and
// whoever forwards the records, and the download percentage counter.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "updater/manifest.hpp"

namespace velmora::updater {

class ProgressQueue {
public:
    explicit ProgressQueue(size_t capacity = 10) : capacity_(capacity) {}

    // Blocks while the queue is full. Gives up (false) when `stop` is requested
    // or the reader has abandoned the queue, so a worker never waits forever.
    bool push(UpdateProgress record, std::stop_token stop = {});
    // The next record, waiting for it; nullopt once the queue is closed and empty.
    std::optional<UpdateProgress> pop();
    // No more records will come.
    void close();
    // The reader will not read any more: pending and later records are dropped.
    void abandon();

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<UpdateProgress> records_;
    size_t capacity_;
    bool closed_ = false;
    bool abandoned_ = false;
};

// Turns the bytes read so far into "downloading" percentages from 30 to 100,
// one report each time the download share (0..70) has grown by at least 10.
class DownloadProgress {
public:
    explicit DownloadProgress(int64_t total) : total_(total) {}

    // Adds `bytes` read; answers the percentage to report, if one is due.
    std::optional<double> add(size_t bytes);

private:
    int64_t total_;
    int64_t count_ = 0;
    double lastReported_ = 0;
};

}  // namespace velmora::updater
