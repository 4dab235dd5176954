/*
 * Answers the knowledge requests: passages alone, a full chat answer, or a question to be logged.
 * Retrieval and chat take the same path: check that the index is there, check the body, count the
 * request against the caller's limit, read the asker, then search. Chat goes on to put the
 * passages into a model prompt, and falls back to an answer made of the passages when there is no
 * model or it fails. Both chat and the separate log request write to the same question log, which
 * removeExpired empties of old entries.
 */
#include "cloudservice/knowledge/knowledge_answers.hpp"

#include <fmt/format.h>

#include "advisor/prompt.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/knowledge/knowledge_asker.hpp"
#include "cloudservice/knowledge/query_log_request.hpp"
#include "core/log.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr size_t kRetrievedPassages = 5;
// Used twice: historyOf reads no more than this many of the latest messages, and BuildPrompt is
// given the same number.
constexpr size_t kHistoryMessages = 20;

// Chat answers serve both of the program's chat requests: the cloud client's,
// whose "userContext" is the whole account model, and the knowledge client's
// ("rag" provider), which may name an "advisorType".
enum class ChatForm { CloudClient, KnowledgeClient };

// The two forms share "question", "userContext" and "conversationHistory".
// Only the knowledge client names an advisor type and leaves out an empty
// history; only the cloud client sends the account model, which always holds
// "addonVersion".
ChatForm chatForm(const json& body) {
    // The order of the tests matters: an advisor type settles the form even when the context looks
    // like a full account model. A body with only a "question" ends as KnowledgeClient, one with a
    // history but no "addonVersion" as CloudClient. The form decides the spelling of the actions
    // key in the reply and whether the answer is logged.
    if (body.contains("advisorType")) return ChatForm::KnowledgeClient;
    auto context = body.find("userContext");
    if (context != body.end() && context->is_object() && context->contains("addonVersion"))
        return ChatForm::CloudClient;
    if (!body.contains("conversationHistory")) return ChatForm::KnowledgeClient;
    return ChatForm::CloudClient;
}

// Chat requires a question; retrieval does not, so there a missing or null one becomes the empty
// text and the search still runs. A value of another type is refused in both cases.
Checked<std::string> questionOf(const json& body, size_t maxBytes, bool required) {
    auto it = body.find("question");
    if (it == body.end() || it->is_null()) {
        if (required) return refuse(400, "invalid request: \"question\": missing");
        return std::string();
    }
    if (!it->is_string()) return refuse(400, "invalid request: \"question\": expected a string");
    std::string question = it->get<std::string>();
    // The limit counts bytes, not characters, and exactly maxBytes is still accepted.
    if (question.size() > maxBytes)
        return refuse(413, fmt::format("question too long: at most {} bytes", maxBytes));
    if (required && question.find_first_not_of(" \t\r\n") == std::string::npos)
        return refuse(400, "invalid request: \"question\": empty");
    return question;
}

// A missing or mistyped value becomes the empty text, which normalAdvisorType then turns into
// "general".
std::string advisorTypeOf(const json& body) {
    auto it = body.find("advisorType");
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads the history leniently: entries that are no objects or have no text content are skipped,
// where a bad question would refuse the request.
std::vector<advisor::ChatMessage> historyOf(const json& body, size_t maxBytes) {
    std::vector<advisor::ChatMessage> out;
    auto it = body.find("conversationHistory");
    if (it == body.end() || !it->is_array()) return out;
    // Keeps the latest messages: with 25 sent, first is 5 and entries 5 to 24 are read. Skipped
    // entries still count towards the 20, so fewer may come out.
    const size_t first = it->size() > kHistoryMessages ? it->size() - kHistoryMessages : 0;
    for (size_t i = first; i < it->size(); ++i) {
        const json& m = (*it)[i];
        if (!m.is_object()) continue;
        auto role = m.find("role");
        auto content = m.find("content");
        if (content == m.end() || !content->is_string()) continue;
        advisor::ChatMessage message;
        // Any role but "assistant" is passed on as "user", so a request cannot bring a role of its
        // own, such as "system", into the prompt.
        message.Role = role != m.end() && role->is_string() && role->get<std::string>() == "assistant" ? "assistant"
                                                                                                        : "user";
        message.Content = shortened(content->get<std::string>(), maxBytes);
        out.push_back(std::move(message));
    }
    return out;
}

json sourcesOf(const std::vector<Hit>& hits, size_t count) {
    json out = json::array();
    for (size_t i = 0; i < hits.size() && i < count; ++i) out.push_back(hits[i].passage->source);
    return out;
}

}  // namespace

// The configuration, tokens and clock are kept by reference and must outlive this object. Building
// knowledge_ also loads or shares the index; if that fails, construction still succeeds and the
// requests answer 503.
KnowledgeAnswers::KnowledgeAnswers(const Config& config, sql::Pool& pool, Tokens& tokens, const Clock& clock)
    : config_(config), knowledge_(config.knowledge), log_(pool), tokens_(tokens), clock_(clock) {}

// Starts with the address as the key and replaces it only when the token proves an account, so
// each early return leaves a usable key and no account.
KnowledgeAnswers::Caller KnowledgeAnswers::caller(const Request& request) {
    Caller who;
    who.key = "address:" + request.clientAddress;
    if (request.header("authorization").empty()) return who;
    // A token that is no longer valid still gets an answer, limited like a
    // request without one: the program keeps asking with an expired token
    // until it signs in again.
    auto account = tokens_.authenticate(request);
    if (!account) return who;
    // The prefixes keep the two kinds of key apart, so an account id can never share a count with
    // an address.
    who.key = fmt::format("account:{}", account->id);
    who.account = std::move(*account);
    return who;
}

Reply KnowledgeAnswers::retrieve(const Request& request) {
    if (!knowledge_.index()) return Reply::error(503, "knowledge index unavailable");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    if (!body->is_object()) return Reply::error(400, "invalid request: expected an object");
    auto question = questionOf(*body, knowledge_.settings().maxQuestion, false);
    if (!question) return question.error().reply();

    // The limit is taken only after the body has passed its checks, so a malformed request uses up
    // none of the caller's allowance.
    const Caller who = caller(request);
    // A wait above 0 means refused; it goes out as Retry-After.
    if (const int64_t wait = knowledge_.retrievals().take(who.key, clock_.now()); wait > 0) {
        return Reply::error(429, "too many knowledge requests; try again later")
            .header("Retry-After", std::to_string(wait));
    }
    // value() throws on anything but an object, so the object check above must come first. Without
    // a "userContext" it yields null, which readAsker answers with no asker.
    const auto asker = readAsker(body->value("userContext", json()));
    // The asker is optional: the search gets a null pointer when the request names no account.
    auto hits = (*knowledge_.index())
                    ->search(*question, normalAdvisorType(advisorTypeOf(*body)), asker ? &*asker : nullptr,
                             kRetrievedPassages);
    if (!hits) {
        log::info("Warning: {}", hits.error().message());
        return Reply::error(500, "knowledge search failed");
    }
    json documents = json::array();
    for (const auto& hit : *hits) {
        documents.push_back(json{{"source", hit.passage->source},
                                 {"title", hit.passage->title},
                                 {"content", hit.passage->content},
                                 {"score", hit.score}});
    }
    // The same hits go out twice: as separate documents with their full content, and as one text
    // ready for a prompt, where long passages are shortened.
    return Reply::json(json{{"documents", std::move(documents)}, {"formatted_context", formattedContext(*hits)}});
}

Reply KnowledgeAnswers::chat(const Request& request) {
    if (!knowledge_.index()) return Reply::error(503, "knowledge index unavailable");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    if (!body->is_object()) return Reply::error(400, "invalid request: expected an object");
    // Also caps each message of the history, but those are shortened where the question is
    // refused.
    const size_t maxBytes = knowledge_.settings().maxQuestion;
    auto question = questionOf(*body, maxBytes, true);
    if (!question) return question.error().reply();
    const ChatForm form = chatForm(*body);

    const Caller who = caller(request);
    // Chats have a limiter of their own, so retrievals do not use up the chat allowance.
    if (const int64_t wait = knowledge_.chats().take(who.key, clock_.now()); wait > 0) {
        return Reply::error(429, "too many chat questions; try again later")
            .header("Retry-After", std::to_string(wait));
    }

    const std::string advisorType = normalAdvisorType(advisorTypeOf(*body));
    const auto asker = readAsker(body->value("userContext", json()));
    auto hits = (*knowledge_.index())->search(*question, advisorType, asker ? &*asker : nullptr, kRetrievedPassages);
    if (!hits) {
        log::info("Warning: {}", hits.error().message());
        return Reply::error(500, "knowledge search failed");
    }

    std::string answer;
    // Stays "knowledge base" unless the model has answered. The text is compared again below for
    // the number of sources and becomes part of the logged provider.
    std::string answeredBy = "knowledge base";
    if (knowledge_.hasModel()) {
        // Without an asker the prompt gets an empty account; the advisor type and the passages are
        // set in both cases.
        advisor::AccountContext context = asker ? promptContext(*asker, advisorType) : advisor::AccountContext{};
        context.AdvisorType = advisorType;
        context.RetrievedKnowledge = formattedContext(*hits);
        const std::string prompt = advisor::BuildPrompt(*question, &context, historyOf(*body, maxBytes),
                                                        static_cast<int>(kHistoryMessages));
        auto modelAnswer = knowledge_.askModel(prompt);
        if (modelAnswer) {
            answer = std::move(*modelAnswer);
            answeredBy = knowledge_.settings().modelProvider;
        } else {
            // A failed model is no error to the caller: the passages found above still make an
            // answer, under a first line of its own.
            log::info("Warning: chat model {} failed, answering from the knowledge base: {}",
                      knowledge_.settings().modelProvider, modelAnswer.error().message());
            answer = retrievalAnswer(*hits, kModelFailedLine);
        }
    } else {
        answer = retrievalAnswer(*hits, kNoModelLine);
    }

    // An answer made of passages quotes at most 3 of them, so only those are listed; this 3 must
    // match kAnswerPassages. A model saw the formatted context, so all hits are listed.
    json reply{{"response", answer}, {"sources", sourcesOf(*hits, answeredBy == "knowledge base" ? 3 : hits->size())}};
    if (form == ChatForm::CloudClient) {
        // The two clients spell this key differently; the list is empty for both.
        reply["suggestedActions"] = json::array();
        // The program logs what the knowledge client answers itself, but not
        // the cloud chat's answers: those are logged here, for signed-in
        // users only.
        if (who.account && !who.account->anonymous) {
            cloud::QueryLogRequest entry;
            // The log has its own, separate limit, so the stored texts may be shorter than those
            // asked and answered.
            entry.Question = shortened(*question, config_.limits.maxLogText);
            entry.Response = shortened(answer, config_.limits.maxLogText);
            entry.Provider = "velmora-cloud:" + answeredBy;
            if (asker) {
                entry.Realm = asker->realm;
                entry.TotalGold = asker->totalGold;
            }
            // The answer is already made, so a failed store is only noted and the caller still
            // gets the reply.
            if (auto stored = log_.add(who.account->id, entry, clock_.now()); !stored)
                log::info("Warning: cannot store a logged question: {}", stored.error().message());
        }
    } else {
        reply["suggested_actions"] = json::array();
    }
    return Reply::json(reply);
}

// Works without an index too: it then reports the reason kept since construction instead of
// failing.
json KnowledgeAnswers::health() const {
    const auto& index = knowledge_.index();
    if (!index) return json{{"status", "unavailable"}, {"error", index.error().message()}};
    return json{{"status", "ok"},
                {"passages", (*index)->passageCount()},
                {"index_bytes", (*index)->indexBytes()},
                {"model", knowledge_.hasModel() ? knowledge_.settings().modelProvider : "none"}};
}

// Unlike chat, a valid token is required here, since an entry is stored under an account id. The
// token is checked before the body is parsed.
Reply KnowledgeAnswers::logQuery(const Request& request) {
    auto account = tokens_.authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    if (account->anonymous) return Reply::error(403, "the question log is kept for signed-in users only");
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto entry = readQueryLog(*body, config_.limits);
    if (!entry) return entry.error().reply();
    // Storing is the whole purpose of this request, so a failure is answered with 503, while chat
    // only notes it.
    if (auto stored = log_.add(account->id, *entry, clock_.now()); !stored) {
        log::info("Warning: cannot store a logged question: {}", stored.error().message());
        return Reply::error(503, "database unavailable");
    }
    return Reply::json(json{{"status", "ok"}});
}

Status KnowledgeAnswers::removeExpired(int64_t now, PruneCounts& removed) {
    // Subtracting the retention from now gives the cut-off time. The count in removed is set only
    // when the removal succeeds.
    auto questions = log_.removeOlder(now - config_.queryLogRetention);
    if (!questions) return std::unexpected(std::move(questions.error()));
    removed.queryLog = *questions;
    return {};
}

}  // namespace velmora::cloudservice
