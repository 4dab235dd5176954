#pragma once
// The crowd prices of one market as the program reads them, aggregated per
// item from every contributor's newest report.

#include <cstdint>
#include <string>

#include "cloudservice/crowd/aggregation.hpp"
#include "cloudservice/crowd/market_store.hpp"

namespace velmora::cloudservice {

// Written directly rather than through a JSON document: a market of tens of
// thousands of items is answered without a DOM of them. `snapshot`'s reports
// are reordered.
std::string crowdAnswer(const std::string& realm, const std::string& faction, MarketSnapshot& snapshot,
                        const AggregationRules& rules, int64_t now, int64_t windowDays);

}  // namespace velmora::cloudservice
