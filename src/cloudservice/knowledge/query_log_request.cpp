/*
 * Turns a JSON body into a QueryLogRequest one field at a time. The first field that fails ends
 * the reading with its error, so the caller gets either a complete record or a refusal, not a
 * half-filled one.
 */
#include "cloudservice/knowledge/query_log_request.hpp"

#include <limits>

namespace velmora::cloudservice {

Checked<cloud::QueryLogRequest> readQueryLog(const nlohmann::json& body, const InputLimits& limits) {
    // Checked first because the readers below look fields up by name, which only an object offers.
    if (!body.is_object()) return refuse(400, "invalid request: expected an object");
    cloud::QueryLogRequest out;
    auto question = textField(body, "question", true, limits.maxLogText, true);
    if (!question) return std::unexpected(question.error());
    out.Question = std::move(*question);
    auto response = textField(body, "response", false, limits.maxLogText, true);
    if (!response) return std::unexpected(response.error());
    out.Response = std::move(*response);
    // Three short names share one limit; each pointer leads to the member of `out` that receives
    // the value.
    for (auto [key, target] : {std::pair{"provider", &out.Provider}, std::pair{"realm", &out.Realm},
                               std::pair{"faction", &out.Faction}}) {
        auto value = textField(body, key, false, kMaxNameBytes);
        if (!value) return std::unexpected(value.error());
        *target = std::move(*value);
    }
    auto conversation = textField(body, "conversationId", false, 128);
    if (!conversation) return std::unexpected(conversation.error());
    out.ConversationId = std::move(*conversation);
    auto gold = integerField(body, "totalGold", false, 0, kMaxMoney);
    if (!gold) return std::unexpected(gold.error());
    out.TotalGold = *gold;
    // The upper bound is simply the largest int64_t, unlike the gold above, which ends at
    // kMaxMoney.
    auto time = integerField(body, "responseTimeMs", false, 0, std::numeric_limits<int64_t>::max());
    if (!time) return std::unexpected(time.error());
    out.ResponseTimeMs = *time;
    return out;
}

}  // namespace velmora::cloudservice
