// The developer server as a browser meets it: a real server on a loopback port.

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "dev_server_fixture.hpp"
#include "devserver/report_route.hpp"
#include "devserver/routes.hpp"
#include "page/embedded_files.hpp"
#include "raw_http.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

using namespace std::chrono_literals;
using velmora::testing::getRequest;
using velmora::testing::LogCapture;
using velmora::testing::RawConnection;
using velmora::testing::RunningDevServer;

// Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". The needle must not be empty.
size_t count(const std::string& text, std::string_view needle) {
    size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Routes that show what the server hands a route, beside the core ones.
RouteTable probeRoutes() {
    RouteTable routes;
    // The single "summary" endpoint echoes the parsed code and fight number, so a test can read
    // from the answer how the path was split.
    routes.addPrefix(std::string(reportPrefix), Methods::Any,
                     reportRoute({{"summary", [](const Backend&, const ReportPath& report, const Call&) {
                                       return Answer::json({{"code", report.code}, {"fightId", report.fightId}});
                                   }}}));
    addCoreRoutes(routes);
    routes.add("/probe/echo", Methods::Any,
               [](const Backend&, const Call& call) {
                   // Sends back what the server made of the request: the method, one body field,
                   // the malformed flag and two query values, of which metric falls back to "dps".
                   return Answer::json({{"method", call.method},
                                        {"path", call.bodyText("path")},
                                        {"malformed", call.bodyMalformed},
                                        {"zoneId", call.queryInteger("zoneId")},
                                        {"metric", call.queryText("metric", "dps")}});
               })
        .add("/probe/post-only", Methods::Post, [](const Backend&, const Call&) { return Answer::ok(); })
        .add("/probe/split", Methods::Post, [](const Backend&, const Call&) { return Answer::json("written"); })
        .add("/probe/split", Methods::NotPost, [](const Backend&, const Call&) { return Answer::json("read"); })
        .add("/probe/throws", Methods::Any,
             [](const Backend&, const Call&) -> Answer { throw std::runtime_error("route broke"); });
    return routes;
}

class DevServerTest : public ::testing::Test {
protected:
    // The server keeps working with a reference to app, so app has to be declared first: members
    // are destroyed in reverse order, and the server's thread is then joined before app goes away.
    App app{"http://127.0.0.1:9"};
    RunningDevServer server{app, probeRoutes()};
};

TEST_F(DevServerTest, HealthAnswersOkAsJson) {
    // A failed bind shows up here as -1, before it can look like a failed request.
    ASSERT_GT(server.port(), 0);
    auto res = server.client().Get("/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "{\"ok\":true}\n");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
}

TEST_F(DevServerTest, CrossOriginHeadersFollowTheOrigin) {
    struct Case {
        const char* origin;  // nullptr: no Origin header
        const char* fetchSite;  // nullptr: no Sec-Fetch-Site header
        int status;
        const char* allowOrigin;  // "" when the header must be absent
        int pageStatus = 0;       // for the page itself at "/", when it differs
    };
    // Allowed origins are plain http on a loopback name with or without a port, and the answer
    // repeats the origin exactly. https, a longer host name that merely begins with localhost, and
    // the literal "null" are refused. With an allowed Origin present, a cross-site mark does not
    // matter; without an Origin it decides.
    const Case cases[] = {
        {nullptr, nullptr, 200, ""},
        {nullptr, "same-origin", 200, ""},
        {nullptr, "none", 200, ""},
        {"http://localhost:5173", nullptr, 200, "http://localhost:5173"},
        // Vite's page on another loopback port is another site to the browser.
        {"http://localhost:5173", "cross-site", 200, "http://localhost:5173"},
        {"http://127.0.0.1", nullptr, 200, "http://127.0.0.1"},
        {"http://127.0.0.1:8080", "same-origin", 200, "http://127.0.0.1:8080"},
        {"https://localhost:5173", nullptr, 403, ""},
        {"http://evil.example", "cross-site", 403, ""},
        {"http://localhost.evil.example", nullptr, 403, ""},
        {"null", nullptr, 403, ""},
        // An <img> or a link on another site: no Origin, but marked cross-site.
        // A navigation to the page itself is fine (the browser mode's launcher
        // file is another site).
        {nullptr, "cross-site", 403, "", 200},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (c.origin) headers.emplace("Origin", c.origin);
        if (c.fetchSite) headers.emplace("Sec-Fetch-Site", c.fetchSite);
        SCOPED_TRACE(std::string(c.origin ? c.origin : "(no origin)") + " " + (c.fetchSite ? c.fetchSite : ""));
        // Each row runs against a plain read, a call that changes something and the page itself,
        // so the origin check has to cover all three kinds. The std::string in the comparisons
        // makes them compare text and not pointers.
        for (const char* path : {"/api/health", "/api/chat-session-delete?sessionId=x", "/"}) {
            auto res = path == std::string("/api/chat-session-delete?sessionId=x") ? server.client().Post(path, headers)
                                                                                    : server.client().Get(path, headers);
            ASSERT_TRUE(res);
            SCOPED_TRACE(path);
            // A pageStatus of 0 means no difference. In the last row the two API paths expect 403,
            // while "/" takes the 200 from pageStatus.
            const int status = path == std::string("/") && c.pageStatus ? c.pageStatus : c.status;
            if (status == 403) {
                EXPECT_EQ(res->status, 403);
            } else {
                // The delete call may answer with a status other than 200 for reasons of its own,
                // so an allowed request only has to avoid 403.
                EXPECT_NE(res->status, 403);
            }
            // get_header_value returns an empty string for an absent header, so "" in the table
            // also asserts that refused origins get no permission header.
            EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), c.allowOrigin);
            // These two headers are expected on allowed answers even when no Origin was sent, as
            // in the first row, where Allow-Origin itself stays empty.
            if (status == 200) {
                EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
                EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "Content-Type, X-Velmora-Secret");
            }
        }
    }
}

TEST_F(DevServerTest, OnlyLoopbackHostHeadersAreServed) {
    struct Case {
        std::string hostLine;  // the whole header line, empty for none
        bool served;
    };
    auto port = std::to_string(server.port());
    const Case cases[] = {
        {"Host: 127.0.0.1:" + port, true},
        {"Host: localhost:" + port, true},
        {"Host: LocalHost", true},
        {"Host: 127.1.2.3:" + port, true},
        {"Host: [::1]:" + port, true},
        {"Host: evil.example:" + port, false},
        {"Host: 127.0.0.1.evil.example", false},
        {"Host: localhost:" + port + "@evil.example", false},
        {"Host: 192.168.1.20:" + port, false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostLine);
        // The request is written by hand because an HTTP client would supply a well-formed Host
        // header of its own, which rules out the last rows.
        RawConnection conn(server.port());
        ASSERT_TRUE(conn.connected());
        std::string request = "GET /api/health HTTP/1.1\r\n";
        if (!c.hostLine.empty()) request += c.hostLine + "\r\n";
        // Asking the server to close ends the answer early, so readFor need not use up its 20
        // seconds.
        request += "Connection: close\r\n\r\n";
        conn.send(request);
        auto answer = conn.readFor(20s);
        EXPECT_EQ(answer.starts_with("HTTP/1.1 200"), c.served) << answer;
        if (!c.served) {
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 403")) << answer;
            // A refusal must also not carry the route's answer behind the 403.
            EXPECT_EQ(answer.find("\"ok\""), std::string::npos);
        }
    }
}

TEST_F(DevServerTest, OptionsAnswersEmptyWithCrossOriginHeaders) {
    // The last path is registered for POST only, yet OPTIONS gets 200 there: a browser's preflight
    // must succeed before it sends the real request, so the method limit does not apply to it.
    for (const char* path : {"/api/health", "/api/account-data", "/probe/post-only"}) {
        SCOPED_TRACE(path);
        auto res = server.client().Options(path, {{"Origin", "http://localhost:5173"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "");
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "http://localhost:5173");
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    }
}

TEST_F(DevServerTest, UnknownPathsAnswer404AndWrongMethods405) {
    auto client = server.client();
    auto missing = client.Get("/api/no-such-route");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    auto missingPage = client.Get("/no-such-page.js");
    ASSERT_TRUE(missingPage);
    EXPECT_EQ(missingPage->status, 404);

    // The path exists but not for GET, which sets this 405 apart from the 404 of an unknown path.
    auto wrongMethod = client.Get("/probe/post-only");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
    EXPECT_EQ(wrongMethod->body, "Method not allowed\n");

    // Two registrations share this path and the method picks between them. DELETE is not POST, so
    // it reaches the NotPost route and reads.
    auto read = client.Get("/probe/split");
    auto written = client.Post("/probe/split", "{}", "application/json");
    auto deleted = client.Delete("/probe/split");
    ASSERT_TRUE(read && written && deleted);
    EXPECT_EQ(read->body, "\"read\"\n");
    EXPECT_EQ(written->body, "\"written\"\n");
    EXPECT_EQ(deleted->body, "\"read\"\n");
}

TEST_F(DevServerTest, PageIsServedAtTheRoot) {
    auto res = server.client().Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Content-Security-Policy"), kPageContentSecurityPolicy);
    EXPECT_NE(res->body.find("<title>Velmora</title>"), std::string::npos);
    EXPECT_NE(res->body.find("<div id=\"root\">"), std::string::npos);
    auto index = server.client().Get("/index.html");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->body, res->body);

    // The module script the index names (Vite names it by its content).
    auto at = res->body.find("src=\"./assets/");
    ASSERT_NE(at, std::string::npos) << res->body;
    // at points to the start of src="./assets/ and moves past the six characters up to and
    // including the dot. From src="./assets/a.js" the substring up to the closing quote is
    // /assets/a.js, a path the client can request.
    at += std::string_view("src=\".").size();
    auto script = server.client().Get(res->body.substr(at, res->body.find('"', at) - at));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_FALSE(script->body.empty());
    auto items = server.client().Get("/items.json");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->status, 200);
    EXPECT_EQ(items->get_header_value("Content-Type"), "application/json");
}

TEST_F(DevServerTest, AnswersGoOutUncompressedWhateverTheBrowserAccepts) {
    // Compressing at the library's setting took seconds per large answer.
    const httplib::Headers browser{{"Accept-Encoding", "gzip, deflate, br"}};
    auto page = server.client().Get("/", browser);
    ASSERT_TRUE(page);
    auto at = page->body.find("src=\"./assets/");
    ASSERT_NE(at, std::string::npos) << page->body;
    at += std::string_view("src=\".").size();
    const std::string script = page->body.substr(at, page->body.find('"', at) - at);
    // Mixes embedded files with generated answers, and large with small ones, since compression
    // could be applied to one kind and not the other.
    for (const std::string& path : std::vector<std::string>{"/", script, "/items.json", "/api/health", "/probe/echo?metric=hps"}) {
        auto res = server.client().Get(path, browser);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_FALSE(res->has_header("Content-Encoding")) << path;
        // The length must match the bytes received, which also rules out a chunked answer: that
        // would have no Content-Length, and the comparison with "" would fail.
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size())) << path;
    }
    auto echo = server.client().Get("/probe/echo?metric=hps", browser);
    ASSERT_TRUE(echo);
    // The query has to survive the Accept-Encoding header as well: "hps" can come only from the
    // request, as the route's default is "dps".
    EXPECT_EQ(nlohmann::json::parse(echo->body).value("metric", ""), "hps");
}

TEST_F(DevServerTest, OnlyThePagesOwnFilesAreServed) {
    // The page routes inside itself: no path falls back to its index.
    for (const char* path : {"/inventory", "/assets", "/assets/", "/velmora.svg", "/index.htm", "/src/main.tsx",
                             "/assets/../index.html", "/%2e%2e/CMakeCache.txt", "/../../etc/passwd"}) {
        SCOPED_TRACE(path);
        // Writing the request directly keeps the dots and escapes as listed, with no client in
        // between to tidy the path.
        RawConnection conn(server.port());
        ASSERT_TRUE(conn.send(getRequest(server.port(), path)));
        auto answer = conn.readUntil("\r\n\r\n");
        // Either status will do, because a malformed path may be turned down before any file
        // lookup takes place.
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 404") || answer.starts_with("HTTP/1.1 400")) << answer;
    }
    auto posted = server.client().Post("/", "{}", "application/json");
    ASSERT_TRUE(posted);
    // Posting to the page gives 404 and not the 405 of a method-limited route.
    EXPECT_EQ(posted->status, 404);
}

TEST_F(DevServerTest, BodiesAndQueriesReadLeniently) {
    struct Case {
        std::string body;
        std::string path;
        bool malformed;
    };
    // A field of the wrong type reads as empty without making the body malformed; broken JSON and
    // JSON that is not an object do set the flag. An empty body counts as an absent one and is not
    // malformed.
    const Case cases[] = {
        {R"({"path":"C:/Games/WoW"})", "C:/Games/WoW", false},
        {R"({"path":42})", "", false},
        {"{not json", "", true},
        {R"(["path"])", "", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto res = server.client().Post("/probe/echo", c.body, "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        auto answer = nlohmann::json::parse(res->body);
        EXPECT_EQ(answer["path"], c.path);
        EXPECT_EQ(answer["malformed"], c.malformed);
    }
    // The whole value has to be a number: 12abc gives 0 and not 12, just like x or a missing
    // parameter, while -3 keeps its sign.
    const std::pair<const char*, int64_t> queries[] = {
        {"/probe/echo?zoneId=1007", 1007}, {"/probe/echo?zoneId=x", 0}, {"/probe/echo", 0},
        {"/probe/echo?zoneId=12abc", 0},   {"/probe/echo?zoneId=-3", -3},
    };
    for (const auto& [path, zone] : queries) {
        auto res = server.client().Get(path);
        ASSERT_TRUE(res);
        auto answer = nlohmann::json::parse(res->body);
        EXPECT_EQ(answer["zoneId"], zone) << path;
        EXPECT_EQ(answer["metric"], "dps") << path;
    }
}

TEST_F(DevServerTest, OversizedBodiesAre413AndTheServerGoesOn) {
    // One byte over the limit is the smallest body that must be refused.
    std::string big(maxRequestBody + 1, 'x');
    auto res = server.client().Post("/probe/echo", big, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);

    // The JSON around the filler takes 11 bytes, 9 before and 2 after, so the body is
    // maxRequestBody - 20 + 11, nine bytes under the limit. Its success also shows that the
    // refusal above left the server working.
    std::string fits = R"({"path":")" + std::string(maxRequestBody - 20, 'y') + R"("})";
    auto ok = server.client().Post("/probe/echo", fits, "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

TEST_F(DevServerTest, BrokenRequestsAndRoutesDoNotStopTheServer) {
    {
        RawConnection conn(server.port());
        conn.send("\x01\x02 garbage \r\n\r\n");
        auto answer = conn.readFor(20s);
        // The server may close without a word or answer 400; both are accepted, as the bytes are
        // not a request at all.
        EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 400")) << answer;
    }
    {
        // A body announced but never sent: the server gives up on its own.
        RawConnection conn(server.port());
        // Only 1 of the 100 announced bytes is sent, and the connection goes out of scope right
        // after, so the body can never be completed.
        conn.send("POST /probe/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{");
    }
    auto thrown = server.client().Get("/probe/throws");
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->status, 500);
    // The exception's text becomes the body, followed by a newline.
    EXPECT_EQ(thrown->body, "route broke\n");
    // A last plain request shows that the server still answers after all three disturbances.
    auto health = server.client().Get("/api/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(DevServerTest, ReportPathsAreParsedAndLogged) {
    // Has to exist before the requests, so that their log lines are captured.
    LogCapture logs;
    auto client = server.client();
    auto summary = client.Get("/api/wcl/report/ABC/fight/x/summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->status, 200);
    EXPECT_EQ(nlohmann::json::parse(summary->body), (nlohmann::json{{"code", "ABC"}, {"fightId", 0}}));
    // The fight number "x" is not numeric and becomes 0 in both the answer and the log, where a
    // numeric one such as 17 below is kept.
    EXPECT_TRUE(logs.contains("[DEV] Fight analysis request: code=ABC fightID=0 endpoint=summary"));

    auto numbered = client.Get("/api/wcl/report/XyZ9/fight/17/summary");
    ASSERT_TRUE(numbered);
    EXPECT_EQ(nlohmann::json::parse(numbered->body)["fightId"], 17);

    // A complete path with an endpoint missing from the table is 404, while the shorter path below
    // lacks the endpoint segment altogether and is 400.
    auto unknown = client.Get("/api/wcl/report/ABC/fight/3/deaths");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->body, "Unknown endpoint\n");

    auto shortPath = client.Get("/api/wcl/report/ABC/fight/3");
    ASSERT_TRUE(shortPath);
    EXPECT_EQ(shortPath->status, 400);
    EXPECT_EQ(shortPath->body, "Invalid path\n");
}

// --- event stream ---

class EventStreamTest : public DevServerTest {
protected:
    // Opens /api/events and reads up to the ": connected" greeting.
    std::unique_ptr<RawConnection> openStream() {
        // The connection stays open for as long as the caller holds the pointer, so dropping it
        // ends the stream.
        auto conn = std::make_unique<RawConnection>(server.port());
        conn->send(getRequest(server.port(), "/api/events"));
        auto head = conn->readUntil(": connected\n\n");
        // These are EXPECT checks because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_NE(head.find("HTTP/1.1 200"), std::string::npos) << head;
        EXPECT_NE(head.find("Content-Type: text/event-stream"), std::string::npos) << head;
        EXPECT_NE(head.find("Cache-Control: no-cache"), std::string::npos) << head;
        EXPECT_NE(head.find(": connected\n\n"), std::string::npos) << head;
        return conn;
    }
    // One complete event: the blank line at the end is what closes it in the event stream format,
    // so finding this text means nothing was cut off.
    static constexpr std::string_view event = "event: data-updated\ndata: {}\n\n";
};

TEST_F(EventStreamTest, TwoChangesBeforeARead_GiveOneEvent) {
    LogCapture logs;
    // Both signals are sent before any stream exists. They have to be kept until one connects, and
    // merged into a single pending change.
    app.core().dataUpdated().trySend();
    app.core().dataUpdated().trySend();
    auto stream = openStream();
    auto first = stream->readUntil(event);
    EXPECT_NE(first.find(event), std::string::npos);
    // A second event would follow the first at once; none may come.
    auto more = stream->readFor(700ms);
    EXPECT_EQ(more.find("data-updated"), std::string::npos) << more;
    EXPECT_TRUE(logs.contains("[DevServer] SSE client connected to /api/events"));
    // The log is checked as well as the stream, so a second event that was sent but arrived too
    // late to be read would still show.
    EXPECT_EQ(count(logs.text(), "[DevServer] Sending data-updated SSE event"), 1u);

    // The first signal has been consumed by now, so this one must not be merged into it.
    app.core().dataUpdated().trySend();
    EXPECT_NE(stream->readUntil(event).find(event), std::string::npos) << "a later change is a new event";
}

TEST_F(EventStreamTest, ASignalReachesOneOfSeveralStreams) {
    auto a = openStream();
    auto b = openStream();
    app.core().dataUpdated().trySend();
    // Whichever stream took it shows it at once; the other never does.
    std::string seen;
    // Each round listens 100 ms on both streams, so up to 100 rounds give about 20 seconds for the
    // event to turn up on either. The text of both goes into one string, since the test does not
    // care which stream took the signal.
    for (int i = 0; i < 100 && count(seen, "data-updated") == 0; ++i) seen += a->readFor(100ms) + b->readFor(100ms);
    // Listens a little longer after the first event, because a second copy on the other stream
    // would otherwise go unseen and the count of 1 would prove nothing.
    seen += a->readFor(500ms) + b->readFor(200ms);
    EXPECT_EQ(count(seen, "data-updated"), 1u) << seen;
}

TEST_F(EventStreamTest, AVanishedClientDoesNotSwallowTheSignal) {
    auto gone = openStream();
    // Closed before the signal is sent. If the server let the dead stream take it, the live one
    // would wait in vain, because a signal goes to one stream only.
    gone->close();
    auto live = openStream();
    app.core().dataUpdated().trySend();
    EXPECT_NE(live->readUntil(event).find(event), std::string::npos);
}

TEST_F(EventStreamTest, OpenStreamsDoNotHoldOtherRequests) {
    std::vector<std::unique_ptr<RawConnection>> streams;
    // Keeping the streams in the vector holds all 24 open at once. If each one occupied a worker
    // from a small fixed pool, the request below would find none free and run into the client's 20
    // second read timeout.
    for (int i = 0; i < 24; ++i) streams.push_back(openStream());
    // A client that sends half a request and stalls.
    RawConnection slow(server.port());
    // Breaks off inside the name of the Host header, so the server is left waiting for the rest of
    // the request while the next client is served.
    slow.send("GET /api/health HTTP/1.1\r\nHo");
    auto res = server.client().Get("/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace velmora::devserver
