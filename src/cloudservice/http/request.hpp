#pragma once
// The request as the service's handlers see it: the HTTP server fills it in,
// the router matches its path segments.

#include <map>
#include <string>
#include <vector>

namespace velmora::cloudservice {

struct Request {
    std::string method;
    std::string path;                            // as sent, still percent-encoded, without the query
    std::vector<std::string> segments;           // the path's segments, each decoded
    std::string query;                           // as sent, without '?'
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string clientAddress;

    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

}  // namespace velmora::cloudservice
