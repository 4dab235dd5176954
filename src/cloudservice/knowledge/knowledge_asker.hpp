#pragma once
// Who asks, read from the "userContext" of a retrieval or chat request: the
// account model of the cloud client's chat, or the knowledge client's form of
// it (the same keys, empty parts left out). Read leniently: a part of the
// wrong type is skipped, never a reason to refuse the question.

#include <optional>

#include <nlohmann/json.hpp>

#include "advisor/account_context.hpp"
#include "cloudservice/knowledge/knowledge_index.hpp"

namespace velmora::cloudservice {

// None when there is no account (null, absent or no characters).
std::optional<Asker> readAsker(const nlohmann::json& userContext);

// The account as the advisor's prompt shows it.
advisor::AccountContext promptContext(const Asker& asker, std::string_view advisorType);

// "ah", "gear" and "raid" stay; anything else is "general", as in the program.
std::string normalAdvisorType(std::string_view advisorType);

}  // namespace velmora::cloudservice
