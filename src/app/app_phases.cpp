// Content phase operations of the binding surface.

#include "app/app.hpp"
#include "phases/manager.hpp"

namespace velmora {
namespace {

constexpr const char* kNotInitialized = "phase manager not initialized";

}  // namespace

void App::initPhaseManager(const std::filesystem::path& folder) {
    // The manager is built before the lock is taken, so getters never wait on its construction.
    // config_.clock is dereferenced here and must already be set.
    auto manager = std::make_shared<phases::Manager>(folder, *config_.clock);
    std::lock_guard lock(phaseMu_);
    phaseManager_ = std::move(manager);
}

// Hands out a shared_ptr copy, so the caller works on the manager without holding phaseMu_ and
// keeps it alive even if initPhaseManager swaps in another meanwhile.
std::shared_ptr<phases::Manager> App::phaseManager() const {
    std::lock_guard lock(phaseMu_);
    return phaseManager_;
}

std::optional<PhaseInfo> App::GetPhaseInfo() {
    auto manager = phaseManager();
    // Before initPhaseManager has run, the two getters answer an empty optional, while the setters
    // and AdvancePhase answer an error.
    if (!manager) return std::nullopt;
    return manager->GetInfo();
}

std::optional<phases::Config> App::GetPhaseConfig() {
    auto manager = phaseManager();
    if (!manager) return std::nullopt;
    return manager->GetConfig();
}

Status App::SetCurrentPhase(const std::string& id) {
    auto manager = phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->SetCurrentPhase(id);
}

Status App::SetNextPhaseETA(const std::string& eta) {
    auto manager = phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->SetNextPhaseETA(eta);
}

Status App::SetNextPhaseDate(const std::string& date) {
    auto manager = phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->SetNextPhaseDate(date);
}

Status App::AdvancePhase() {
    auto manager = phaseManager();
    if (!manager) return fail(kNotInitialized);
    return manager->AdvancePhase();
}

}  // namespace velmora
