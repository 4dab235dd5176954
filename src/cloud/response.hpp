#pragma once
// How the client reads an answer of the service: a transport failure is
// wrapped, one status may have a message of its own, any other status than
// 200 is reported, and the body of a 200 is decoded.

#include <fmt/format.h>

#include <string>

#include "core/json_read.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"

namespace velmora::cloud {

struct ResponseMessages {
    const char* transport;          // context of a transport failure
    long specialStatus = 0;         // 0: no status is special
    const char* special = nullptr;  // the whole message for specialStatus
    const char* otherStatus = "API returned status {}";
    bool withBody = false;  // other statuses also show the body
};

template <typename T>
Result<T> interpret(Result<net::Response> response, const ResponseMessages& messages) {
    if (!response) return failWrapped(messages.transport, response.error());
    const long status = response->status;
    const ErrorKind kind = status == 404 ? ErrorKind::NotFound : ErrorKind::Failure;
    if (messages.specialStatus != 0 && status == messages.specialStatus) return fail(messages.special, kind);
    if (status != 200) {
        std::string message = fmt::format(fmt::runtime(messages.otherStatus), status);
        if (messages.withBody) message += ": " + response->body;
        return fail(std::move(message), kind);
    }
    auto decoded = jsonread::decode<T>(response->body);
    if (!decoded) return failWrapped("failed to decode response", decoded.error());
    return decoded;
}

}  // namespace velmora::cloud
