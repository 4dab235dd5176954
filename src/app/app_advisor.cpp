// The advisor's executor and the provider, key and knowledge-service settings
// the settings view changes.

#include <chrono>

#include "advisor/executor.hpp"
#include "advisor/install.hpp"
#include "app/app.hpp"
#include "core/log.hpp"
#include "store/database.hpp"

namespace velmora {

// Builds the advisor's executor at start-up and serves the calls that read or change its provider,
// keys and service address. initLLMExecutor publishes the executor under advisorMu_, then gives it
// the sign-in token and the provider. Other methods take a shared_ptr copy through llmExecutor(),
// so they use it without the lock and it stays alive meanwhile. The token has its own lock,
// tokenMu_; where both are held, tokenMu_ is taken first.
std::string App::ragURL() const {
    std::lock_guard lock(advisorMu_);
    return ragURL_;
}

std::shared_ptr<advisor::Executor> App::llmExecutor() const {
    std::lock_guard lock(advisorMu_);
    return llmExecutor_;
}

// The getter opens no copy of the keys: it asks the database at each call, so a key saved later is
// found without rebuilding the executor. A missing database or a failed read gives an empty
// string. It captures `this`, so the App must outlive whatever holds the getter.
advisor::APIKeyGetter App::apiKeyGetter() {
    return [this](std::string_view provider) -> std::string {
        auto database = db();
        if (!database) return {};
        auto key = database->GetSetting(store::settings::apiKey(provider));
        return key ? *key : std::string();
    };
}

void App::initLLMExecutor() {
    log::line("startup: initializing LLM executor...");
    std::shared_ptr<advisor::Executor> executor;
    {
        // One lock covers both reading ragURL_ and publishing the executor. An address change
        // therefore comes either before, and is built in here, or after, when SetRAGServiceURL
        // finds the executor and updates it.
        std::lock_guard lock(advisorMu_);
        executor = std::make_shared<advisor::Executor>(
            std::make_shared<advisor::RAGClient>(ragURL_, advisor::kRAGRequestTimeout, requestStop_.get_token()),
            std::make_shared<const advisor::APIClient>(advisor::kModelRequestTimeout, config_.modelHosts,
                                                       requestStop_.get_token()));
        executor->setCLITimeout(config_.assistantTimeout);
        executor->setCLICancel(requestStop_.get_token());
        executor->SetAPIKeyGetter(apiKeyGetter());
        llmExecutor_ = executor;
    }
    // Published first, so a sign-in from now on reaches it through setAuthTokenAll.
    {
        // Taken only once advisorMu_ has been released. SetRAGServiceURL takes advisorMu_ while
        // holding tokenMu_, so nesting them the other way round here could deadlock.
        std::lock_guard lock(tokenMu_);
        if (!authToken_.empty()) executor->SetAuthToken(authToken_);
    }

    auto database = db();
    if (!database) return;
    auto stored = database->GetSetting(store::settings::kLLMProvider);
    // A failed read is treated like a setting never made. The provider picked here goes to the
    // executor only and is not saved, so the next start chooses again from what is available then.
    if (!stored || stored->empty()) {
        executor->SetProvider(advisor::GetFirstAvailableProviderWithKeys(apiKeyGetter()));
        log::line("startup: using default LLM provider");
    } else {
        // The stored name is applied without checking that its key or program is still there.
        executor->SetProvider(*stored);
        log::info("startup: loaded LLM provider: {}", *stored);
    }
}

std::vector<advisor::ProviderInfo> App::GetAvailableProviders() {
    return advisor::GetAvailableProvidersWithKeys(apiKeyGetter());
}

Result<std::string> App::GetAPIKey(const std::string& provider) {
    auto database = db();
    if (!database) return fail(store::kNotInitialized);
    return database->GetSetting(store::settings::apiKey(provider));
}

Status App::SetAPIKey(const std::string& provider, const std::string& key) {
    auto database = db();
    if (!database) return fail(store::kNotInitialized);
    if (auto stored = database->SetSetting(store::settings::apiKey(provider), key); !stored) return stored;
    log::info("[Settings] API key {} for provider {}", key.empty() ? "cleared" : "set", provider);
    return {};
}

bool App::HasAnyLLMAvailable() {
    for (const auto& row : GetAvailableProviders()) {
        if (row.Name == advisor::kRAG) continue;
        if (row.IsAPI ? row.HasAPIKey : row.Installed) return true;
    }
    return false;
}

std::string App::GetLLMProvider() {
    auto executor = llmExecutor();
    return executor ? executor->GetProvider() : std::string(advisor::kRAG);
}

std::string App::GetCurrentProvider() { return GetLLMProvider(); }

Status App::SetLLMProvider(const std::string& provider) {
    auto executor = llmExecutor();
    if (!executor) return fail("LLM executor not initialized");
    // The running executor changes first; saving only decides what the next start loads, so a
    // failed write is logged and the call still returns success.
    executor->SetProvider(provider);
    if (auto database = db()) {
        if (auto saved = database->SetSetting(store::settings::kLLMProvider, provider); !saved)
            log::info("Warning: Failed to save LLM provider setting: {}", saved.error().message());
    }
    return {};
}

bool App::CheckLLMProviderHealth(const std::string& provider) {
    auto executor = llmExecutor();
    return executor && executor->CheckProviderHealth(provider);
}

std::string App::GetRAGServiceURL() { return ragURL(); }

void App::SetRAGServiceURL(const std::string& url) {
    // One replacement at a time; questions in progress keep their clients.
    // The token lock is held throughout: a sign-in lands before (and moves
    // over) or after (and reaches the new clients), never in between.
    std::lock_guard token(tokenMu_);
    // Copied under the same lock that sets ragURL_. A null pointer here means initLLMExecutor has
    // not published yet and will build from the new address itself, so returning early loses
    // nothing.
    std::shared_ptr<advisor::Executor> executor;
    {
        std::lock_guard lock(advisorMu_);
        ragURL_ = url;
        executor = llmExecutor_;
    }
    installAPIClient(url);
    if (!executor) return;
    executor->SetRAGURL(url, advisor::kRAGRequestTimeout, requestStop_.get_token());
    if (!authToken_.empty()) executor->SetAuthToken(authToken_);
}

bool App::CheckRAGHealth() {
    auto client = apiClient();
    // False covers both no client and a failed check; callers cannot tell them apart.
    return client && client->HealthCheck().has_value();
}

advisor::RefreshProviderResult App::RefreshProviders() {
    advisor::RefreshProviderResult result;
    result.Providers = GetAvailableProviders();
    auto executor = llmExecutor();
    result.CurrentProvider = executor ? executor->GetProvider() : std::string(advisor::kRAG);
    // A provider other than kRAG is left alone, so refreshing the list does not override it.
    if (result.CurrentProvider != advisor::kRAG) return result;

    auto best = advisor::GetFirstAvailableProviderWithKeys(apiKeyGetter());
    if (best.empty() || best == advisor::kRAG) return result;
    log::info("[RefreshProviders] Auto-switching from rag to {}", best);
    // CurrentProvider, Switched and SwitchedTo change together and only after the switch
    // succeeded.
    if (auto switched = SetLLMProvider(best); !switched) return result;
    result.CurrentProvider = best;
    result.Switched = true;
    result.SwitchedTo = best;
    return result;
}

advisor::InstallResult App::InstallGeminiCLI() { return advisor::InstallGeminiCLI(); }

Status App::AuthGeminiCLI() { return advisor::AuthGeminiCLI(); }

}  // namespace velmora
