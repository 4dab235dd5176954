/*
 * Exercises perform() against a real HTTP server on the loopback address, plus the two URL
 * escaping functions. The fixture registers its routes and starts a new server for each test; a
 * request then goes through the client to a handler and back, and the test looks at the response,
 * the callbacks or the error. An HTTP status such as 404 or 500 is a successful result, while
 * time-outs, refused connections, size limits and aborts are errors. Stalled handlers share a
 * release flag with the server's tear-down, which sets it before joining the serving thread.
 */
#include "net/http_client.hpp"
#include "support/listening_port.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

namespace velmora::net {
namespace {

using namespace std::chrono_literals;

// A cpp-httplib server on a free loopback port, serving from its own thread.
class LoopbackServer {
public:
    LoopbackServer() = default;
    // Destroying a std::thread that is still joinable ends the program, so the join in stop() has
    // to happen before the members go.
    ~LoopbackServer() { stop(); }

    httplib::Server& server() { return server_; }

    // Routes must be registered beforehand, since requests may be served as soon as this returns.
    // The ASSERT macros need a void function and leave only this one; a fatal failure during SetUp
    // makes GoogleTest skip the test body.
    void start() {
        // Binding is separate from listening so that the port number is known before the thread
        // starts. The listen call then blocks that thread until stop().
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is a no-op until the loop runs, so wait for it.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(server_.is_running());
    }
    // The order matters: release() wakes stalled handlers, stop() ends the accept loop, and only
    // then can the join finish promptly. The joinable() check allows a second call and a start
    // that failed before the thread existed.
    void stop() {
        release();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Usable only after start(), as the port is 0 until then. The path must bring its own leading
    // slash.
    std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }

    // Handlers that stall wait here, so tear-down never waits for a long sleep.
    void stall(std::chrono::milliseconds limit) {
        // The predicate makes the wait return at once when the release has already happened, and
        // guards against spurious wake-ups.
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, limit, [this] { return isReleased_; });
    }
    void release() {
        // Setting the flag under the lock keeps a handler from checking it, missing the
        // notification and then sleeping out its full limit.
        std::lock_guard lock(mutex_);
        isReleased_ = true;
        released_.notify_all();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    // Never reset, so after one release later stalls on this server return immediately.
    bool isReleased_ = false;
};

// A socket that accepts connections into its backlog and never answers.
std::string bigBody(size_t size) {
    // Byte i is the letter at i % 26, so lost or misplaced pieces show up in a comparison. The
    // piece at offset 10'000, for instance, begins with 'q', because 10'000 % 26 is 16.
    std::string body(size, 'x');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_header("X-Reply", "yes");
            res.set_content("body " + req.matches[1].str(), "text/plain");
        });
        // Joins method, token, content type and body with single spaces. A header that was not
        // sent leaves an empty place, which shows as two spaces in a row.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.get_header_value("X-Token") + " " +
                                req.get_header_value("Content-Type") + " " + req.body,
                            "text/plain");
        };
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
        s.Get("/echo", echo);
        // Holds the answer back for up to 30 seconds, or until the server is stopped.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            server_.stall(30s);
            res.set_content("late", "text/plain");
        });
        // The complete body is set at once, so the answer carries a Content-Length; the chunked
        // route below sends the same bytes without one.
        s.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(bigBody(300'000), "application/octet-stream");
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            // The server calls this provider repeatedly with the number of bytes written so far.
            // Thirty pieces of 10'000 bytes make up the body, and the call at offset 300'000 ends
            // it. Returning the result of write() stops the provider when the client has gone.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 300'000) {
                    sink.done();
                    return true;
                }
                const std::string piece = bigBody(300'000).substr(offset, 10'000);
                return sink.write(piece.data(), piece.size());
            });
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/status/200"); });
        server_.start();
    }

    LoopbackServer server_;
};

TEST_F(HttpClientTest, PassesEveryStatusThroughWithBodyAndHeaders) {
    for (int status : {200, 201, 204, 400, 401, 404, 429, 500, 502, 503}) {
        auto response = perform({.url = server_.url("/status/" + std::to_string(status))});
        ASSERT_TRUE(response) << status << ": " << response.error().message();
        EXPECT_EQ(response->status, status);
        // A 204 answer has no body by definition, so the text set by the handler does not arrive.
        if (status != 204) {
            EXPECT_EQ(response->body, "body " + std::to_string(status));
            EXPECT_EQ(response->contentLength, static_cast<int64_t>(response->body.size()));
        }
        // The server sends "X-Reply", so this lookup shows that header names are matched without
        // regard to case. A missing header reads as an empty string.
        EXPECT_EQ(response->header("x-reply"), "yes");
        EXPECT_EQ(response->header("X-Missing"), "");
    }
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBody) {
    struct Case {
        std::string method;
        std::string body;
    };
    for (const auto& c : std::vector<Case>{{"GET", ""}, {"POST", R"({"a":1})"}, {"PUT", "put body"},
                                           {"DELETE", ""}, {"POST", ""}}) {
        Request request{.method = c.method, .url = server_.url("/echo"), .body = c.body};
        request.headers = {{"X-Token", "secret"}, {"Content-Type", "application/json"}};
        auto response = perform(request);
        ASSERT_TRUE(response) << c.method << ": " << response.error().message();
        EXPECT_EQ(response->status, 200);
        // With an empty body the expected text still ends in the separating space.
        EXPECT_EQ(response->body, c.method + " secret application/json " + c.body);
    }
}

TEST_F(HttpClientTest, LargeUploadIsSentWhole) {
    const std::string body = bigBody(2'000'000);
    Request request{.method = "POST", .url = server_.url("/echo"), .body = body};
    request.headers = {{"Content-Type", "text/plain"}};
    auto response = perform(request);
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->status, 200);
    // The two spaces after POST mark the X-Token header, which this request does not send.
    EXPECT_EQ(response->body, "POST  text/plain " + body);
}

TEST_F(HttpClientTest, TimeOutCoversAnAnswerThatNeverComes) {
    velmora::testing::ListeningPort silent;
    // Covers two kinds of silence: a handler that has read the request but holds its answer, and a
    // listening port on which nothing replies.
    const std::vector<std::string> urls = {server_.url("/slow"),
                                           "http://127.0.0.1:" + std::to_string(silent.port()) + "/"};
    for (const auto& url : urls) {
        const auto started = std::chrono::steady_clock::now();
        auto response = perform({.url = url, .timeout = 500ms});
        const auto elapsed = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(response) << url;
        EXPECT_EQ(response.error().message(), "Timeout was reached");
        // Ten seconds is generous next to the 500 ms time-out yet well below the 30-second stall,
        // so waiting for the server to answer would fail the check.
        EXPECT_LT(elapsed, 10s) << url;
    }
}

TEST_F(HttpClientTest, RefusedConnectionIsAnError) {
    int port = 0;
    {
        // The listener lives only inside this block. Its port number outlives it and gives the
        // request an address where nothing is listening any more.
        velmora::testing::ListeningPort closed;
        port = closed.port();
    }
    auto response = perform({.url = "http://127.0.0.1:" + std::to_string(port) + "/", .timeout = 5s});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().message(), "Couldn't connect to server");
}

// With a Content-Length the excess can be known before the body; in a chunked answer it shows only
// as the bytes are counted. Both must end in the same error, whether the body is collected or
// streamed.
TEST_F(HttpClientTest, BodiesOverTheLimitFailWithAndWithoutContentLength) {
    for (const char* path : {"/sized", "/chunked"}) {
        for (bool streamed : {false, true}) {
            Request request{.url = server_.url(path), .maxResponseBytes = 100'000};
            int64_t handed = 0;
            if (streamed) {
                request.onData = [&](std::string_view chunk) {
                    handed += static_cast<int64_t>(chunk.size());
                    return true;
                };
            }
            auto response = perform(request);
            ASSERT_FALSE(response) << path;
            EXPECT_EQ(response.error().message(), "Maximum file size exceeded") << path;
            // Pieces within the limit may have been handed over before the failure, but no byte
            // beyond it.
            EXPECT_LE(handed, 100'000);
        }
        // The limit is inclusive: a body of exactly 300'000 bytes passes.
        auto whole = perform({.url = server_.url(path), .maxResponseBytes = 300'000});
        ASSERT_TRUE(whole) << path << ": " << whole.error().message();
        EXPECT_EQ(whole->body, bigBody(300'000));
    }
}

TEST_F(HttpClientTest, StreamsToOnDataWithProgress) {
    struct Case {
        const char* path;
        int64_t announced;
    };
    // Without a Content-Length the size is unknown and reported as -1, both in the response and as
    // the total given to onProgress.
    for (const auto& c : {Case{"/sized", 300'000}, Case{"/chunked", -1}}) {
        std::string collected;
        std::vector<std::pair<int64_t, int64_t>> progress;
        Request request{.url = server_.url(c.path)};
        request.onData = [&](std::string_view chunk) {
            collected.append(chunk);
            return true;
        };
        request.onProgress = [&](int64_t received, int64_t total) {
            progress.emplace_back(received, total);
            return true;
        };
        auto response = perform(request);
        ASSERT_TRUE(response) << c.path << ": " << response.error().message();
        EXPECT_EQ(response->status, 200);
        // Once onData takes the bytes, the response keeps no second copy.
        EXPECT_TRUE(response->body.empty());
        EXPECT_EQ(response->contentLength, c.announced);
        EXPECT_EQ(collected, bigBody(300'000));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().first, 300'000);
        for (size_t i = 0; i < progress.size(); ++i) {
            EXPECT_EQ(progress[i].second, c.announced);
            if (i > 0) {
                // The count must grow strictly, so a progress report without new bytes would fail
                // here.
                EXPECT_GT(progress[i].first, progress[i - 1].first);
            }
        }
    }
}

// Only onData diverts the body; watching progress alone must leave it in the response.
TEST_F(HttpClientTest, ProgressWithoutOnDataKeepsTheBody) {
    int64_t last = 0;
    Request request{.url = server_.url("/sized")};
    request.onProgress = [&](int64_t received, int64_t) {
        last = received;
        return true;
    };
    auto response = perform(request);
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->body, bigBody(300'000));
    EXPECT_EQ(last, 300'000);
}

TEST_F(HttpClientTest, CallbacksAbortTheTransfer) {
    for (bool viaProgress : {false, true}) {
        for (const char* path : {"/sized", "/chunked"}) {
            // The first call gives 1 < 2 and continues, the second gives 2 < 2 and aborts. A final
            // count of 2 therefore also shows that no callback runs after the refusal.
            int calls = 0;
            Request request{.url = server_.url(path)};
            if (viaProgress) {
                request.onProgress = [&](int64_t, int64_t) { return ++calls < 2; };
            } else {
                request.onData = [&](std::string_view) { return ++calls < 2; };
            }
            auto response = perform(request);
            ASSERT_FALSE(response) << path;
            EXPECT_EQ(response.error().message(), "Operation was aborted by an application callback");
            EXPECT_EQ(calls, 2);
        }
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
    auto plain = perform({.url = server_.url("/redirect")});
    ASSERT_TRUE(plain);
    // A redirect that is not followed is an ordinary result, not an error.
    EXPECT_EQ(plain->status, 302);

    Request request{.url = server_.url("/redirect")};
    request.followRedirects = true;
    auto followed = perform(request);
    ASSERT_TRUE(followed) << followed.error().message();
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->body, "body 200");
    EXPECT_EQ(followed->header("X-Reply"), "yes");
    // Headers belong to the last answer alone, so the Location from the 302 must not linger.
    EXPECT_EQ(followed->header("Location"), "");
}

TEST_F(HttpClientTest, OtherSchemesAreRefused) {
    auto response = perform({.url = "file:///etc/passwd"});
    ASSERT_FALSE(response);
    // The message names the protocol, so the failure does not come from a missing or unreadable
    // file.
    EXPECT_EQ(response.error().message(), "Unsupported protocol");
}

TEST_F(HttpClientTest, ConcurrentRequestsFromManyThreads) {
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing t. Each thread
        // asks for its own status, 200 to 207, so an answer delivered to the wrong thread is not
        // counted; 8 threads with 5 requests each give 40.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                auto response = perform({.url = server_.url("/status/" + std::to_string(200 + t))});
                if (response && response->status == 200 + t) ++good;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 40);
}

// On the redirect route the callback must report 200 and not the 302 before it. Returning false
// from it refuses the answer, which ends the transfer with the abort error before any body data.
TEST_F(HttpClientTest, OnResponseSeesTheFinalStatusOnceBeforeTheBody) {
    struct Case {
        std::string path;
        bool follow;
        long status;
        bool accept;
    };
    const Case cases[] = {
        {"/sized", false, 200, true},
        {"/chunked", false, 200, true},
        {"/status/404", false, 404, false},
        {"/status/204", false, 204, true},  // no body: announced after the exchange
        {"/redirect", true, 200, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        Request request{.url = server_.url(c.path)};
        request.followRedirects = c.follow;
        request.onResponse = [&](long status, int64_t length) {
            calls.push_back("response " + std::to_string(status) + " " + std::to_string(length));
            return c.accept;
        };
        request.onData = [&](std::string_view) {
            // Consecutive data calls are merged into one entry, so the list shows the order of
            // events however many pieces arrive.
            if (calls.empty() || calls.back() != "data") calls.push_back("data");
            return true;
        };
        auto response = perform(request);
        ASSERT_FALSE(calls.empty()) << c.path;
        EXPECT_TRUE(calls[0].starts_with("response " + std::to_string(c.status) + " ")) << c.path << calls[0];
        if (c.path == "/sized") {
            EXPECT_EQ(calls[0], "response 200 300000");
        } else if (c.path == "/chunked") {
            EXPECT_EQ(calls[0], "response 200 -1");
        }
        if (c.accept) {
            ASSERT_TRUE(response) << c.path << ": " << response.error().message();
            EXPECT_EQ(response->status, c.status);
            // At most one response entry and one merged data entry; a second announcement around a
            // body would make three.
            EXPECT_LE(calls.size(), 2u) << c.path;
        } else {
            ASSERT_FALSE(response) << c.path;
            EXPECT_EQ(response.error().message(), "Operation was aborted by an application callback");
            EXPECT_EQ(calls.size(), 1u) << "no body after a refused response";
        }
    }
}

TEST_F(HttpClientTest, CancelAbortsATransferThatWaits) {
    std::stop_source early;
    // The stop is requested before perform() is called, so a token that is already stopped must
    // also abort a request that would otherwise succeed.
    early.request_stop();
    auto refused = perform({.url = server_.url("/sized"), .cancel = early.get_token()});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Operation was aborted by an application callback");

    std::stop_source later;
    std::thread canceller([&] {
        // The pause gives the request time to reach the stalled handler, so that the stop arrives
        // during the wait.
        std::this_thread::sleep_for(200ms);
        later.request_stop();
    });
    // Without the cancel this would end only with the server's 30-second stall.
    auto response = perform({.url = server_.url("/slow"), .timeout = 60s, .cancel = later.get_token()});
    // Must precede the assertions: a failing ASSERT returns from the test, and leaving with an
    // unjoined thread would terminate the program.
    canceller.join();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().message(), "Operation was aborted by an application callback");
}

// The two forms differ only for a space, %20 in a path and + in a query. A literal plus becomes
// %2B in both, so it cannot be read back as a space. Slashes are escaped as well, which keeps
// "../a/b" a single segment. Other text is escaped byte by byte in UTF-8: Æ is C3 86 and becomes
// %C3%86.
TEST(Escaping, PathSegmentsAndQueryValues) {
    struct Case {
        std::string input, segment, query;
    };
    const std::vector<Case> cases = {
        {"Pyrewood Village", "Pyrewood%20Village", "Pyrewood+Village"},
        {"Mr Smith", "Mr%20Smith", "Mr+Smith"},
        {"plain-Name_1.2~", "plain-Name_1.2~", "plain-Name_1.2~"},
        {"../a/b?c=d&e#f", "..%2Fa%2Fb%3Fc%3Dd%26e%23f", "..%2Fa%2Fb%3Fc%3Dd%26e%23f"},
        {"Zul'jin+%", "Zul%27jin%2B%25", "Zul%27jin%2B%25"},
        {"Ærøy", "%C3%86r%C3%B8y", "%C3%86r%C3%B8y"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapePathSegment(c.input), c.segment) << c.input;
        EXPECT_EQ(escapeQueryValue(c.input), c.query) << c.input;
    }
}

}  // namespace
}  // namespace velmora::net
