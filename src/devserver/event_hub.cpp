#include "devserver/event_hub.hpp"

#include <nlohmann/json.hpp>

#include "core/log.hpp"

namespace velmora::devserver {

void EventHub::publish(const std::string& name, const std::string& argsJson) {
    auto args = nlohmann::json::parse(argsJson.empty() ? std::string_view("[]") : std::string_view(argsJson),
                                      nullptr, false);
    if (args.is_discarded()) {
        log::info("Warning: event {} dropped: its payload is not JSON", name);
        return;
    }
    if (!args.is_array()) args = nlohmann::json::array({std::move(args)});
    // Re-encoded on one line: an event stream's data may not contain a line break.
    PageEvent event{name, args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        if (events_.size() > capacity_) {
            events_.pop_front();
            ++first_;
        }
    }
    published_.notify_all();
}

uint64_t EventHub::end() const {
    std::lock_guard lock(mutex_);
    return first_ + events_.size();
}

std::optional<PageEvent> EventHub::next(uint64_t& cursor, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    auto available = [&] { return cursor < first_ + events_.size(); };
    if (!published_.wait_for(lock, timeout, available)) return std::nullopt;
    if (cursor < first_) cursor = first_;
    return events_[static_cast<size_t>(cursor++ - first_)];
}

}  // namespace velmora::devserver
