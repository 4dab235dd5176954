// The provider, key and knowledge-service settings the settings view changes.

#include <fmt/format.h>

#include "advisor/executor.hpp"
#include "advisor/install.hpp"
#include "app/advisor_operations.hpp"
#include "app/app_core.hpp"
#include "cloud/client.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "net/address_policy.hpp"
#include "store/database.hpp"

namespace velmora {

// Serves the settings view's calls by asking the core for the database, executor or cloud client
// on each call, so a service that is not there yet gives an error or a default answer. Keys are
// kept in the database; the provider in use is held by the executor, with a copy in the database.
// RefreshProviders builds on the others: it lists the providers, reads the current one and goes
// through SetLLMProvider when it moves off kRAG.
AdvisorOperations::AdvisorOperations(AppCore& core, AccountOperations& account, MarketOperations& market)
    : core_(core), account_(account), market_(market) {}

std::vector<advisor::ProviderInfo> AdvisorOperations::GetAvailableProviders() {
    return advisor::GetAvailableProvidersWithKeys(storedAPIKeys(core_.db()));
}

Result<std::string> AdvisorOperations::GetAPIKey(const std::string& provider) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    return database->GetSetting(store::settings::apiKey(provider));
}

// An empty key is stored like any other and logged as "cleared". The log line names the provider
// but leaves the key out.
Status AdvisorOperations::SetAPIKey(const std::string& provider, const std::string& key) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    if (auto stored = database->SetSetting(store::settings::apiKey(provider), key); !stored) return stored;
    log::info("[Settings] API key {} for provider {}", key.empty() ? "cleared" : "set", provider);
    return {};
}

bool AdvisorOperations::HasAnyLLMAvailable() {
    for (const auto& row : GetAvailableProviders()) {
        if (row.Name == advisor::kRAG) continue;
        // An API provider counts by its key, any other by being installed: a row with IsAPI set
        // and no key is passed over even if Installed is true.
        if (row.IsAPI ? row.HasAPIKey : row.Installed) return true;
    }
    return false;
}

std::string AdvisorOperations::GetLLMProvider() {
    auto executor = core_.executor();
    // With no executor the answer is kRAG, the same fallback RefreshProviders uses.
    return executor ? executor->GetProvider() : std::string(advisor::kRAG);
}

std::string AdvisorOperations::GetCurrentProvider() { return GetLLMProvider(); }

Status AdvisorOperations::SetLLMProvider(const std::string& provider) {
    auto executor = core_.executor();
    if (!executor) return fail("LLM executor not initialized");
    // The executor switches before the choice is saved, and a failed save is only logged: the new
    // provider then holds for this run and the call still succeeds.
    executor->SetProvider(provider);
    if (auto database = core_.db()) {
        if (auto saved = database->SetSetting(store::settings::kLLMProvider, provider); !saved)
            log::info("Warning: Failed to save LLM provider setting: {}", saved.error().message());
    }
    return {};
}

bool AdvisorOperations::CheckLLMProviderHealth(const std::string& provider) {
    auto executor = core_.executor();
    return executor && executor->CheckProviderHealth(provider);
}

std::string AdvisorOperations::GetRAGServiceURL() { return core_.ragURL(); }

Status AdvisorOperations::SetRAGServiceURL(const std::string& url) {
    // The sign-in token and the player's questions go to this address.
    if (!net::isHttpsOrLoopback(url))
        return fail(fmt::format("the service address must begin with https:// (http:// only on this computer): {}",
                                text::quote(url)));
    // Reached only by an address that passed the check above; a refused one leaves the current
    // address in place.
    core_.setRAGURL(url);
    return {};
}

bool AdvisorOperations::CheckRAGHealth() {
    auto client = core_.cloudClient();
    return client && client->HealthCheck().has_value();
}

advisor::RefreshProviderResult AdvisorOperations::RefreshProviders() {
    advisor::RefreshProviderResult result;
    result.Providers = GetAvailableProviders();
    auto executor = core_.executor();
    result.CurrentProvider = executor ? executor->GetProvider() : std::string(advisor::kRAG);
    // Only kRAG is replaced automatically. Any other current provider stays, even if its row shows
    // no key or installation.
    if (result.CurrentProvider != advisor::kRAG) return result;

    auto best = advisor::GetFirstAvailableProviderWithKeys(storedAPIKeys(core_.db()));
    if (best.empty() || best == advisor::kRAG) return result;
    log::info("[RefreshProviders] Auto-switching from rag to {}", best);
    // The switch fields are filled in only after SetLLMProvider succeeds, so a failure still
    // returns a usable list with kRAG as the current provider.
    if (auto switched = SetLLMProvider(best); !switched) return result;
    result.CurrentProvider = best;
    result.Switched = true;
    result.SwitchedTo = best;
    return result;
}

advisor::InstallResult AdvisorOperations::InstallGeminiCLI() { return advisor::InstallGeminiCLI(); }

Status AdvisorOperations::AuthGeminiCLI() { return advisor::AuthGeminiCLI(); }

}  // namespace velmora
