#pragma once
// The account condensed into short text blocks for one advisor question.
// An empty text means the block is absent.

#include <cstdint>
#include <string>

namespace velmora::advisor {

struct AccountContext {
    std::string AdvisorType;  // "general", "ah", "gear" or "raid"
    int64_t TotalGold = 0;    // copper
    std::string CharacterList;
    std::string Cooldowns;
    std::string TopItems;
    bool AHPricesAvail = false;
    std::string AHInsights;
    std::string CrowdPrices;
    std::string PhaseContext;
    std::string Equipment;
    std::string RetrievedKnowledge;  // filled by the executor
};

// One conversation turn as the chat view sends it.
struct ChatMessage {
    std::string Role;     // "user" or "assistant"
    std::string Content;
};

}  // namespace velmora::advisor
