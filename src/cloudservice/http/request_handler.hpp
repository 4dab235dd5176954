#pragma once
// What answers the requests the HTTP server reads.

#include "cloudservice/http/reply.hpp"
#include "cloudservice/http/request.hpp"

namespace velmora::cloudservice {

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // Never throws.
    virtual Reply handle(const Request& request) = 0;
};

}  // namespace velmora::cloudservice
