/*
 * Holds the phase configuration in memory and writes it to phases.json after each change. The
 * constructor loads the file or falls back on the defaults; after that the file is not read again.
 * Public methods take the mutex and then call the helpers ending in Locked, which expect it to be
 * held and must not lock it themselves, as it is not recursive. The clock is kept by reference and
 * must outlive the Manager.
 */
#include "phases/manager.hpp"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "phases/dates.hpp"
#include "phases/phase_json.hpp"
#include "platform/errno_error.hpp"
#include "platform/files.hpp"

namespace velmora::phases {
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // An empty file sets the fail state of content only, so it comes back as an empty string, not
    // as nullopt.
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(content).str();
}

}  // namespace

Manager::Manager(const std::filesystem::path& folder, const Clock& clock)
    : clock_(clock), path_(folder / "phases.json") {
    load();
}

void Manager::load() {
    std::lock_guard lock(mutex_);
    auto text = readFile(path_);
    if (text) {
        // A file with a version above kCurrentVersion is accepted as well; only lower ones give
        // way to the defaults.
        if (auto parsed = parseConfig(*text); parsed && parsed->Version >= kCurrentVersion) {
            config_ = std::move(*parsed);
            return;
        }
    }
    config_ = defaultConfig(rfc3339Local(clock_.now()));
    // A file that is there but cannot be read now (permissions, I/O) keeps
    // the user's phase for a later start: the defaults then serve from memory.
    std::error_code error;
    // With text read but rejected, the file is overwritten. With no text, only a file known to be
    // missing is created: if exists itself fails, error is set and nothing is written.
    if (!text && (std::filesystem::exists(path_, error) || error)) return;
    (void)saveLocked();  // the defaults serve from memory even when they cannot be stored
}

std::size_t Manager::currentIndexLocked() const {
    for (std::size_t i = 0; i < config_.Phases.size(); ++i) {
        if (config_.Phases[i].ID == config_.CurrentPhaseID) return i;
    }
    return npos;
}

Info Manager::infoLocked() const {
    Info info;
    // Filled in before the early returns, so the ETA is reported even when no phase is current or
    // the last one is.
    info.NextPhaseETA = config_.NextPhaseETA;
    std::size_t current = currentIndexLocked();
    if (current == npos) return info;
    info.CurrentPhase = config_.Phases[current];
    if (current + 1 >= config_.Phases.size()) return info;
    info.NextPhase = config_.Phases[current + 1];
    // StartDate may hold free text, which does not parse; DaysUntilNext then stays empty.
    if (auto start = parseDateUTC(info.NextPhase->StartDate)) {
        info.DaysUntilNext = wholeDaysUntil(clock_.now(), *start);
    }
    return info;
}

Info Manager::GetInfo() const {
    std::lock_guard lock(mutex_);
    return infoLocked();
}

Config Manager::GetConfig() const {
    std::lock_guard lock(mutex_);
    return config_;
}

void Manager::touchLocked() { config_.LastUpdated = rfc3339Local(clock_.now()); }

// The index must be within Phases. Statuses are rewritten for the whole list, so a jump in either
// direction leaves them consistent: index 2 of 7 makes 0 and 1 past, 2 current and 3 to 6 future.
Status Manager::setCurrentLocked(std::size_t index) {
    for (std::size_t i = 0; i < config_.Phases.size(); ++i) {
        config_.Phases[i].Status = i < index ? "past" : i == index ? "current" : "future";
    }
    config_.CurrentPhaseID = config_.Phases[index].ID;
    touchLocked();
    return saveLocked();
}

Status Manager::SetCurrentPhase(const std::string& id) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < config_.Phases.size(); ++i) {
        if (config_.Phases[i].ID == id) return setCurrentLocked(i);
    }
    return {};
}

Status Manager::SetNextPhaseETA(const std::string& eta) {
    std::lock_guard lock(mutex_);
    config_.NextPhaseETA = eta;
    touchLocked();
    return saveLocked();
}

Status Manager::SetNextPhaseDate(const std::string& date) {
    std::lock_guard lock(mutex_);
    std::size_t current = currentIndexLocked();
    // Without a next phase no date is stored, but the update time still changes and the file is
    // saved.
    if (current != npos && current + 1 < config_.Phases.size()) config_.Phases[current + 1].StartDate = date;
    touchLocked();
    return saveLocked();
}

Status Manager::AdvancePhase() {
    std::lock_guard lock(mutex_);
    std::size_t current = currentIndexLocked();
    // At the last phase, or with none current, this succeeds without changing or writing anything.
    if (current == npos || current + 1 >= config_.Phases.size()) return {};
    return setCurrentLocked(current + 1);
}

std::string Manager::GetPhaseContext() const {
    // GetInfo takes the lock and returns a copy, so the text is built without holding the mutex.
    // Locking here as well would deadlock.
    Info info = GetInfo();
    if (!info.CurrentPhase) return {};
    const Phase& current = *info.CurrentPhase;
    std::string out = "CURRENT GAME PHASE:\n";
    out += fmt::format("- Phase: {}\n", current.Name);
    out += fmt::format("- Content: {}\n", join(current.MajorContent, ", "));
    if (!current.MarketNotes.empty()) out += fmt::format("- Market Notes: {}\n", join(current.MarketNotes, "; "));
    if (!info.NextPhase) return out;

    out += fmt::format("- Next Phase: {}", info.NextPhase->Name);
    if (!info.NextPhaseETA.empty()) out += fmt::format(" (ETA: {})", info.NextPhaseETA);
    if (info.DaysUntilNext) {
        int64_t days = *info.DaysUntilNext;
        out += days == 0 ? " - TODAY" : days == 1 ? " - tomorrow" : fmt::format(" - {} days", days);
    }
    out += '\n';
    out += fmt::format("- Upcoming Content: {}\n", join(info.NextPhase->MajorContent, ", "));
    return out;
}

// Called with the mutex held, so that config_ cannot change while it is serialised and two saves
// cannot overlap. The folder is created first, as on a first start it may not exist.
Status Manager::saveLocked() const {
    std::filesystem::path failedAt;
    if (int error = platform::makeFolders(path_.parent_path(), 0755, failedAt); error != 0) {
        return fail(platform::errnoError("cannot create folder", failedAt, error));
    }
    return platform::writeFileDurably(path_, serialiseConfig(config_));
}

}  // namespace velmora::phases
