/*
 * Reads typed values out of a request, builds answers, and wraps named operations of the binding
 * table as route handlers. The bound functions store an operation name and an argument reader. On
 * a request the reader turns the Call into JSON arguments, callBound runs the operation, and its
 * result or error becomes an Answer. The wrappers differ in how they shape a success and in
 * whether they show a failure.
 */
#include "devserver/route.hpp"

#include <charconv>

#include "app/bindings.hpp"

namespace velmora::devserver {

bool parseInteger(std::string_view text, int64_t& value) {
    // std::from_chars accepts a leading minus but no plus, so one plus is taken off first: "+7"
    // reads as 7.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+')) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: ec reports overflow and text without digits, end reveals trailing
    // characters. "12x" returns false but has already stored 12, so callers must not use the value
    // after a failure.
    return ec == std::errc{} && end == text.data() + text.size();
}

std::string Call::queryText(std::string_view key, std::string_view fallback) const {
    auto it = query.find(std::string(key));
    // A key sent with an empty value counts as missing and gets the fallback.
    if (it == query.end() || it->second.empty()) return std::string(fallback);
    return it->second;
}

int64_t Call::queryInteger(std::string_view key, int64_t fallback) const {
    auto it = query.find(std::string(key));
    // Parsing into a local keeps the 12 of a rejected "12x" from being returned in place of the
    // fallback.
    int64_t value = 0;
    if (it == query.end() || !parseInteger(it->second, value)) return fallback;
    return value;
}

std::string Call::bodyText(std::string_view key) const {
    auto it = body.find(key);
    // The type is tested first because get throws when a string is asked of another type.
    if (it == body.end() || !it->is_string()) return {};
    return it->get<std::string>();
}


Answer Answer::json(const nlohmann::json& value) {
    Answer a;
    a.contentType = "application/json";
    // Invalid UTF-8 from game files must not turn an answer into an exception.
    a.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    a.body.push_back('\n');
    return a;
}

Answer Answer::sharedJson(std::shared_ptr<const std::string> text) {
    Answer a;
    a.contentType = "application/json";
    // Only the pointer is moved. The answer shares ownership, so the text lives at least as long
    // as the answer does.
    a.sharedBody = std::move(text);
    return a;
}

Answer Answer::ok() { return json(nlohmann::json{{"ok", true}}); }

int statusOf(const Error& error, int otherwise) {
    // InvalidArgument gives 400 whatever `otherwise` says; Failure leaves the switch and uses it.
    switch (error.kind()) {
        case ErrorKind::NotFound:
            return 404;
        case ErrorKind::InvalidArgument:
            return 400;
        case ErrorKind::Failure:
            break;
    }
    return otherwise;
}

Answer Answer::error(int status, std::string_view message) {
    Answer a;
    a.status = status;
    a.contentType = "text/plain; charset=utf-8";
    a.body = std::string(message) + "\n";
    return a;
}

Answer Answer::events() {
    Answer a;
    a.eventStream = true;
    return a;
}

Answer Answer::pageEvents() {
    Answer a;
    a.pageEventStream = true;
    return a;
}

namespace {

// Calling an empty std::function throws, so a missing reader is replaced by an empty argument
// array.
Result<nlohmann::json> callBound(const Backend& backend, const std::string& name, const ArgumentReader& args,
                                 const Call& call) {
    return backend.bindings.call(name, args ? args(call) : nlohmann::json::array());
}

}  // namespace

ArgumentReader constant(nlohmann::json args) {
    // The stored value is copied out on each request, so the reader can be used again with the
    // same arguments.
    return [args = std::move(args)](const Call&) { return args; };
}

ArgumentReader queryTexts(std::vector<std::string> keys) {
    return [keys = std::move(keys)](const Call& call) {
        auto args = nlohmann::json::array();
        // A missing key still adds "", which keeps the arguments after it in their positions.
        for (const auto& key : keys) args.push_back(call.queryText(key));
        return args;
    };
}

ArgumentReader bodyTexts(std::vector<std::string> keys) {
    return [keys = std::move(keys)](const Call& call) {
        auto args = nlohmann::json::array();
        for (const auto& key : keys) args.push_back(call.bodyText(key));
        return args;
    };
}

BoundHandler serving(std::vector<std::string> operations, Handler handler) {
    return {std::move(operations), std::move(handler)};
}

BoundHandler bound(std::string name, ArgumentReader args, int errorStatus) {
    // The name is copied into the handler, not moved, because the serving call below still needs
    // it for the operation list.
    Handler run = [name, args = std::move(args), errorStatus](const Backend& backend, const Call& call) {
        auto result = callBound(backend, name, args, call);
        if (!result) return Answer::error(errorStatus, result.error().message());
        return Answer::json(*result);
    };
    return serving({std::move(name)}, std::move(run));
}

BoundHandler boundField(std::string name, std::string key, ArgumentReader args, int errorStatus) {
    Handler run = [name, key = std::move(key), args = std::move(args), errorStatus](const Backend& backend,
                                                                                    const Call& call) {
        auto result = callBound(backend, name, args, call);
        if (!result) return Answer::error(errorStatus, result.error().message());
        // With key "path" and the result "abc" the answer is {"path":"abc"}.
        return Answer::json(nlohmann::json{{key, std::move(*result)}});
    };
    return serving({std::move(name)}, std::move(run));
}

// The result is dropped, so the client gets the same answer for a failed operation as for one that
// worked.
BoundHandler boundOkIgnoringFailure(std::string name, ArgumentReader args) {
    Handler run = [name, args = std::move(args)](const Backend& backend, const Call& call) {
        (void)callBound(backend, name, args, call);
        return Answer::ok();
    };
    return serving({std::move(name)}, std::move(run));
}

BoundHandler boundOk(std::string name, ArgumentReader args, int errorStatus) {
    Handler run = [name, args = std::move(args), errorStatus](const Backend& backend, const Call& call) {
        auto result = callBound(backend, name, args, call);
        if (!result) return Answer::error(errorStatus, result.error().message());
        return Answer::ok();
    };
    return serving({std::move(name)}, std::move(run));
}

}  // namespace velmora::devserver
