#pragma once
// A real velmora-cloud on a loopback port with its own database, driven by the
// program's own cloud client and by plain HTTP where a browser would be.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/client.hpp"
#include "cloudservice/config.hpp"
#include "core/clock.hpp"
#include "net/http_client.hpp"
#include "running_service.hpp"
#include "test_backend.hpp"

namespace velmora::testing {

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts the service with `config` (its database already set).
    void start();
    const std::string& url() const { return running->url(); }

    // A client with a fresh anonymous token for the device.
    std::shared_ptr<cloud::Client> deviceClient(const std::string& deviceID);

    net::Response http(const std::string& method, const std::string& pathAndQuery,
                       const std::string& body = {}, std::vector<net::Header> headers = {});
    net::Response getWithToken(const std::string& path, const std::string& token);
    net::Response postJson(const std::string& path, const std::string& body, const std::string& token = {});

    // The first column of the first row of a query run on the service's database.
    int64_t scalar(const std::string& statement);

    // The browser side of a built-in sign-in: the form's cookie and flow.
    struct Browser {
        std::string cookie;
        std::string flow;
    };
    Browser openSignIn(const std::string& redirect, const std::string& deviceID = {}, const std::string& state = {});
    // `from` is the client address a trusted proxy names (empty: none).
    net::Response submit(const Browser& browser, const std::map<std::string, std::string>& fields,
                         const std::string& from = {});
    // Registers (or signs in) through the form; answers the token of the redirect.
    std::string signInThroughForm(const std::string& email, const std::string& password, bool registering,
                                  const std::string& deviceID = {});

    ManualClock clock{1'700'000'000};
    TestDatabase database;
    cloudservice::Config config;
    std::unique_ptr<RunningService> running;
};

cloud::PriceSyncRequest scan(const std::string& realm, const std::string& faction, int64_t scanTime,
                             const std::vector<std::pair<int64_t, int64_t>>& itemPrices);

// The value of query key `key` in a URL.
std::string queryValue(const std::string& url, const std::string& key);

}  // namespace velmora::testing
