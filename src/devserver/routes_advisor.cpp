/*
 * Registers the routes for chat, its stored sessions and messages, and the choice of provider.
 * Requests become positional argument arrays: the shared query and body readers handle flat
 * fields, while chatArguments builds the nested array of a chat question. Setting the provider or
 * the RAG address answers ok even when the operation fails; saving a message or changing a session
 * reports the error.
 */
#include "devserver/routes.hpp"

namespace velmora::devserver {
namespace {

// The chat view's question without a session; an empty type asks the AH advisor.
nlohmann::json chatArguments(const Call& call) {
    nlohmann::json history = nlohmann::json::array();
    auto it = call.body.find("history");
    if (it != call.body.end() && it->is_array()) {
        for (const auto& turn : *it) {
            // An entry that is not an object is skipped, and the rest of the history still goes
            // through.
            if (!turn.is_object()) continue;
            auto text = [&](const char* key) {
                auto value = turn.find(key);
                return value != turn.end() && value->is_string() ? value->get<std::string>() : std::string();
            };
            // Only these two members are passed on; a missing one, or one that is not text,
            // becomes "".
            history.push_back({{"role", text("role")}, {"content", text("content")}});
        }
    }
    std::string type = call.bodyText("advisorType");
    if (type.empty()) type = "ah";
    // {"message":"hi","history":[5,{"role":"user","content":"a"}]} becomes
    // ["hi",[{"role":"user","content":"a"}],"ah",""].
    return nlohmann::json::array({call.bodyText("message"), std::move(history), type, ""});
}

Answer createSession(const Backend& backend, const Call& call) {
    // Without this check a malformed body would read as empty and ask for a session with an empty
    // title. A proper object that lacks the title is still let through with "".
    if (call.bodyMalformed) return Answer::error(400, "invalid request body");
    static const Handler create = boundField("CreateChatSession", "id", bodyTexts({"title"}));
    return create(backend, call);
}

}  // namespace

void addAdvisorRoutes(RouteTable& routes) {
    // The key lists fix the argument order, so reordering one changes which value the operation
    // gets where. Deleting a session reads sessionId from the query, while renaming reads it from
    // the body.
    routes.add("/api/chat", Methods::Any, bound("SendChatMessage", chatArguments))
        .add("/api/providers", Methods::Any, bound("GetAvailableProviders"))
        .add("/api/llm-provider", Methods::Post, boundOkIgnoringFailure("SetLLMProvider", bodyTexts({"provider"})))
        .add("/api/llm-provider", Methods::NotPost, boundField("GetLLMProvider", "provider"))
        .add("/api/rag-health", Methods::Any, boundField("CheckRAGHealth", "healthy"))
        .add("/api/rag-url", Methods::Post, boundOkIgnoringFailure("SetRAGServiceURL", bodyTexts({"url"})))
        .add("/api/rag-url", Methods::NotPost, boundField("GetRAGServiceURL", "url"))
        .add("/api/current-provider", Methods::Any, boundField("GetCurrentProvider", "provider"))
        .add("/api/chat-sessions", Methods::Post, serving({"CreateChatSession"}, createSession))
        .add("/api/chat-sessions", Methods::NotPost, bound("GetChatSessions"))
        .add("/api/chat-messages", Methods::Post,
             boundOk("SaveChatMessage", bodyTexts({"sessionId", "role", "content", "provider"})))
        .add("/api/chat-messages", Methods::NotPost, bound("GetChatMessages", queryTexts({"sessionId"})))
        .add("/api/chat-session-delete", Methods::Any, boundOk("DeleteChatSession", queryTexts({"sessionId"})))
        .add("/api/chat-session-title", Methods::Any,
             boundOk("UpdateChatSessionTitle", bodyTexts({"sessionId", "title"})));
}

}  // namespace velmora::devserver
