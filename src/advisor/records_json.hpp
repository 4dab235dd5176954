#pragma once
// JSON forms of the advisor's records for the page and the developer server.
// Heavy include: only binding and route sources use it.

#include <nlohmann/json.hpp>

#include "advisor/chat_response.hpp"
#include "advisor/registry.hpp"

namespace velmora::advisor {

inline void to_json(nlohmann::json& out, const ProviderInfo& p) {
    out = {{"name", p.Name},   {"installed", p.Installed}, {"label", p.Label},
           {"isApi", p.IsAPI}, {"hasApiKey", p.HasAPIKey}, {"description", p.Description}};
}

inline void to_json(nlohmann::json& out, const RefreshProviderResult& r) {
    out = {{"providers", r.Providers},
           {"currentProvider", r.CurrentProvider},
           {"switched", r.Switched},
           {"switchedTo", r.SwitchedTo}};
}

inline void to_json(nlohmann::json& out, const ChatResponse& r) {
    out = {{"response", r.Response},
           {"sources", r.Sources},
           {"suggestedActions", r.SuggestedActions ? nlohmann::json(*r.SuggestedActions) : nlohmann::json(nullptr)},
           {"provider", r.Provider},
           {"fallback", r.Fallback},
           {"rateLimited", r.RateLimited}};
}

inline void to_json(nlohmann::json& out, const InstallResult& r) {
    out = {{"success", r.Success}, {"message", r.Message}, {"needsAuth", r.NeedsAuth}, {"needsNodeJS", r.NeedsNodeJS}};
}

}  // namespace velmora::advisor
