#include "advisor/rag_client.hpp"

#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "model/account_json_value.hpp"
#include "net/http_client.hpp"

namespace velmora::advisor {

using nlohmann::json;

namespace {

// Knowledge texts and answers are prose; anything larger is refused.
constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

std::string dumpBody(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

json specJson(const model::SpecInfo& spec) {
    json out = {{"activeSpec", spec.ActiveSpec}};
    if (spec.PrimaryTree) out["primaryTree"] = *spec.PrimaryTree;
    if (spec.PrimaryTreeName && !spec.PrimaryTreeName->empty()) out["primaryTreeName"] = *spec.PrimaryTreeName;
    out["totalPoints"] = spec.TotalPoints;
    if (!spec.Trees.empty()) {
        json trees = json::object();
        for (const auto& [index, tree] : spec.Trees) {
            json entry = {{"name", tree.Name}, {"points", tree.Points}};
            if (!tree.Icon.empty()) entry["icon"] = tree.Icon;
            trees[std::to_string(index)] = std::move(entry);
        }
        out["trees"] = std::move(trees);
    }
    return out;
}

// The character in the service's form: the model's own JSON pieces where the
// form is unchanged, empty parts left out, combat statistics never sent.
json characterJson(const model::Character& character) {
    const json full = model::toJsonValue(character);
    json out = {{"name", full["name"]},   {"realm", full["realm"]},     {"class", full["class"]},
                {"race", full["race"]},   {"level", character.Level}, {"faction", full["faction"]},
                {"money", character.Money}};
    if (!character.Bags.empty()) out["bags"] = full["bags"];
    if (!character.Bank.empty()) out["bank"] = full["bank"];
    if (!character.Professions.empty()) out["professions"] = full["professions"];
    if (!character.Cooldowns.empty()) out["cooldowns"] = full["cooldowns"];
    if (character.Guild) out["guild"] = full["guild"];
    if (!character.Equipment.empty()) out["equipment"] = full["equipment"];
    if (character.Spec) out["spec"] = specJson(*character.Spec);
    if (character.LastUpdate != 0) out["lastUpdate"] = character.LastUpdate;
    return out;
}

json userContextJson(const model::AccountData& account) {
    json characters = json::object();
    for (const auto& [key, character] : account.Characters) {
        if (character) characters[key] = characterJson(*character);
    }
    json out = {{"characters", std::move(characters)}, {"totalGold", account.TotalGold}};
    if (account.LastSync != 0) out["lastSync"] = account.LastSync;
    if (account.AHPrices) out["ahPrices"] = model::toJsonValue(*account.AHPrices);
    return out;
}

}  // namespace

RAGClient::RAGClient(std::string baseURL, std::chrono::milliseconds timeout, std::stop_token cancel)
    : baseURL_(std::move(baseURL)), timeout_(timeout), cancel_(std::move(cancel)) {}

void RAGClient::SetAuthToken(std::string token) {
    std::unique_lock lock(tokenMu_);
    token_ = std::move(token);
}

std::string RAGClient::token() const {
    std::shared_lock lock(tokenMu_);
    return token_;
}

namespace {

net::Request postRequest(const std::string& url, std::string body, const std::string& token,
                         std::chrono::milliseconds timeout, std::stop_token cancel) {
    net::Request request;
    request.cancel = std::move(cancel);
    request.method = "POST";
    request.url = url;
    request.timeout = timeout;
    request.maxResponseBytes = kMaxAnswerBytes;
    request.body = std::move(body);
    request.headers.push_back({"Content-Type", "application/json"});
    if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
    return request;
}

}  // namespace

Result<std::string> RAGClient::RetrieveKnowledge(std::string_view question, const model::AccountData* account,
                                                 std::string_view advisorType) const {
    json body = {{"question", question}};
    if (account) body["userContext"] = userContextJson(*account);
    if (!advisorType.empty()) body["advisorType"] = advisorType;

    auto response = net::perform(postRequest(baseURL_ + "/api/retrieve", dumpBody(body), token(), timeout_, cancel_));
    if (!response || response->status != 200) return std::string();
    try {
        const json answer = json::parse(response->body);
        auto it = answer.find("formatted_context");
        if (it == answer.end() || !it->is_string()) return std::string();
        return it->get<std::string>();
    } catch (const json::exception&) {
        return std::string();
    }
}

Result<std::string> RAGClient::ExecuteWithAccountData(std::string_view question,
                                                      const std::vector<ChatMessage>& history,
                                                      const model::AccountData* account,
                                                      std::string_view advisorType) const {
    json body = {{"question", question}};
    if (!history.empty()) {
        json turns = json::array();
        for (const auto& message : history) turns.push_back({{"role", message.Role}, {"content", message.Content}});
        body["conversationHistory"] = std::move(turns);
    }
    body["userContext"] = account ? userContextJson(*account) : json(nullptr);
    if (!advisorType.empty()) body["advisorType"] = advisorType;

    auto response = net::perform(postRequest(baseURL_ + "/api/chat", dumpBody(body), token(), timeout_, cancel_));
    if (!response) return failWrapped("failed to call RAG service", response.error());
    if (response->status != 200) {
        return fail(fmt::format("RAG service returned status {}: {}", response->status, response->body));
    }
    try {
        const json answer = json::parse(response->body);
        if (!answer.is_object()) return fail("failed to decode response: answer is not an object");
        auto it = answer.find("response");
        if (it == answer.end() || it->is_null()) return std::string();
        return it->get<std::string>();
    } catch (const json::exception& e) {
        return failWrapped("failed to decode response", Error(e.what()));
    }
}

bool RAGClient::IsHealthy() const {
    net::Request request;
    request.url = baseURL_ + "/health";
    request.timeout = timeout_;
    request.cancel = cancel_;
    request.maxResponseBytes = 1024 * 1024;
    auto response = net::perform(request);
    return response && response->status == 200;
}

}  // namespace velmora::advisor
