#pragma once
// The single prompt every model receives: role and rules, the player's
// context, retrieved knowledge, closing reminders, recent history, question.

#include <string>
#include <vector>

#include "advisor/account_context.hpp"

namespace velmora::advisor {

// `context` may be null (the account could not be loaded). A history limit of
// 0 or less means 20 messages.
std::string BuildPrompt(const std::string& question, const AccountContext* context,
                        const std::vector<ChatMessage>& history, int historyLimit);

}  // namespace velmora::advisor
