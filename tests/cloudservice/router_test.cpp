// The route table on its own: which route answers, what its {name} segments
// hold, and the answers for paths and methods no route serves.

#include "cloudservice/http/router.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cloudservice/http/web.hpp"

namespace velmora::cloudservice {
namespace {

// Derives the segments from the same path text, so that a test cannot hand the router a path and
// segments that disagree.
Request request(std::string method, const std::string& path, std::map<std::string, std::string> headers = {}) {
    return Request{.method = std::move(method),
                   .path = path,
                   .segments = pathSegments(path),
                   .headers = std::move(headers)};
}

// Answers an empty string when there is no Allow header, which lets the case table write "" for
// "no such header".
std::string allowOf(const Reply& reply) {
    for (const auto& [name, value] : reply.headers)
        if (name == "Allow") return value;
    return {};
}

// Builds a small table with deliberate overlaps: two methods on one path, a fixed path beside a
// wildcard, and a program-only route outside the reserved prefix. Most handlers answer with their
// own label, so a reply's body tells which route was chosen.
Router sampleRouter() {
    Router router;
    // The inner lambda holds its own copy of the name, because the parameter is gone by the time
    // the router calls the handler.
    auto named = [](std::string name) { return [name](const Request&) { return Reply{200, name}; }; };
    router.reserveForProgram("/api");
    router.add("GET", "/health", named("health"));
    router.add("POST", "/auth/device", named("device"), Audience::Program);
    router.add("POST", "/items", named("add item"));
    router.add("DELETE", "/items", named("remove item"));
    router.add("GET", "/api/wcl/health", named("wcl health"));
    router.add("GET", "/api/wcl/*", named("wcl look-up"));
    router.add("GET", "/api/prices/{realm}/{faction}", [](const Request&, const PathParams& p) {
        // No segment is called "none", so that look-up must give empty text. This is why the
        // expected bodies end in a bar, as in "a/b|Horde|".
        return Reply{200, p["realm"] + "|" + p["faction"] + "|" + p["none"]};
    });
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void.
    router.add("GET", "/fails", [](const Request&) -> Reply { throw std::runtime_error("broken"); });
    return router;
}

TEST(RouterTest, AnswersByPathAndMethod) {
    const Router router = sampleRouter();
    struct Case {
        const char* method;
        const char* path;
        int status;
        std::string body;  // the answering route's name; "" for an error
        std::string allow;
    };
    // HEAD is answered by the GET route, and extra slashes are ignored. The wildcard takes one or
    // more further segments but not none, so /api/wcl alone is 404. PUT on /api/wcl/health matches
    // two GET routes by path, yet Allow must name GET once.
    const Case cases[] = {
        {"GET", "/health", 200, "health", ""},
        {"HEAD", "/health", 200, "health", ""},
        {"GET", "//health/", 200, "health", ""},
        {"POST", "/health", 405, "", "GET"},
        {"GET", "/health/more", 404, "", ""},
        {"GET", "/items", 405, "", "POST, DELETE"},
        {"DELETE", "/items", 200, "remove item", ""},
        {"GET", "/api/wcl/health", 200, "wcl health", ""},
        {"GET", "/api/wcl/zones", 200, "wcl look-up", ""},
        {"GET", "/api/wcl/report/abc/fight/1/table", 200, "wcl look-up", ""},
        {"GET", "/api/wcl", 404, "", ""},
        {"PUT", "/api/wcl/health", 405, "", "GET"},
        {"GET", "/api/prices/Nek%27Rosh/Horde", 200, "Nek'Rosh|Horde|", ""},
        {"GET", "/api/prices/a%2Fb/Horde", 200, "a/b|Horde|", ""},
        {"GET", "/api/prices/R", 404, "", ""},
        {"GET", "/api/prices/R/Horde/more", 404, "", ""},
        {"GET", "/nowhere", 404, "", ""},
        {"GET", "/fails", 500, "", ""},
    };
    for (const auto& c : cases) {
        const Reply reply = router.handle(request(c.method, c.path));
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        if (c.status < 400) {
            EXPECT_EQ(reply.body, c.body) << c.method << " " << c.path;
        } else {
            EXPECT_NE(reply.body.find("\"error\""), std::string::npos) << c.method << " " << c.path;
        }
        // Checked for every row, so the 404 and 500 rows also show that they carry no Allow
        // header.
        EXPECT_EQ(allowOf(reply), c.allow) << c.method << " " << c.path;
    }
}

TEST(RouterTest, TheProgramsPathsAreRefusedToBrowserPages) {
    const Router router = sampleRouter();
    // The Origin header is what marks a request as coming from a web page; the form and JSON sets
    // differ only in content type.
    const std::map<std::string, std::string> page{{"origin", "https://evil.example"}};
    const std::map<std::string, std::string> form{{"content-type", "application/x-www-form-urlencoded"}};
    const std::map<std::string, std::string> json{{"content-type", "application/json; charset=utf-8"}};
    struct Case {
        const char* method;
        const char* path;
        std::map<std::string, std::string> headers;
        int status;
    };
    // For reserved paths the refusal comes before routing: an unknown path under /api gives 403 or
    // 415, not 404. OPTIONS on the device route likewise gives 403 and not 405. Outside those
    // paths the same headers change nothing, as /health and /items show.
    const Case cases[] = {
        {"GET", "/api/prices/R/Horde", page, 403},
        {"GET", "/api/unknown", page, 403},   // reserved, though no route serves it
        {"GET", "/api", page, 403},
        {"OPTIONS", "/auth/device", page, 403},  // a route for the program, whatever the method
        {"POST", "/auth/device", form, 415},
        {"POST", "/api/unknown", form, 415},
        {"POST", "/auth/device", json, 200},
        {"GET", "/auth/device/more", page, 404},  // not the program's route
        {"GET", "/health", page, 200},
        {"POST", "/items", form, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(router.handle(request(c.method, c.path, c.headers)).status, c.status) << c.method << " " << c.path;
    }
}

}  // namespace
}  // namespace velmora::cloudservice
