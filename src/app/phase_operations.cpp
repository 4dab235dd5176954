// Content phase operations of the binding surface.

#include "app/app_core.hpp"
#include "app/phase_operations.hpp"
#include "phases/manager.hpp"

namespace velmora {
namespace {

constexpr const char* kNotInitialized = "phase manager not initialized";

}  // namespace

std::optional<PhaseInfo> PhaseOperations::GetPhaseInfo() {
    auto manager = core_.phaseManager();
    if (!manager) return std::nullopt;
    return manager->GetInfo();
}

std::optional<phases::Config> PhaseOperations::GetPhaseConfig() {
    auto manager = core_.phaseManager();
    if (!manager) return std::nullopt;
    return manager->GetConfig();
}

Status PhaseOperations::SetCurrentPhase(const std::string& id) {
    auto manager = core_.phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->SetCurrentPhase(id);
}

Status PhaseOperations::SetNextPhaseETA(const std::string& eta) {
    auto manager = core_.phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->SetNextPhaseETA(eta);
}

Status PhaseOperations::SetNextPhaseDate(const std::string& date) {
    auto manager = core_.phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->SetNextPhaseDate(date);
}

Status PhaseOperations::AdvancePhase() {
    auto manager = core_.phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->AdvancePhase();
}

}  // namespace velmora
