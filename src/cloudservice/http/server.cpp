/*
 * Joins cpp-httplib to the service's RequestHandler: requests of each registered method reach
 * `dispatch`, which copies them into a Request and copies the Reply back. Errors the library
 * raises itself are given the same JSON form. Timing starts in the pre-routing handler and ends in
 * the logger, through a thread-local start. `bind` must come before `serve`, which runs until
 * `stop` is called from elsewhere.
 */
#include "cloudservice/http/server.hpp"

#include <atomic>
#include <cctype>
#include <chrono>

#include <fmt/format.h>
#include <httplib.h>

#include "cloudservice/http/web.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "net/haltable_server.hpp"
#include "platform/listening_socket.hpp"

namespace velmora::cloudservice {
namespace {

using Clock = std::chrono::steady_clock;

// When the request on this thread began; the library serves one request per
// thread at a time.
thread_local Clock::time_point requestStart{};

// The raw path only, so no query value (a code, a device) reaches the log;
// anything unprintable is shown as '?'.
std::string loggedPath(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    if (path.size() > 200) path = path.substr(0, 200) + "...";
    for (char& c : path) {
        const auto u = static_cast<unsigned char>(c);
        // The space is replaced too, so a path stays one field on one line of the log.
        if (u < 0x21 || u >= 0x7f) c = '?';
    }
    return path;
}

// The header counts only when the settings say so, since any client can write it. "a, b " gives
// "b"; an absent header or a blank last entry falls back to the connection's own address.
std::string clientAddress(const httplib::Request& req, bool trustForwardedFor) {
    if (trustForwardedFor) {
        const std::string forwarded = req.get_header_value("X-Forwarded-For");
        if (!forwarded.empty()) {
            // The proxy appends the address it saw: the last entry is the one it vouches for.
            const auto comma = forwarded.rfind(',');
            std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
            const auto first = last.find_first_not_of(' ');
            if (first != std::string::npos) return last.substr(first, last.find_last_not_of(' ') - first + 1);
        }
    }
    return req.remote_addr;
}

}  // namespace

// Handler and settings are held by reference and must outlive the server; `bind` still reads the
// settings after construction.
struct HttpServer::Impl {
    RequestHandler& handler;
    const ServerSettings& settings;
    net::HaltableServer http;
    std::atomic<bool> stopped{false};

    Impl(RequestHandler& h, const ServerSettings& c) : handler(h), settings(c) {
        const size_t threads = static_cast<size_t>(settings.threads);
        // The library takes ownership of the pool it is given.
        http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        http.set_payload_max_length(settings.maxBody);
        http.set_read_timeout(15, 0);
        http.set_write_timeout(15, 0);
        // A kept-alive connection holds a worker thread while it waits, so idle ones are closed
        // after 5 seconds to free it.
        http.set_keep_alive_timeout(5);
        http.set_keep_alive_max_count(1000);
        // Headers and body go out in separate writes; without this every
        // answer on a kept-alive connection waits for a delayed ACK.
        http.set_tcp_nodelay(true);
        http.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
        http.set_socket_options(platform::allowQuickRebind);
        http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            net::HaltableServer::refuseCompression(req);
            requestStart = Clock::now();
            // Unhandled lets the library go on to the routes below.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        auto anyRequest = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
        // The library sends HEAD requests to the GET handlers, so HEAD needs no line of its own.
        http.Get(".*", anyRequest).Post(".*", anyRequest).Put(".*", anyRequest);
        http.Patch(".*", anyRequest).Delete(".*", anyRequest).Options(".*", anyRequest);
        http.set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
                // An error the handler answered with a body is left as it is; only empty ones,
                // such as the library's refusal of a body over the limit, are filled in.
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                const Reply reply = Reply::error(res.status, net::HaltableServer::statusText(res.status));
                res.set_content(reply.body, reply.contentType);
                return httplib::Server::HandlerResponse::Handled;
            }));
        // Catches what is thrown while `dispatch` copies the request or reply; the client is told
        // nothing of the cause.
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            const Reply reply = Reply::error(500, "internal error");
            res.status = 500;
            res.set_content(reply.body, reply.contentType);
        });
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // A request refused before the pre-routing handler ran has no start and logs about 0
            // ms. Clearing the start afterwards keeps such a request from being timed from an
            // earlier one on the same thread.
            const auto start = requestStart == Clock::time_point{} ? Clock::now() : requestStart;
            requestStart = {};
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            log::info("{} {} {} {:.1f}ms", req.method, loggedPath(req.target), res.status, ms);
        });
    }

    void dispatch(const httplib::Request& req, httplib::Response& res) {
        Request request;
        request.method = req.method;
        // Taken from the raw target because the library's own path is already decoded, and an
        // encoded slash would look like a separator there. "/a%2Fb/c?x=1" gives the path
        // "/a%2Fb/c" and the query "x=1".
        request.path = req.target.substr(0, req.target.find('?'));
        request.segments = pathSegments(request.path);
        if (const auto q = req.target.find('?'); q != std::string::npos)
            request.query = req.target.substr(q + 1);
        // `emplace` does not overwrite, so a header sent more than once keeps the first value met.
        for (const auto& [name, value] : req.headers) request.headers.emplace(text::asciiLower(name), value);
        request.body = req.body;
        request.clientAddress = clientAddress(req, settings.trustForwardedFor);

        const Reply reply = handler.handle(request);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        // Answers are kept out of caches unless the handler chose otherwise, so this must follow
        // the copying of its headers.
        if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
        if (!reply.body.empty()) res.set_content(reply.body, reply.contentType);
    }
};

HttpServer::HttpServer(RequestHandler& handler, const ServerSettings& settings)
    : impl_(std::make_unique<Impl>(handler, settings)) {}

// A thread inside `serve` uses `impl_`, so `serve` must have returned before the object is gone.
HttpServer::~HttpServer() { stop(); }

// Port 0 lets the system choose, and the port it chose is returned.
Result<int> HttpServer::bind() {
    const std::string host = impl_->settings.host();
    int port = impl_->settings.port();
    // Cleared first so that a failure is not blamed on an older socket error; a failure that sets
    // none gets the general text below.
    platform::clearSocketError();
    const bool bound =
        port == 0 ? (port = impl_->http.bind_to_any_port(host)) > 0 : impl_->http.bind_to_port(host, port);
    if (bound) return port;
    const std::string cause = platform::socketErrorText();
    return fail(fmt::format("listen tcp {}: {}", impl_->settings.listen,
                            cause.empty() ? "cannot bind the address" : cause));
}

// Returns at once if `stop` came first. A listener that ends with failure counts as an error only
// when nobody asked it to stop.
Status HttpServer::serve() {
    if (impl_->stopped.load()) return {};
    if (!impl_->http.listen_after_bind() && !impl_->stopped.load()) return fail("the listener failed");
    return {};
}

void HttpServer::stop() {
    // The flag is set before the halt: in the other order `serve` could see the listener end, find
    // no stop and report a failure.
    impl_->stopped.store(true);
    impl_->http.halt();
}

}  // namespace velmora::cloudservice
