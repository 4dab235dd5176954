// Listening addresses, Host and Origin rules, and report path parsing.

#include <gtest/gtest.h>

#include "devserver/loopback.hpp"
#include "devserver/report_route.hpp"

namespace velmora::devserver {
namespace {

TEST(ListenAddress, PortOnlyMeansLoopbackAndOtherHostsAreRefused) {
    struct Case {
        const char* address;
        const char* host;  // nullptr: refused
        int port;
        // Compared as a prefix, so a row may give just the start of the text; null in accepted
        // rows, where it is not read.
        const char* message;
    };
    // Port 0 is accepted, while 65536, one past the largest 16-bit port, is not; a service name
    // such as "http" is no port either.
    const Case cases[] = {
        {":8080", "127.0.0.1", 8080, nullptr},
        {":0", "127.0.0.1", 0, nullptr},
        {"localhost:9000", "127.0.0.1", 9000, nullptr},
        {"127.0.0.1:8081", "127.0.0.1", 8081, nullptr},
        {"127.0.0.2:8081", "127.0.0.2", 8081, nullptr},
        {"[::1]:8082", "::1", 8082, nullptr},
        {"0.0.0.0:8080", nullptr, 0, "refusing to listen on \"0.0.0.0:8080\": only loopback addresses are served"},
        {"192.168.1.5:8080", nullptr, 0, "refusing to listen"},
        {"example.com:80", nullptr, 0, "refusing to listen"},
        {"[::]:8080", nullptr, 0, "refusing to listen"},
        {"8080", nullptr, 0, "invalid listen address \"8080\""},
        {":http", nullptr, 0, "invalid listen address"},
        {":65536", nullptr, 0, "invalid listen address"},
        {":", nullptr, 0, "invalid listen address"},
        {"", nullptr, 0, "invalid listen address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto parsed = parseListenAddress(c.address);
        if (c.host) {
            ASSERT_TRUE(parsed) << parsed.error().message();
            EXPECT_EQ(parsed->host, c.host);
            EXPECT_EQ(parsed->port, c.port);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_TRUE(parsed.error().message().starts_with(c.message)) << parsed.error().message();
        }
    }
}

TEST(LoopbackRules, HostHeadersAndOrigins) {
    const std::pair<const char*, bool> hosts[] = {
        {"localhost", true},          {"localhost:8080", true},    {"127.0.0.1:8080", true},
        {"127.255.0.9", true},        {"[::1]:8080", true},        {"[::1]", true},
        {"", false},                  {"evil.example", false},     {"localhost.evil.example", false},
        {"128.0.0.1", false},         {"127.0.0.1:80a", false},    {"127.0.0", false},
        {"127.0.0.1.nip.io", false},  {"[::2]:8080", false},       {"::1", false},
        {"127.0.0.256", false},
    };
    for (const auto& [host, loopback] : hosts) EXPECT_EQ(isLoopbackHost(host), loopback) << host;

    const std::pair<const char*, bool> origins[] = {
        {"http://localhost", true},        {"http://localhost:5173", true},  {"http://127.0.0.1:8080", true},
        {"https://localhost", false},      {"http://127.0.0.2", false},      {"http://[::1]:8080", false},
        {"http://evil.example", false},    {"null", false},                  {"", false},
        {"http://localhost.evil", false},  {"http://localhost:80/x", false},
    };
    for (const auto& [origin, loopback] : origins) EXPECT_EQ(isLoopbackOrigin(origin), loopback) << origin;
}

TEST(ReportPath, SplitsCodeFightAndEndpoint) {
    struct Case {
        const char* path;
        bool valid;
        const char* code;
        int64_t fight;
        const char* endpoint;
    };
    // A fight that is not a number, is empty or overflows int64_t becomes 0 instead of an error.
    // The word before it is not checked ("anything" passes) and segments after the endpoint are
    // dropped; a path that stops before the endpoint fails.
    const Case cases[] = {
        {"/api/wcl/report/ABC/fight/x/summary", true, "ABC", 0, "summary"},
        {"/api/wcl/report/aB12/fight/7/graph", true, "aB12", 7, "graph"},
        {"/api/wcl/report/aB12/anything/7/table/extra", true, "aB12", 7, "table"},
        {"/api/wcl/report/aB12/fight/99999999999999999999/table", true, "aB12", 0, "table"},
        {"/api/wcl/report/aB12/fight//table", true, "aB12", 0, "table"},
        {"/api/wcl/report/ABC/fight/3", false, "", 0, ""},
        {"/api/wcl/report/", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto parsed = parseReportPath(c.path);
        ASSERT_EQ(parsed.has_value(), c.valid);
        // A refused path holds no value, so the field checks below must be skipped.
        if (!c.valid) {
            EXPECT_EQ(parsed.error().message(), "Invalid path");
            continue;
        }
        EXPECT_EQ(parsed->code, c.code);
        EXPECT_EQ(parsed->fightId, c.fight);
        EXPECT_EQ(parsed->endpoint, c.endpoint);
    }
}

}  // namespace
}  // namespace velmora::devserver
