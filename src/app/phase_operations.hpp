#pragma once
// Content phases. Before start-up has built the services the getters answer
// null and the changes "phase manager not initialized".

#include <optional>
#include <string>

#include "core/result.hpp"
#include "phases/phase.hpp"

namespace velmora {

class AppCore;

// The answer of GetPhaseInfo.
using PhaseInfo = phases::Info;

class PhaseOperations {
public:
    explicit PhaseOperations(AppCore& core) : core_(core) {}

    std::optional<PhaseInfo> GetPhaseInfo();
    std::optional<phases::Config> GetPhaseConfig();
    Status SetCurrentPhase(const std::string& id);
    Status SetNextPhaseETA(const std::string& eta);
    Status SetNextPhaseDate(const std::string& date);
    Status AdvancePhase();

private:
    AppCore& core_;
};

}  // namespace velmora
