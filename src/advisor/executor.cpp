/*
 * Answers a question with the selected provider and, if that fails, tries the others in a fixed
 * order until one succeeds. Settings are guarded by mu_; Execute copies them once through
 * snapshot() and then works without the lock, so slow calls don't block the setters and a change
 * applies from the next question on. Most providers receive a finished prompt, built after
 * retrieval has filled the context, while kRAG receives the question, history and account
 * directly. run() makes the call for one provider name and returns failures as values, which
 * Execute logs before moving on.
 */
#include "advisor/executor.hpp"

#include <fmt/format.h>

#include "advisor/prompt.hpp"
#include "core/log.hpp"

namespace velmora::advisor {

// Either client may be null: run() then fails for the providers that need it, and retrieval is
// skipped without a RAG client.
Executor::Executor(std::shared_ptr<RAGClient> rag, std::shared_ptr<const APIClient> api)
    : rag_(std::move(rag)), api_(std::move(api)) {}

// The copied shared pointers keep a client alive even if SetRAGURL replaces it during a question.
// The key getter is copied too, so it is later called without mu_ held.
Executor::Snapshot Executor::snapshot() const {
    std::lock_guard lock(mu_);
    return Snapshot{selected_, rag_, api_, keys_, cliTimeout_, cliCancel_};
}

void Executor::SetProvider(Provider provider) {
    std::lock_guard lock(mu_);
    selected_ = std::move(provider);
}

Provider Executor::GetProvider() const {
    std::lock_guard lock(mu_);
    return selected_;
}

void Executor::SetAPIKeyGetter(APIKeyGetter getter) {
    std::lock_guard lock(mu_);
    keys_ = std::move(getter);
}

// No copy of the token is kept here, and SetRAGURL passes none to the client it creates, so the
// token must be set after the URL. Without a client the token is dropped.
void Executor::SetAuthToken(std::string token) {
    auto rag = ragClient();
    if (rag) rag->SetAuthToken(std::move(token));
}

void Executor::SetRAGURL(std::string url, std::chrono::milliseconds timeout, std::stop_token cancel) {
    // Built before locking, so mu_ is held only for the swap.
    auto client = std::make_shared<RAGClient>(std::move(url), timeout, std::move(cancel));
    std::lock_guard lock(mu_);
    rag_ = std::move(client);
}

std::shared_ptr<RAGClient> Executor::ragClient() const {
    std::lock_guard lock(mu_);
    return rag_;
}

void Executor::setCLITimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mu_);
    cliTimeout_ = timeout;
}

// A running question keeps the token it copied. Copies share their stop state, so a stop request
// on that token still reaches it.
void Executor::setCLICancel(std::stop_token cancel) {
    std::lock_guard lock(mu_);
    cliCancel_ = std::move(cancel);
}

// Retrieval is optional: a failure or an empty result leaves the context as it was. The context's
// AdvisorType is sent along, so it must be set before Execute is called.
void Executor::retrieveKnowledge(const Snapshot& s, std::string_view question, AccountContext* context,
                                 const model::AccountData* account) {
    if (!context || !s.rag) return;
    auto knowledge = s.rag->RetrieveKnowledge(question, account, context->AdvisorType);
    if (!knowledge) {
        log::info("RAG retrieval failed (continuing without): {}", knowledge.error().message());
        return;
    }
    if (knowledge->empty()) return;
    context->RetrievedKnowledge = std::move(*knowledge);
    log::info("RAG: Retrieved knowledge context ({} chars)", context->RetrievedKnowledge.size());
}

Result<ExecuteResult> Executor::Execute(std::string_view question, AccountContext* context,
                                        const std::vector<ChatMessage>& history, const model::AccountData* account) {
    const Snapshot s = snapshot();
    // With nothing selected, the fallbacks aren't tried either.
    if (s.provider.empty()) {
        return fail(
            "no LLM provider configured. Please install Claude Code CLI, Gemini CLI, or configure an API key in "
            "Settings");
    }
    const std::string questionText(question);

    std::string prompt;
    if (s.provider != kRAG) {
        // Must come before BuildPrompt, because it writes the knowledge into the context the
        // prompt is built from.
        retrieveKnowledge(s, question, context, account);
        if (context) {
            log::info(
                "[Prompt debug] CharacterList={}, Cooldowns={}, TopItems={}, AHInsights={}, CrowdPrices={}, "
                "Equipment={}, RAG={}, History={} msgs",
                context->CharacterList.size(), context->Cooldowns.size(), context->TopItems.size(),
                context->AHInsights.size(), context->CrowdPrices.size(), context->Equipment.size(),
                context->RetrievedKnowledge.size(), history.size());
        }
        prompt = BuildPrompt(questionText, context, history, 0);
        if (context) {
            log::info("[Prompt debug] Total prompt length: {} chars (~{} tokens)", prompt.size(), prompt.size() / 4);
        }
    }

    auto first = run(s, s.provider, prompt, question, context, account, history);
    // The last two values tell whether a fallback answered and whether the selected provider was
    // rate limited.
    if (first) return ExecuteResult{std::move(*first), s.provider, false, false};

    const bool rateLimited = first.error().rateLimit.has_value();
    if (rateLimited) {
        log::info("Provider {} rate limited (429), trying fallback...", s.provider);
    } else {
        log::info("Provider {} failed: {}, trying fallback...", s.provider, first.error().message());
    }

    // With kRAG selected no prompt exists yet, so it is built now for the fallbacks.
    if (prompt.empty()) {
        retrieveKnowledge(s, question, context, account);
        prompt = BuildPrompt(questionText, context, history, 0);
    }

    // When one command-line assistant fails, the other is skipped too. With kClaude selected, the
    // order is kGeminiAPI, kGroq, kClaudeAPI, kOpenAI, kRAG; with kGroq selected, both assistants
    // are tried first.
    const bool selectedIsCLI = s.provider == kClaude || s.provider == kGemini;
    Error last = first.error().error;
    for (std::string_view candidate : {kClaude, kGemini, kGeminiAPI, kGroq, kClaudeAPI, kOpenAI, kRAG}) {
        if (candidate == s.provider) continue;
        if (selectedIsCLI && (candidate == kClaude || candidate == kGemini)) continue;
        auto answer = run(s, candidate, prompt, question, context, account, history);
        if (answer) {
            log::info("Fallback to {} succeeded", candidate);
            return ExecuteResult{std::move(*answer), std::string(candidate), true, rateLimited};
        }
        log::info("Fallback {} failed: {}", candidate, answer.error().message());
        // Each failure replaces the one before, so the final error carries only the last
        // candidate's reason; earlier ones are just in the log.
        last = answer.error().error;
    }
    return failWrapped("all providers failed. Last error", std::move(last));
}

// Reads settings only from the snapshot, so all attempts for one question see the same ones.
ProviderResult<std::string> Executor::run(const Snapshot& s, std::string_view provider, const std::string& prompt,
                                          std::string_view question, const AccountContext* context,
                                          const model::AccountData* account,
                                          const std::vector<ChatMessage>& history) const {
    // Without a getter the key is an empty string, passed on to the API client as it is.
    const auto key = [&](std::string_view name) { return s.keys ? s.keys(name) : std::string(); };
    if (provider.empty()) return providerFail("no LLM provider configured");
    if (provider == kRAG) {
        if (!s.rag) return providerFail("knowledge service not initialized");
        auto answer = s.rag->ExecuteWithAccountData(question, history, account,
                                                    context ? std::string_view(context->AdvisorType) : "");
        if (!answer) return std::unexpected(ProviderError(answer.error()));
        return std::move(*answer);
    }
    if (provider == kClaude || provider == kGemini) {
        const bool claude = provider == kClaude;
        if (!(claude ? ClaudeIsInstalled() : GeminiIsInstalled()))
            return providerFail(claude ? "Claude Code CLI not installed" : "Gemini CLI not installed");
        auto answer = claude ? ClaudeExecuteWithTimeout(prompt, s.cliTimeout, s.cliCancel)
                             : GeminiExecuteWithTimeout(prompt, s.cliTimeout, s.cliCancel);
        if (!answer) return std::unexpected(ProviderError(answer.error()));
        return std::move(*answer);
    }
    // Reached only by names that are neither kRAG nor an assistant. The key is looked up last,
    // once the name is known to be served and a client exists.
    if (!APIClient::serves(provider)) return providerFail(fmt::format("unknown provider: {}", provider));
    if (!s.api) return providerFail("model API client not initialized");
    return s.api->execute(provider, key(provider), prompt);
}

// For the assistants, this only tells whether they are installed, not whether a run would succeed.
// Names other than these three give false without a request.
bool Executor::CheckProviderHealth(std::string_view provider) const {
    if (provider == kRAG) {
        auto rag = ragClient();
        return rag && rag->IsHealthy();
    }
    if (provider == kClaude) return ClaudeIsInstalled();
    if (provider == kGemini) return GeminiIsInstalled();
    return false;
}

}  // namespace velmora::advisor
