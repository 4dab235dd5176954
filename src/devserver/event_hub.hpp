#pragma once
// The program's events for every page that listens: each stream reads them in
// order from its own place, so one slow page neither blocks the program nor
// takes events from another.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace velmora::devserver {

struct PageEvent {
    std::string name;
    std::string argsJson;  // a JSON array on one line
};

class EventHub {
public:
    // Keeps the newest `capacity` events; a stream that falls further behind
    // goes on from the oldest one kept.
    explicit EventHub(size_t capacity = 256) : capacity_(capacity) {}

    // Any thread. A payload that is not JSON is dropped with a warning.
    void publish(const std::string& name, const std::string& argsJson);

    // Where a new stream starts: after every event published so far.
    uint64_t end() const;
    // The event at `cursor` (advancing it), waiting at most `timeout`.
    std::optional<PageEvent> next(uint64_t& cursor, std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable published_;
    const size_t capacity_;
    std::deque<PageEvent> events_;
    uint64_t first_ = 0;  // sequence number of events_.front()
};

}  // namespace velmora::devserver
