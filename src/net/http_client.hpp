#pragma once
// A small blocking HTTP client on libcurl, shared by every subsystem that talks
// to an outside service. One request per call; safe to use from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace velmora::net {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers;
    std::string body;
    // Overall limit for the whole exchange (connect, send, receive).
    std::chrono::milliseconds timeout{60'000};
    // Bodies larger than this fail the request instead of exhausting memory
    // (counted for onData transfers too).
    size_t maxResponseBytes = 64 * 1024 * 1024;
    // Follow up to 5 redirects (http and https only); off by default.
    bool followRedirects = false;
    // Called as body bytes arrive: (bytes so far, Content-Length or -1).
    // Return false to abort the transfer.
    std::function<bool(int64_t received, int64_t total)> onProgress;
    // When set, body bytes are handed here instead of being kept in Response::body.
    std::function<bool(std::string_view chunk)> onData;
    // Called once when the final response's status and headers have arrived,
    // before any of its body: (status, Content-Length or -1). Return false to
    // abort the transfer.
    std::function<bool(long status, int64_t contentLength)> onResponse;
    // A stop request aborts the transfer within about a second, also while it
    // waits for the server.
    std::stop_token cancel;
};

struct Response {
    long status = 0;
    std::vector<Header> headers;
    std::string body;
    // Content-Length as announced, or -1.
    int64_t contentLength = -1;

    // First header of that name (case-insensitive), or empty.
    std::string header(std::string_view name) const;
};

// Performs the request. A transport failure (refused, time-out, too large,
// aborted) is an Error whose message is curl's description; any HTTP status,
// 4xx and 5xx included, is a Response.
Result<Response> perform(const Request& request);

// Percent-encodes all but the RFC 3986 unreserved characters and `alsoKept`.
std::string percentEncode(std::string_view value, std::string_view alsoKept);
// Percent-encodes a path segment or query value (RFC 3986 unreserved kept).
std::string escapePathSegment(std::string_view value);
// Query value with spaces as '+', as HTML forms encode them.
std::string escapeQueryValue(std::string_view value);

}  // namespace velmora::net
