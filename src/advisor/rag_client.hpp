#pragma once
// The vendor's knowledge service: retrieved game knowledge for a prompt, its
// own answer to a question (the "rag" provider), and its health. Safe to share
// between questions; the sign-in token is guarded here.

#include <chrono>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "advisor/account_context.hpp"
#include "core/result.hpp"

namespace velmora::model {
struct AccountData;
}

namespace velmora::advisor {

inline constexpr std::chrono::milliseconds kRAGRequestTimeout{60'000};

class RAGClient {
public:
    // `baseURL` is scheme and host without a trailing slash.
    // A stop request on `cancel` ends every request in flight at once (shutdown).
    explicit RAGClient(std::string baseURL, std::chrono::milliseconds timeout = kRAGRequestTimeout,
                       std::stop_token cancel = {});

    const std::string& baseURL() const { return baseURL_; }
    void SetAuthToken(std::string token);

    // Knowledge for the prompt. Only an encoding failure is an error: an
    // unreachable service or an unexpected answer gives empty text.
    Result<std::string> RetrieveKnowledge(std::string_view question, const model::AccountData* account,
                                          std::string_view advisorType) const;
    // The service's own answer; `account` may be null.
    Result<std::string> ExecuteWithAccountData(std::string_view question, const std::vector<ChatMessage>& history,
                                               const model::AccountData* account,
                                               std::string_view advisorType) const;
    bool IsHealthy() const;

private:
    std::string token() const;

    std::string baseURL_;
    std::chrono::milliseconds timeout_;
    std::stop_token cancel_;
    mutable std::shared_mutex tokenMu_;
    std::string token_;
};

}  // namespace velmora::advisor
