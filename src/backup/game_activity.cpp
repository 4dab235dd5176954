#include "backup/game_activity.hpp"

#include <sys/stat.h>

#include "platform/game_processes.hpp"

namespace velmora::backup {

std::string SystemGameActivity::runningGame() const {
    auto games = platform::findGameProcesses();
    return games.empty() ? std::string() : games.front();
}

std::optional<int64_t> SystemGameActivity::lastChange(const std::filesystem::path& file) const {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return static_cast<int64_t>(info.st_mtim.tv_sec);
}

}  // namespace velmora::backup
