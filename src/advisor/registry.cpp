#include "advisor/registry.hpp"

#include <array>

#include "advisor/cli_assistants.hpp"

namespace velmora::advisor {
namespace {

struct Row {
    std::string_view name;
    std::string_view label;
    bool isAPI;
    std::string_view description;
    std::string_view displayName;
};

constexpr std::array<Row, 7> kRows{{
    {kClaude, "Claude Code CLI", false, "Uses your existing Claude Code subscription", "Claude Code"},
    {kGemini, "Gemini CLI", false, "Uses your existing Gemini CLI setup", "Gemini CLI"},
    {kRAG, "Velmora AI (Free)", false, "Built-in AI advisor - works out of the box, no setup needed", "Velmora AI"},
    {kClaudeAPI, "Claude API", true, "Anthropic API (requires API key)", "Claude API"},
    {kOpenAI, "OpenAI (GPT-4)", true, "OpenAI API (requires API key)", "OpenAI"},
    {kGeminiAPI, "Gemini API", true, "Google AI API (requires API key)", "Gemini API"},
    {kGroq, "Groq (Free Tier)", true, "Llama 3.3 70B - free at console.groq.com", "Groq"},
}};

bool hasKey(const APIKeyGetter& keys, std::string_view provider) { return keys && !keys(provider).empty(); }

}  // namespace

std::vector<ProviderInfo> GetAvailableProvidersWithKeys(const APIKeyGetter& keys) {
    const bool claude = ClaudeIsInstalled();
    const bool gemini = GeminiIsInstalled();
    std::vector<ProviderInfo> rows;
    rows.reserve(kRows.size());
    for (const auto& row : kRows) {
        ProviderInfo info;
        info.Name = std::string(row.name);
        info.Label = std::string(row.label);
        info.IsAPI = row.isAPI;
        info.Description = std::string(row.description);
        info.Installed = row.name == kClaude ? claude : row.name == kGemini ? gemini : true;
        info.HasAPIKey = row.isAPI && hasKey(keys, row.name);
        rows.push_back(std::move(info));
    }
    return rows;
}

Provider GetFirstAvailableProviderWithKeys(const APIKeyGetter& keys) {
    if (ClaudeIsInstalled()) return Provider(kClaude);
    if (GeminiIsInstalled()) return Provider(kGemini);
    if (keys) {
        for (std::string_view candidate : {kGeminiAPI, kGroq, kClaudeAPI, kOpenAI}) {
            if (hasKey(keys, candidate)) return Provider(candidate);
        }
    }
    return Provider(kRAG);
}

std::string providerDisplayName(std::string_view provider) {
    for (const auto& row : kRows) {
        if (row.name == provider) return std::string(row.displayName);
    }
    return std::string(provider);
}

}  // namespace velmora::advisor
