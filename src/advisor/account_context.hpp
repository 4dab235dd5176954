#pragma once
// The account condensed into short text blocks for one advisor question.
// An empty text means the block is absent.

#include <cstdint>
#include <string>

#include "cloud/wire/records.hpp"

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

// One conversation turn as the chat view sends it; the same record travels
// into the prompt and on to the cloud chat.
using ChatMessage = cloud::ChatMessage;

}  // namespace velmora::advisor
