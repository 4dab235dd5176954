#pragma once
// The knowledge and chat side of the service: the index, the model that
// writes chat answers when one is configured, the request limits, and the
// texts built from retrieved passages.

#include <memory>
#include <string>
#include <vector>

#include "advisor/api_client.hpp"
#include "cloudservice/http/rate_limiter.hpp"
#include "cloudservice/knowledge/knowledge_index.hpp"
#include "cloudservice/knowledge/knowledge_settings.hpp"

namespace velmora::cloudservice {

class KnowledgeBase {
public:
    // Builds the index (shared with other services of this process that use
    // the same folder, as the tests start many); a failure is kept and
    // reported by index() and the health answer.
    explicit KnowledgeBase(const KnowledgeSettings& settings);

    const Result<std::shared_ptr<const KnowledgeIndex>>& index() const { return index_; }
    const KnowledgeSettings& settings() const { return settings_; }
    bool hasModel() const { return !settings_.modelProvider.empty(); }
    // The model's answer to the prompt; the API client's error otherwise.
    advisor::ProviderResult<std::string> askModel(std::string_view prompt) const;

    RateLimiter& chats() { return chats_; }
    RateLimiter& retrievals() { return retrievals_; }

private:
    KnowledgeSettings settings_;
    Result<std::shared_ptr<const KnowledgeIndex>> index_;
    advisor::APIClient api_;
    RateLimiter chats_;
    RateLimiter retrievals_;
};

// The passages as one block for a prompt; empty without passages.
std::string formattedContext(const std::vector<Hit>& hits);

// An answer made of the passages alone: `firstLine`, then each passage
// shortened and numbered, then the numbered sources.
std::string retrievalAnswer(const std::vector<Hit>& hits, std::string_view firstLine);

// The first `maxBytes` of a passage, cut at a line or sentence end, with "…"
// when cut.
std::string shortened(std::string_view text, size_t maxBytes);

inline constexpr std::string_view kNoModelLine =
    "No AI model is configured on this Velmora Cloud server, so this answer quotes its game knowledge base.";
inline constexpr std::string_view kModelFailedLine =
    "The AI model of this Velmora Cloud server could not answer just now, so this answer quotes its game "
    "knowledge base.";

}  // namespace velmora::cloudservice
