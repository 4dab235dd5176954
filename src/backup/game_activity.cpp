#include "backup/game_activity.hpp"

#include <chrono>
#include <system_error>

#include "platform/game_processes.hpp"

namespace velmora::backup {

std::string SystemGameActivity::runningGame() const {
    auto games = platform::findGameProcesses();
    return games.empty() ? std::string() : games.front();
}

std::optional<int64_t> SystemGameActivity::lastChange(const std::filesystem::path& file) const {
    std::error_code error;
    const auto changed = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto sinceEpoch = std::chrono::file_clock::to_sys(changed).time_since_epoch();
    return static_cast<int64_t>(std::chrono::floor<std::chrono::seconds>(sinceEpoch).count());
}

}  // namespace velmora::backup
