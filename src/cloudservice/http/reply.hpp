#pragma once
// What a handler answers: a status, a body and a few headers. Errors are JSON
// objects {"error": message} with a status that says what went wrong.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloudservice/json_text.hpp"

namespace velmora::cloudservice {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply json(const nlohmann::json& value, int status = 200) {
        return Reply{status, jsonText(value)};
    }
    static Reply error(int status, const std::string& message) {
        return json(nlohmann::json{{"error", message}}, status);
    }
    static Reply html(int status, std::string page) {
        return Reply{status, std::move(page), "text/html; charset=utf-8"};
    }
    Reply& header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

// Why a request is refused, with the status to answer.
struct Refusal {
    int status = 400;
    std::string message;

    Reply reply() const { return Reply::error(status, message); }
};

template <typename T>
using Checked = std::expected<T, Refusal>;

inline std::unexpected<Refusal> refuse(int status, std::string message) {
    return std::unexpected<Refusal>(Refusal{status, std::move(message)});
}

}  // namespace velmora::cloudservice
