#pragma once
// The records of the content phase file and of the phase summary handed to the
// user interface.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmora::phases {

// One content phase, in release order within Config::Phases.
struct Phase {
    std::string ID;  // compared exactly
    std::string Name;
    std::string ShortName;
    std::string StartDate;  // YYYY-MM-DD when known; free text is kept as given
    std::string Status;     // "past", "current" or "future"
    std::vector<std::string> MajorContent;
    std::vector<std::string> MarketNotes;

    bool operator==(const Phase&) const = default;
};

// The whole phases.json file.
struct Config {
    int64_t Version = 0;
    std::string CurrentPhaseID;  // decides which phase is current, not the statuses
    std::string NextPhaseETA;
    std::string LastUpdated;  // RFC 3339, local time
    std::vector<Phase> Phases;

    bool operator==(const Config&) const = default;
};

// The current and next phase with what is known about the next one.
struct Info {
    std::optional<Phase> CurrentPhase;
    std::optional<Phase> NextPhase;
    std::string NextPhaseETA;
    std::optional<int64_t> DaysUntilNext;

    bool operator==(const Info&) const = default;
};

// Files of an older format are replaced by the defaults.
inline constexpr int64_t kCurrentVersion = 3;

std::vector<Phase> defaultPhases();
Config defaultConfig(std::string lastUpdated);

// JSON forms (phase_json.cpp), found by argument-dependent lookup wherever the
// records are visible. Keys in record order; "startDate", "marketNotes" and "nextPhaseETA" of
// Config are left out when empty. Info always has all four keys, null for
// missing phases and days.
void to_json(nlohmann::json& j, const Phase& phase);
void to_json(nlohmann::ordered_json& j, const Phase& phase);
void to_json(nlohmann::json& j, const Config& config);
void to_json(nlohmann::ordered_json& j, const Config& config);
void to_json(nlohmann::json& j, const Info& info);
void to_json(nlohmann::ordered_json& j, const Info& info);
// Answers of the bindings when no manager exists: null.
void to_json(nlohmann::json& j, const std::optional<Config>& config);
void to_json(nlohmann::json& j, const std::optional<Info>& info);

}  // namespace velmora::phases
