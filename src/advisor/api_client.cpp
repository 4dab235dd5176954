#include "advisor/api_client.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "net/http_client.hpp"

namespace velmora::advisor {

using nlohmann::json;

namespace {

enum class Dialect { Claude, OpenAI, Gemini };

// Answers bigger than this are not model answers; refuse instead of growing.
constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

std::string dumpBody(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A missing or null key reads as an empty list; any other non-array throws.
const json* listAt(const json& object, const char* key) {
    if (!object.is_object()) throw json::type_error::create(302, "answer is not an object", &object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw json::type_error::create(302, fmt::format("\"{}\" is not an array", key), &*it);
    return it->empty() ? nullptr : &*it;
}

std::string textAt(const json& object, const char* key) {
    if (!object.is_object()) throw json::type_error::create(302, "element is not an object", &object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    return it->get<std::string>();
}

const json& objectAt(const json& object, const char* key) {
    static const json empty = json::object();
    if (!object.is_object()) throw json::type_error::create(302, "element is not an object", &object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return empty;
    return *it;
}

// The answer text, or nullopt when the answer holds no element.
std::optional<std::string> answerOf(Dialect dialect, const json& body) {
    switch (dialect) {
        case Dialect::Claude: {
            const json* content = listAt(body, "content");
            if (!content) return std::nullopt;
            return textAt(content->front(), "text");
        }
        case Dialect::OpenAI: {
            const json* choices = listAt(body, "choices");
            if (!choices) return std::nullopt;
            return textAt(objectAt(choices->front(), "message"), "content");
        }
        case Dialect::Gemini: {
            const json* candidates = listAt(body, "candidates");
            if (!candidates) return std::nullopt;
            const json* parts = listAt(objectAt(candidates->front(), "content"), "parts");
            if (!parts) return std::nullopt;
            return textAt(parts->front(), "text");
        }
    }
    return std::nullopt;
}

// How one API is asked and how its failures read.
struct Endpoint {
    std::string_view provider;
    Dialect dialect;
    std::string APIHosts::*host;
    std::string_view path;
    std::string_view model;
    std::string_view notConfigured;
    std::string_view rateLimited;  // {} is the body
    std::string_view empty;
};

// clang-format off
constexpr Endpoint kEndpoints[] = {
    {kClaudeAPI, Dialect::Claude, &APIHosts::claude, "/v1/messages", "claude-sonnet-4-20250514",
     "Claude API key not configured", "Claude API rate limited (429): {}", "empty response from Claude API"},
    {kOpenAI, Dialect::OpenAI, &APIHosts::openai, "/v1/chat/completions", "gpt-4o",
     "OpenAI API key not configured", "OpenAI API rate limited (429): {}", "empty response from OpenAI API"},
    {kGeminiAPI, Dialect::Gemini, &APIHosts::gemini, "/v1beta/models/gemini-2.5-flash:generateContent", {},
     "Gemini API key not configured", "Gemini API rate limited (429): {}", "empty response from Gemini API"},
    {kGroq, Dialect::OpenAI, &APIHosts::groq, "/openai/v1/chat/completions",
     "meta-llama/llama-4-scout-17b-16e-instruct",
     "Groq API key not configured", "Groq API rate limited (429): {}", "empty response from Groq API"},
};
// clang-format on

const Endpoint* endpointOf(std::string_view provider) {
    for (const Endpoint& endpoint : kEndpoints) {
        if (endpoint.provider == provider) return &endpoint;
    }
    return nullptr;
}

ProviderResult<std::string> send(const Endpoint& endpoint, const std::string& host, std::string_view key,
                                 std::string_view prompt, std::chrono::milliseconds timeout,
                                 const std::stop_token& cancel) {
    if (key.empty()) return providerFail(std::string(endpoint.notConfigured));

    json body;
    if (endpoint.dialect == Dialect::Gemini) {
        body = {{"contents", json::array({{{"parts", json::array({{{"text", prompt}}})}}})}};
    } else {
        body = {{"model", endpoint.model},
                {"max_tokens", 2048},
                {"messages", json::array({{{"role", "user"}, {"content", prompt}}})}};
    }

    net::Request request;
    request.method = "POST";
    request.url = host + std::string(endpoint.path);
    request.timeout = timeout;
    request.cancel = cancel;
    request.maxResponseBytes = kMaxAnswerBytes;
    request.body = dumpBody(body);
    request.headers.push_back({"Content-Type", "application/json"});
    switch (endpoint.dialect) {
        case Dialect::Claude:
            request.headers.push_back({"x-api-key", std::string(key)});
            request.headers.push_back({"anthropic-version", "2023-06-01"});
            break;
        case Dialect::OpenAI:
            request.headers.push_back({"Authorization", "Bearer " + std::string(key)});
            break;
        case Dialect::Gemini:
            request.headers.push_back({"x-goog-api-key", std::string(key)});
            break;
    }

    auto response = net::perform(request);
    if (!response) return std::unexpected(ProviderError(Error::wrap("API request failed", response.error())));

    if (response->status == 429) {
        return std::unexpected(ProviderError(RateLimitError{
            std::string(endpoint.provider), fmt::format(fmt::runtime(endpoint.rateLimited), response->body)}));
    }
    if (response->status != 200) {
        return providerFail(fmt::format("API error (status {}): {}", response->status, response->body));
    }

    std::optional<std::string> answer;
    try {
        answer = answerOf(endpoint.dialect, json::parse(response->body));
    } catch (const json::exception& e) {
        return std::unexpected(ProviderError(Error::wrap("failed to parse response", Error(e.what()))));
    }
    if (!answer) return providerFail(std::string(endpoint.empty));
    return std::move(*answer);
}

}  // namespace

APIClient::APIClient(std::chrono::milliseconds timeout, APIHosts hosts, std::stop_token cancel)
    : timeout_(timeout), hosts_(std::move(hosts)), cancel_(std::move(cancel)) {}

bool APIClient::serves(std::string_view provider) { return endpointOf(provider) != nullptr; }

ProviderResult<std::string> APIClient::execute(std::string_view provider, std::string_view key,
                                               std::string_view prompt) const {
    const Endpoint* endpoint = endpointOf(provider);
    if (!endpoint) return providerFail(fmt::format("unknown provider: {}", provider));
    return send(*endpoint, hosts_.*endpoint->host, key, prompt, timeout_, cancel_);
}

}  // namespace velmora::advisor
