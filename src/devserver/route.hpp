#pragma once
// What a route of the developer server sees and answers, free of the HTTP
// library so that routes stay plain functions over App.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace velmora {
class App;
class Bindings;
}

namespace velmora::devserver {

// One request as a route reads it. Malformed bodies read as empty.
struct Call {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query;
    nlohmann::json body = nlohmann::json::object();
    bool bodyMalformed = false;  // a body was sent but is not a JSON object
    // The body when it is a JSON array (an operation's arguments), else null.
    nlohmann::json arguments;

    std::string queryText(std::string_view key, std::string_view fallback = {}) const;
    // Missing or not a number reads as `fallback`.
    int64_t queryInteger(std::string_view key, int64_t fallback = 0) const;
    // Missing or of another type reads as empty.
    std::string bodyText(std::string_view key) const;
};

struct Answer {
    int status = 200;
    std::string contentType;
    std::string body;
    bool eventStream = false;  // the server streams data-updated events instead
    bool pageEventStream = false;  // the server streams every event of the program instead
    // A JSON text owned elsewhere, written as it is and followed by a line
    // feed instead of being copied into `body` (large answers).
    std::shared_ptr<const std::string> sharedBody;

    static Answer json(const nlohmann::json& value);
    static Answer sharedJson(std::shared_ptr<const std::string> text);
    static Answer ok();  // {"ok":true}
    // Plain text: the message and a line feed.
    static Answer error(int status, std::string_view message);
    static Answer events();
    static Answer pageEvents();
};

// The status an error answers with: 404 for a thing that does not exist,
// `otherwise` for any other failure.
int statusOf(const Error& error, int otherwise);

// Answers a result as JSON, or its error's text with `errorStatus`.
template <typename T>
Answer answer(const Result<T>& result, int errorStatus = 500) {
    if (!result) return Answer::error(errorStatus, result.error().message());
    return Answer::json(nlohmann::json(*result));
}

inline Answer answer(const Status& status, int errorStatus = 500) {
    if (!status) return Answer::error(errorStatus, status.error().message());
    return Answer::ok();
}

// What a route reaches: the application and its one table of bound operations,
// the same table the window's page calls.
struct Backend {
    App& app;
    const Bindings& bindings;
};

using Handler = std::function<Answer(const Backend&, const Call&)>;

// A handler together with the bound operations it runs, so that the route
// table can be checked against the binding table.
struct BoundHandler {
    std::vector<std::string> operations;
    Handler handler;

    Answer operator()(const Backend& backend, const Call& call) const { return handler(backend, call); }
};

// A handler of the route's own that runs the bound `operations`.
BoundHandler serving(std::vector<std::string> operations, Handler handler);

// A route that runs the bound operation `name` with the arguments `args`
// reads from the request (none when empty) and answers its result as JSON,
// or its error text with `errorStatus`.
using ArgumentReader = std::function<nlohmann::json(const Call&)>;
BoundHandler bound(std::string name, ArgumentReader args = {}, int errorStatus = 500);
// The same, answering the result as the one member `key` of an object.
BoundHandler boundField(std::string name, std::string key, ArgumentReader args = {}, int errorStatus = 500);
// Runs the operation and answers {"ok":true} whatever it reports.
BoundHandler boundOkIgnoringFailure(std::string name, ArgumentReader args = {});

// Argument readers for the usual shapes.
ArgumentReader constant(nlohmann::json args);
// The text values of these query keys, in order ("" when missing).
ArgumentReader queryTexts(std::vector<std::string> keys);
// The text values of these body keys, in order ("" when missing or not text).
ArgumentReader bodyTexts(std::vector<std::string> keys);

// The same, answering {"ok":true} on success.
BoundHandler boundOk(std::string name, ArgumentReader args = {}, int errorStatus = 500);

// Decimal integer as Go's Atoi reads it (optional sign, digits only).
bool parseInteger(std::string_view text, int64_t& value);

}  // namespace velmora::devserver
