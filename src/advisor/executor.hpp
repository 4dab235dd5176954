#pragma once
// Answers one advisor question through the selected provider and, when it
// fails, through the others in a fixed order. Safe to share: each question
// works with the provider and clients it started with.

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "advisor/account_context.hpp"
#include "advisor/api_client.hpp"
#include "advisor/cli_assistants.hpp"
#include "advisor/provider.hpp"
#include "advisor/rag_client.hpp"
#include "advisor/registry.hpp"
#include "core/result.hpp"

namespace velmora::model {
struct AccountData;
}

namespace velmora::advisor {

struct ExecuteResult {
    std::string Response;
    std::string Provider;      // the one that answered
    bool Fallback = false;     // not the selected one
    bool RateLimited = false;  // the selected one was rate limited
};

class Executor {
public:
    Executor(std::shared_ptr<RAGClient> rag, std::shared_ptr<const APIClient> api);

    // `context` may be null and is completed with retrieved knowledge;
    // `account` (the main-character view, may be null) only goes to the
    // knowledge service.
    Result<ExecuteResult> Execute(std::string_view question, AccountContext* context,
                                  const std::vector<ChatMessage>& history, const model::AccountData* account);

    bool CheckProviderHealth(std::string_view provider) const;

    void SetProvider(Provider provider);
    Provider GetProvider() const;
    void SetAPIKeyGetter(APIKeyGetter getter);
    // Hands the sign-in token to the knowledge-service client.
    void SetAuthToken(std::string token);
    // A new knowledge-service client for `url` (its token starts empty).
    void SetRAGURL(std::string url, std::chrono::milliseconds timeout = kRAGRequestTimeout,
                   std::stop_token cancel = {});
    std::shared_ptr<RAGClient> ragClient() const;
    // How long an assistant may take per question (90 seconds by default).
    void setCLITimeout(std::chrono::milliseconds timeout);
    // A stop request on `cancel` ends a running assistant at once (the
    // knowledge and model clients carry their own).
    void setCLICancel(std::stop_token cancel);

private:
    // What one question uses from start to end.
    struct Snapshot {
        Provider provider;
        std::shared_ptr<RAGClient> rag;
        std::shared_ptr<const APIClient> api;
        APIKeyGetter keys;
        std::chrono::milliseconds cliTimeout;
        std::stop_token cliCancel;
    };
    Snapshot snapshot() const;
    ProviderResult<std::string> run(const Snapshot& s, std::string_view provider, const std::string& prompt,
                                    std::string_view question, const AccountContext* context,
                                    const model::AccountData* account, const std::vector<ChatMessage>& history) const;
    static void retrieveKnowledge(const Snapshot& s, std::string_view question, AccountContext* context,
                                  const model::AccountData* account);

    mutable std::mutex mu_;
    Provider selected_;
    std::shared_ptr<RAGClient> rag_;
    std::shared_ptr<const APIClient> api_;
    APIKeyGetter keys_;
    std::chrono::milliseconds cliTimeout_ = kCLITimeout;
    std::stop_token cliCancel_;
};

}  // namespace velmora::advisor
