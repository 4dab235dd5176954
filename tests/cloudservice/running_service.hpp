#pragma once
// A real velmora-cloud service on a loopback port, inside the test process
// so that its clock can be moved.

#include <memory>
#include <string>
#include <thread>

#include "cloudservice/config.hpp"
#include "cloudservice/http/server.hpp"
#include "cloudservice/service.hpp"
#include "core/clock.hpp"
#include "core/result.hpp"

namespace velmora::testing {

class RunningService {
public:
    // Opens the database, migrates it and serves on 127.0.0.1 (any port).
    static Result<std::unique_ptr<RunningService>> start(cloudservice::Config config, const Clock& clock);
    ~RunningService();

    // "http://127.0.0.1:<port>".
    const std::string& url() const { return url_; }
    cloudservice::Service& service() { return *service_; }

private:
    RunningService() = default;
    std::unique_ptr<cloudservice::Service> service_;
    std::unique_ptr<cloudservice::HttpServer> server_;
    std::thread thread_;
    std::string url_;
};

}  // namespace velmora::testing
