#pragma once
// JSON forms of the advisor's records for the page and the developer server.
// Heavy include: only binding and route sources use it.

#include <nlohmann/json.hpp>

#include "advisor/chat_response.hpp"
#include "advisor/registry.hpp"
#include "core/json_record.hpp"

namespace velmora::advisor {

namespace records_json {
using jsonrecord::describe;
using jsonrecord::field;

// clang-format off
inline constexpr auto kProviderInfo = describe<ProviderInfo>("ProviderInfo",
    field("name", &ProviderInfo::Name),
    field("installed", &ProviderInfo::Installed),
    field("label", &ProviderInfo::Label),
    field("isApi", &ProviderInfo::IsAPI),
    field("hasApiKey", &ProviderInfo::HasAPIKey),
    field("description", &ProviderInfo::Description));

inline constexpr auto kRefreshProviderResult = describe<RefreshProviderResult>("RefreshProviderResult",
    field("providers", &RefreshProviderResult::Providers),
    field("currentProvider", &RefreshProviderResult::CurrentProvider),
    field("switched", &RefreshProviderResult::Switched),
    field("switchedTo", &RefreshProviderResult::SwitchedTo));

// "suggestedActions" is null when one of the advisor's own providers answered.
inline constexpr auto kChatResponse = describe<ChatResponse>("ChatResponse",
    field("response", &ChatResponse::Response),
    field("sources", &ChatResponse::Sources),
    field("suggestedActions", &ChatResponse::SuggestedActions),
    field("provider", &ChatResponse::Provider),
    field("fallback", &ChatResponse::Fallback),
    field("rateLimited", &ChatResponse::RateLimited));

inline constexpr auto kInstallResult = describe<InstallResult>("InstallResult",
    field("success", &InstallResult::Success),
    field("message", &InstallResult::Message),
    field("needsAuth", &InstallResult::NeedsAuth),
    field("needsNodeJS", &InstallResult::NeedsNodeJS));
// clang-format on
}  // namespace records_json

inline void to_json(nlohmann::json& out, const ProviderInfo& p) {
    jsonrecord::write(out, p, records_json::kProviderInfo);
}
inline void to_json(nlohmann::json& out, const RefreshProviderResult& r) {
    jsonrecord::write(out, r, records_json::kRefreshProviderResult);
}
inline void to_json(nlohmann::json& out, const ChatResponse& r) {
    jsonrecord::write(out, r, records_json::kChatResponse);
}
inline void to_json(nlohmann::json& out, const InstallResult& r) {
    jsonrecord::write(out, r, records_json::kInstallResult);
}

}  // namespace velmora::advisor
