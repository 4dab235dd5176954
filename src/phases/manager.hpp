#pragma once
// The content phase manager: keeps phases.json in the data folder, knows the
// current and next phase, and summarises them for the advisor.

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "phases/phase.hpp"

namespace velmora::phases {

class Manager {
public:
    // Loads <folder>/phases.json; a missing, unreadable, malformed or outdated
    // file is replaced by the defaults (a failing write leaves them in memory).
    explicit Manager(const std::filesystem::path& folder, const Clock& clock = SystemClock::instance());
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    Info GetInfo() const;
    Config GetConfig() const;

    // Each change is written through at once; a failed write is returned and
    // the change stays in memory. An unknown id changes and writes nothing.
    Status SetCurrentPhase(const std::string& id);
    Status SetNextPhaseETA(const std::string& eta);
    // Sets the start date of the phase after the current one, as given.
    Status SetNextPhaseDate(const std::string& date);
    Status AdvancePhase();

    // The advisor's phase block, each line ending in a line feed; empty when
    // no phase is current.
    std::string GetPhaseContext() const;

    const std::filesystem::path& filePath() const { return path_; }

private:
    void load();
    Info infoLocked() const;
    // Index of the current phase, or npos.
    std::size_t currentIndexLocked() const;
    Status setCurrentLocked(std::size_t index);
    void touchLocked();
    Status saveLocked() const;

    mutable std::mutex mutex_;
    const Clock& clock_;
    std::filesystem::path path_;
    Config config_;
};

}  // namespace velmora::phases
