#pragma once
// The four hosted model APIs reached with the user's own key: one finished
// prompt in, one answer out. Holds no per-request state; safe to share.

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "advisor/provider.hpp"

namespace velmora::advisor {

// Scheme and host of each API, without a trailing slash. Tests point these at
// a loopback server; the program always uses the public hosts.
struct APIHosts {
    std::string claude = "https://api.anthropic.com";
    std::string openai = "https://api.openai.com";
    std::string gemini = "https://generativelanguage.googleapis.com";
    std::string groq = "https://api.groq.com";
};

inline constexpr std::chrono::milliseconds kModelRequestTimeout{60'000};

class APIClient {
public:
    // A stop request on `cancel` ends every request in flight at once (shutdown).
    explicit APIClient(std::chrono::milliseconds timeout = kModelRequestTimeout, APIHosts hosts = {},
                       std::stop_token cancel = {});

    // Whether `provider` is one of the hosted APIs (kClaudeAPI, kOpenAI,
    // kGeminiAPI, kGroq).
    static bool serves(std::string_view provider);

    // Asks the API of `provider`. An empty key fails at once with the
    // provider's "not configured" text; a 429 answer is a RateLimitError. The
    // key travels only in its own header.
    ProviderResult<std::string> execute(std::string_view provider, std::string_view key,
                                        std::string_view prompt) const;
    ProviderResult<std::string> ClaudeAPIExecute(std::string_view key, std::string_view prompt) const {
        return execute(kClaudeAPI, key, prompt);
    }
    ProviderResult<std::string> OpenAIExecute(std::string_view key, std::string_view prompt) const {
        return execute(kOpenAI, key, prompt);
    }
    ProviderResult<std::string> GeminiAPIExecute(std::string_view key, std::string_view prompt) const {
        return execute(kGeminiAPI, key, prompt);
    }
    ProviderResult<std::string> GroqExecute(std::string_view key, std::string_view prompt) const {
        return execute(kGroq, key, prompt);
    }

private:

    std::chrono::milliseconds timeout_;
    APIHosts hosts_;
    std::stop_token cancel_;
};

}  // namespace velmora::advisor
