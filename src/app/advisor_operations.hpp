#pragma once
// The advisor's operations: providers, keys and the knowledge service
// (advisor_settings.cpp), and the chat with its stored sessions
// (advisor_chat.cpp).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "advisor/account_context.hpp"
#include "advisor/chat_response.hpp"
#include "advisor/registry.hpp"
#include "core/result.hpp"
#include "model/account.hpp"

namespace velmora {

class AppCore;
class AccountOperations;
class MarketOperations;
namespace advisor {
struct ContextSources;
}
namespace store {
struct ChatSession;
struct ChatMessageRecord;
}  // namespace store

class AdvisorOperations {
public:
    AdvisorOperations(AppCore& core, AccountOperations& account, MarketOperations& market);

    std::vector<advisor::ProviderInfo> GetAvailableProviders();
    Result<std::string> GetAPIKey(const std::string& provider);
    Status SetAPIKey(const std::string& provider, const std::string& key);
    bool HasAnyLLMAvailable();
    std::string GetLLMProvider();
    Status SetLLMProvider(const std::string& provider);
    std::string GetCurrentProvider();
    bool CheckLLMProviderHealth(const std::string& provider);
    std::string GetRAGServiceURL();
    // Not validated and not saved: a restart returns to the start-up address.
    // Accepts https:// addresses and plain http:// ones on this computer; a
    // new address signs out of the old one.
    Status SetRAGServiceURL(const std::string& url);
    bool CheckRAGHealth();
    advisor::RefreshProviderResult RefreshProviders();
    advisor::InstallResult InstallGeminiCLI();
    Status AuthGeminiCLI();

    Result<advisor::ChatResponse> SendChatMessage(const std::string& question,
                                                  const std::vector<advisor::ChatMessage>& history,
                                                  const std::string& advisorType, const std::string& conversationID);
    // One turn of a stored conversation: the question is saved in `sessionID`
    // before it is asked (so a failed answer keeps it), then the answer.
    Result<advisor::ChatResponse> SendChatTurn(const std::string& sessionID, const std::string& question,
                                               const std::vector<advisor::ChatMessage>& history,
                                               const std::string& advisorType);
    Result<std::string> CreateChatSession(const std::string& title);
    Status UpdateChatSessionTitle(const std::string& sessionID, const std::string& title);
    Status SaveChatMessage(const std::string& sessionID, const std::string& role, const std::string& content,
                           const std::string& provider);
    Result<std::vector<store::ChatSession>> GetChatSessions();
    Result<std::vector<store::ChatMessageRecord>> GetChatMessages(const std::string& sessionID);
    Status DeleteChatSession(const std::string& sessionID);

private:
    AppCore& core_;
    AccountOperations& account_;
    MarketOperations& market_;

    advisor::ContextSources contextSources();
    // Sends the answered question to the cloud in the background (signed in only).
    void logQuery(const std::string& question, const std::string& answer, const std::string& provider,
                  const std::string& conversationID, const std::optional<model::AccountData>& account,
                  std::chrono::steady_clock::time_point started);
};

// A new chat session identifier: Unix nanoseconds, a hyphen, 0 to 9999.
std::string newChatSessionID();

}  // namespace velmora
