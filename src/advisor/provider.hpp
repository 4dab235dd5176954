#pragma once
// Provider identifiers and the failure a provider reports, shared by the
// registry, the executor and the providers themselves.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"

namespace velmora::advisor {

using Provider = std::string;

inline constexpr std::string_view kClaude = "claude";
inline constexpr std::string_view kGemini = "gemini";
inline constexpr std::string_view kRAG = "rag";
inline constexpr std::string_view kClaudeAPI = "claude_api";
inline constexpr std::string_view kOpenAI = "openai";
inline constexpr std::string_view kGeminiAPI = "gemini_api";
inline constexpr std::string_view kGroq = "groq";

// A provider turned the question away with HTTP 429; its error text is Message.
struct RateLimitError {
    std::string Provider;
    std::string Message;
};

// A provider's failure. The executor tells a rate limit by `rateLimit`, never
// by the text.
struct ProviderError {
    Error error;
    std::optional<RateLimitError> rateLimit;

    ProviderError(Error e) : error(std::move(e)) {}  // NOLINT(google-explicit-constructor)
    explicit ProviderError(RateLimitError limit) : error(limit.Message), rateLimit(std::move(limit)) {}

    const std::string& message() const { return error.message(); }
};

template <typename T>
using ProviderResult = std::expected<T, ProviderError>;

inline std::unexpected<ProviderError> providerFail(std::string message) {
    return std::unexpected<ProviderError>(ProviderError(Error(std::move(message))));
}

}  // namespace velmora::advisor
