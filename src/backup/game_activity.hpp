#pragma once
// What a restore must not race: the game running, or the game still writing
// the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::backup {

class GameActivity {
public:
    virtual ~GameActivity() = default;
    // The executable name of a running game process, or "" when none runs.
    virtual std::string runningGame() const = 0;
    // When `file` last changed (Unix seconds); nullopt when it does not exist.
    virtual std::optional<int64_t> lastChange(const std::filesystem::path& file) const = 0;
};

// The machine's own: game processes from /proc (Wine included), times from the
// file system.
class SystemGameActivity final : public GameActivity {
public:
    std::string runningGame() const override;
    std::optional<int64_t> lastChange(const std::filesystem::path& file) const override;
};

}  // namespace velmora::backup
