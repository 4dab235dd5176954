#pragma once
// What the chat view gets back for one question, and what the Gemini CLI
// installer reports.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cloud/wire/records.hpp"

namespace velmora::advisor {

struct ChatResponse {
    std::string Response;
    std::vector<std::string> Sources;
    // Null when one of the advisor's own providers answered.
    std::optional<std::vector<cloud::SuggestedAction>> SuggestedActions;
    std::string Provider;  // display name
    bool Fallback = false;
    bool RateLimited = false;
};

struct InstallResult {
    bool Success = false;
    std::string Message;
    bool NeedsAuth = false;
    bool NeedsNodeJS = false;
    bool operator==(const InstallResult&) const = default;
};

}  // namespace velmora::advisor
