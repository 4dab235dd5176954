#pragma once
// The seven providers with their labels, and the default choice among them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "advisor/provider.hpp"

namespace velmora::advisor {

// The API key stored for a provider, empty when none.
using APIKeyGetter = std::function<std::string(std::string_view provider)>;

struct ProviderInfo {
    Provider Name;
    bool Installed = false;
    std::string Label;
    bool IsAPI = false;
    bool HasAPIKey = false;
    std::string Description;
    bool operator==(const ProviderInfo&) const = default;
};

struct RefreshProviderResult {
    std::vector<ProviderInfo> Providers;
    std::string CurrentProvider;
    bool Switched = false;
    std::string SwitchedTo;
};

// The rows in registry order; `keys` may be empty (no key is then present).
std::vector<ProviderInfo> GetAvailableProvidersWithKeys(const APIKeyGetter& keys);
// The command-line assistants first, then (with a getter) the first API with a
// key in the order gemini_api, groq, claude_api, openai; else "rag".
Provider GetFirstAvailableProviderWithKeys(const APIKeyGetter& keys);

// What a chat answer names as its source; unknown identifiers pass unchanged.
std::string providerDisplayName(std::string_view provider);

}  // namespace velmora::advisor
