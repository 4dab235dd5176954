#pragma once
// Condenses the account model into the text blocks of an AccountContext.
// Every builder only reads the model; the one side effect (a background crowd
// price fetch) belongs to the crowd lookup the caller passes in.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "advisor/account_context.hpp"
#include "core/clock.hpp"
#include "model/account.hpp"

namespace velmora::cloud {
struct CrowdPricesResponse;
}
namespace velmora::items {
class ItemDatabase;
}

namespace velmora::advisor {

using CrowdAnswer = std::shared_ptr<const cloud::CrowdPricesResponse>;

// What the builders need from the rest of the application.
struct ContextSources {
    // The phase summary; empty when there is no phase manager.
    std::function<std::string()> phaseContext;
    // The cached crowd answer for exactly this realm and faction, or null
    // (a miss may start a background fetch).
    std::function<CrowdAnswer(const std::string& realm, const std::string& faction)> crowdPrices;
    // The account narrowed to the main character.
    std::function<model::AccountData(const model::AccountData&)> focusOnMain;
    items::ItemDatabase* items = nullptr;
    const Clock* clock = &SystemClock::instance();
};

// `advisorType` is already one of "general", "ah", "gear", "raid". The
// answer's AdvisorType is left empty for the caller to set.
AccountContext buildLLMContext(const model::AccountData& account, std::string_view advisorType,
                               const ContextSources& sources);

// Item names come from `items` by ID (names from elsewhere only for IDs it
// lacks, made plain: see prompt_names.hpp); `items` may be null.
std::string buildAHInsights(const model::AHPrices& scan, const Clock& clock, items::ItemDatabase* items);
std::string buildCrowdPricesInsights(const cloud::CrowdPricesResponse* crowd, const model::AHPrices* scan,
                                     items::ItemDatabase* items);
std::string buildInventorySummary(const model::AccountData& account, items::ItemDatabase* items);
// `account` should already be narrowed to the main character.
std::string buildEquipmentSummary(const model::AccountData& account, items::ItemDatabase* items);

}  // namespace velmora::advisor
