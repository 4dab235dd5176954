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

}  // namespace

struct APIClient::Endpoint {
    std::string_view provider;
    Dialect dialect;
    std::string_view path;
    std::string_view model;
    std::string_view notConfigured;
    std::string_view rateLimited;  // {} is the body
    std::string_view empty;
};

namespace {

constexpr std::string_view kClaudeModel = "claude-sonnet-4-20250514";
constexpr std::string_view kOpenAIModel = "gpt-4o";
constexpr std::string_view kGroqModel = "meta-llama/llama-4-scout-17b-16e-instruct";

}  // namespace

APIClient::APIClient(std::chrono::milliseconds timeout, APIHosts hosts, std::stop_token cancel)
    : timeout_(timeout), hosts_(std::move(hosts)), cancel_(std::move(cancel)) {}

ProviderResult<std::string> APIClient::execute(const Endpoint& endpoint, const std::string& host,
                                               std::string_view key, std::string_view prompt) const {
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
    request.timeout = timeout_;
    request.cancel = cancel_;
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

ProviderResult<std::string> APIClient::ClaudeAPIExecute(std::string_view key, std::string_view prompt) const {
    static constexpr Endpoint endpoint{kClaudeAPI,
                                       Dialect::Claude,
                                       "/v1/messages",
                                       kClaudeModel,
                                       "Claude API key not configured",
                                       "Claude API rate limited (429): {}",
                                       "empty response from Claude API"};
    return execute(endpoint, hosts_.claude, key, prompt);
}

ProviderResult<std::string> APIClient::OpenAIExecute(std::string_view key, std::string_view prompt) const {
    static constexpr Endpoint endpoint{kOpenAI,
                                       Dialect::OpenAI,
                                       "/v1/chat/completions",
                                       kOpenAIModel,
                                       "OpenAI API key not configured",
                                       "OpenAI API rate limited (429): {}",
                                       "empty response from OpenAI API"};
    return execute(endpoint, hosts_.openai, key, prompt);
}

ProviderResult<std::string> APIClient::GeminiAPIExecute(std::string_view key, std::string_view prompt) const {
    static constexpr Endpoint endpoint{kGeminiAPI,
                                       Dialect::Gemini,
                                       "/v1beta/models/gemini-2.5-flash:generateContent",
                                       {},
                                       "Gemini API key not configured",
                                       "Gemini API rate limited (429): {}",
                                       "empty response from Gemini API"};
    return execute(endpoint, hosts_.gemini, key, prompt);
}

ProviderResult<std::string> APIClient::GroqExecute(std::string_view key, std::string_view prompt) const {
    static constexpr Endpoint endpoint{kGroq,
                                       Dialect::OpenAI,
                                       "/openai/v1/chat/completions",
                                       kGroqModel,
                                       "Groq API key not configured",
                                       "Groq API rate limited (429): {}",
                                       "empty response from Groq API"};
    return execute(endpoint, hosts_.groq, key, prompt);
}

}  // namespace velmora::advisor
