#pragma once
// The service on HTTP: a pool of request threads, capped bodies and time-outs,
// JSON errors for what never reaches a handler, and one log line per request
// (method, path, status, time; never a header, query or body).

#include <memory>

#include "cloudservice/http/request_handler.hpp"
#include "cloudservice/http/server_settings.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

class HttpServer {
public:
    HttpServer(RequestHandler& handler, const ServerSettings& settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Opens the listener of --listen; answers its port (the chosen one for 0).
    Result<int> bind();
    // Serves until stop(); requests in flight are finished before it returns.
    Status serve();
    // Safe from any thread, also before serve() has begun.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::cloudservice
