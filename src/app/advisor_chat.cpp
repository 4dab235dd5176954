// The advisor chat: one question end to end, the question log, and the stored
// chat sessions.

#include <chrono>

#include <fmt/format.h>

#include "advisor/context_builders.hpp"
#include "advisor/executor.hpp"
#include "app/account_operations.hpp"
#include "app/advisor_operations.hpp"
#include "app/app_core.hpp"
#include "app/market_operations.hpp"
#include "cloud/client.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "items/item_db.hpp"
#include "phases/manager.hpp"
#include "store/database.hpp"

namespace velmora {

namespace {

std::string normalisedAdvisorType(const std::string& type) {
    if (type == "ah" || type == "gear" || type == "raid") return type;
    return "general";
}

int64_t unixNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string newChatSessionID() {
    const int64_t first = unixNanoseconds();
    const int64_t second = unixNanoseconds() % 10000;
    return fmt::format("{}-{}", first, second);
}

advisor::ContextSources AdvisorOperations::contextSources() {
    advisor::ContextSources sources;
    sources.phaseContext = [this] {
        auto manager = core_.phaseManager();
        return manager ? manager->GetPhaseContext() : std::string();
    };
    sources.crowdPrices = [this](const std::string& realm, const std::string& faction) -> advisor::CrowdAnswer {
        if (!core_.cloudClient()) return nullptr;
        return market_.crowdPricesForAdvisor(realm, faction);
    };
    sources.items = &items::builtIn();
    return sources;
}

Result<advisor::ChatResponse> AdvisorOperations::SendChatMessage(
    const std::string& question, const std::vector<advisor::ChatMessage>& history,
    const std::string& advisorType, const std::string& conversationID) {
    const auto started = std::chrono::steady_clock::now();
    auto executor = core_.executor();
    auto client = core_.cloudClient();
    if (!executor && !client) return fail("the advisor is not ready yet: start-up has not finished");

    std::optional<model::AccountData> account;
    if (auto loaded = account_.GetAccountData()) {
        account = std::move(*loaded);
    } else {
        log::info("Warning: Could not get account data for chat context: {}", loaded.error().message());
    }

    const std::string type = normalisedAdvisorType(advisorType);
    std::optional<advisor::AccountContext> context;
    std::optional<model::AccountData> mainView;
    if (account) {
        mainView = account_.filterToMainCharacter(*account);
        advisor::ContextSources sources = contextSources();
        // The context focuses on the same view: the main character is looked up once.
        sources.focusOnMain = [&mainView](const model::AccountData&) { return *mainView; };
        context = advisor::buildLLMContext(*account, type, sources);
        context->AdvisorType = type;
    }

    if (executor) {
        log::info("[SendChat] provider={}, hasAuthToken={}, ragURL={}, question={}", executor->GetProvider(),
                  client && !client->GetAuthToken().empty(), core_.ragURL(),
                  text::quote(std::string_view(question).substr(0, 80)));
        auto result = executor->Execute(question, context ? &*context : nullptr, history,
                                        mainView ? &*mainView : nullptr);
        if (result) {
            logQuery(question, result->Response, result->Provider, conversationID, account, started);
            advisor::ChatResponse response;
            response.Response = std::move(result->Response);
            response.Provider = advisor::providerDisplayName(result->Provider);
            response.Fallback = result->Fallback;
            response.RateLimited = result->RateLimited;
            return response;
        }
        log::info("[SendChat] LLM executor failed: {}, falling back to RAG API", result.error().message());
    }

    log::info("[SendChat] Trying direct RAG API fallback to {}", core_.ragURL());
    if (!client) return failWrapped("failed to get response from advisor", Error("API client not initialized"));
    auto answer = client->Chat(account ? &*account : nullptr, question, history);
    if (!answer) {
        log::info("[SendChat] Direct RAG API also failed: {}", answer.error().message());
        return failWrapped("failed to get response from advisor", answer.error());
    }
    advisor::ChatResponse response;
    response.Response = std::move(answer->Response);
    response.Sources = std::move(answer->Sources);
    response.SuggestedActions = std::move(answer->SuggestedActions);
    response.Provider = "Velmora AI";
    response.Fallback = true;
    return response;
}

void AdvisorOperations::logQuery(const std::string& question, const std::string& answer,
                                 const std::string& provider, const std::string& conversationID,
                                 const std::optional<model::AccountData>& account,
                                 std::chrono::steady_clock::time_point started) {
    auto client = core_.cloudClient();
    if (!client) return;
    cloud::QueryLogRequest request;
    request.Question = question;
    request.Response = answer;
    request.Provider = provider;
    request.ConversationId = conversationID;
    if (account) {
        request.TotalGold = account->TotalGold;
        for (const auto& [key, character] : account->Characters) {
            request.Realm = character->Realm;
            request.Faction = character->Faction;
            break;
        }
    }
    core_.startCloudTask([client, request = std::move(request), started]() mutable {
        if (client->GetAuthToken().empty()) return;
        request.ResponseTimeMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        if (auto sent = client->LogQuery(request); !sent)
            log::info("Failed to log query: {}", sent.error().message());
    });
}

Result<advisor::ChatResponse> AdvisorOperations::SendChatTurn(const std::string& sessionID,
                                                              const std::string& question,
                                                              const std::vector<advisor::ChatMessage>& history,
                                                              const std::string& advisorType) {
    if (sessionID.empty()) return fail("no chat session given");
    if (auto saved = SaveChatMessage(sessionID, "user", question, ""); !saved)
        return failWrapped("cannot save the question", saved.error());
    auto answer = SendChatMessage(question, history, advisorType, sessionID);
    if (!answer) return answer;
    if (auto saved = SaveChatMessage(sessionID, "assistant", answer->Response, answer->Provider); !saved)
        log::info("Warning: the answer could not be saved in chat session {}: {}", sessionID,
                  saved.error().message());
    return answer;
}

Result<std::string> AdvisorOperations::CreateChatSession(const std::string& title) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    std::string id = newChatSessionID();
    if (auto created = database->CreateChatSession(id, title.empty() ? "New Chat" : title); !created)
        return failWrapped("failed to create chat session", created.error());
    return id;
}

Status AdvisorOperations::UpdateChatSessionTitle(const std::string& sessionID, const std::string& title) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    return database->UpdateChatSessionTitle(sessionID, title);
}

Status AdvisorOperations::SaveChatMessage(const std::string& sessionID, const std::string& role,
                                          const std::string& content, const std::string& provider) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    return database->AddChatMessage(sessionID, role, content, provider);
}

Result<std::vector<store::ChatSession>> AdvisorOperations::GetChatSessions() {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    return database->GetChatSessions();
}

Result<std::vector<store::ChatMessageRecord>> AdvisorOperations::GetChatMessages(
    const std::string& sessionID) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    return database->GetChatMessages(sessionID);
}

Status AdvisorOperations::DeleteChatSession(const std::string& sessionID) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    return database->DeleteChatSession(sessionID);
}

}  // namespace velmora
