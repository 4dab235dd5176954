#include "devserver/dev_server.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

#include <httplib.h>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "core/log.hpp"
#include "devserver/connection_threads.hpp"
#include "devserver/static_files.hpp"
#include "page/embedded_files.hpp"
#include "net/haltable_server.hpp"
#include "platform/listening_socket.hpp"

namespace velmora::devserver {
namespace {

constexpr size_t maxConnectionThreads = 64;
// How long an event stream waits for a signal before it looks at its client
// and at the server's stop again.
constexpr std::chrono::milliseconds streamTick{200};
constexpr std::string_view dataUpdatedEvent = "event: data-updated\ndata: {}\n\n";
constexpr std::string_view plainText = "text/plain; charset=utf-8";

// Bytes of a shared answer handed to the socket per call.
constexpr size_t sharedSlice = size_t{1} << 20;

void write(httplib::Response& res, Answer&& answer) {
    res.status = answer.status;
    if (answer.sharedBody) {
        // Written straight from the shared text; the provider keeps it alive
        // until the response is gone.
        auto text = std::move(answer.sharedBody);
        const size_t length = text->size() + 1;
        res.set_content_provider(length, answer.contentType,
                                 [text](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= text->size()) return sink.write("\n", 1);
                                     return sink.write(text->data() + offset,
                                                       std::min(sharedSlice, text->size() - offset));
                                 });
        return;
    }
    if (answer.body.empty() && answer.contentType.empty()) return;
    // Moved, not copied: an answer's text can be large.
    res.set_content(std::string(), answer.contentType);
    res.body = std::move(answer.body);
}

Call toCall(const httplib::Request& req) {
    Call call;
    call.method = req.method;
    call.path = req.path;
    call.query = req.params;
    if (req.body.empty()) {
        call.arguments = nlohmann::json::array();  // a call without a body has no arguments
        return call;
    }
    auto parsed = nlohmann::json::parse(req.body, nullptr, false);
    if (parsed.is_object()) {
        call.body = std::move(parsed);
    } else if (parsed.is_array()) {
        call.arguments = std::move(parsed);
        call.bodyMalformed = true;
    } else {
        call.bodyMalformed = true;
    }
    return call;
}

// The library's own errors as the page has always read them: a missing page
// or route is "404 page not found".
std::string defaultErrorText(int status) {
    return status == 404 ? "404 page not found" : net::HaltableServer::statusText(status);
}

}  // namespace

struct DevServer::Impl {
    App& app;
    Bindings bindings;
    Backend backend{app, bindings};
    RouteTable routes;
    std::optional<PageSecret> secret;
    EventHub events;
    net::HaltableServer server;

    Impl(App& a, RouteTable r, std::optional<PageSecret> s)
        : app(a), bindings(a), routes(std::move(r)), secret(std::move(s)) {
        server.new_task_queue = [] { return new ConnectionThreads(maxConnectionThreads); };
        server.set_payload_max_length(maxRequestBody);
        server.set_keep_alive_timeout(2);
        // Headers and body go out in separate writes; without this every
        // answer on a kept-alive connection waits for a delayed ACK (~40 ms).
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(100);
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            net::HaltableServer::refuseCompression(req);
            return guard(req, res);
        });
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
        server.Get(".*", handler).Post(".*", handler).Put(".*", handler);
        server.Patch(".*", handler).Delete(".*", handler);
        server.set_error_handler(httplib::Server::HandlerWithResponse(
            [](const httplib::Request&, httplib::Response& res) {
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                res.set_content(defaultErrorText(res.status) + "\n", std::string(plainText));
                return httplib::Server::HandlerResponse::Handled;
            }));
        server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            write(res, Answer::error(500, "internal error"));
        });
    }

    // Loopback Host only, no request from another site, cross-origin headers, OPTIONS.
    httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res) {
        using R = httplib::Server::HandlerResponse;
        if (!isLoopbackHost(req.get_header_value("Host"))) {
            write(res, Answer::error(403, "forbidden: not a loopback host"));
            return R::Handled;
        }
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", fmt::format("Content-Type, {}", kPageSecretHeader));
        // An <img> or a link on another site sends no Origin, but the browser
        // marks it cross-site; only a loopback page (Vite's) may call across
        // sites. The page's own files may come from anywhere: the browser mode's
        // launcher file is another site, and a page holds nothing without its key.
        if (req.get_header_value("Sec-Fetch-Site") == "cross-site" && !req.has_header("Origin") &&
            req.path.starts_with("/api/")) {
            write(res, Answer::error(403, "forbidden: cross-site request"));
            return R::Handled;
        }
        if (req.has_header("Origin")) {
            auto origin = req.get_header_value("Origin");
            // A page of another site may not even send simple requests that change settings.
            if (!isLoopbackOrigin(origin)) {
                write(res, Answer::error(403, "forbidden: cross-origin request"));
                return R::Handled;
            }
            res.set_header("Access-Control-Allow-Origin", origin);
        }
        if (req.method == "OPTIONS") {
            res.status = 200;
            return R::Handled;
        }
        return R::Unhandled;
    }

    void dispatch(const httplib::Request& req, httplib::Response& res) {
        auto found = routes.find(req.path, req.method);
        if (found.outcome == RouteTable::Outcome::MethodNotAllowed) {
            return write(res, Answer::error(405, "Method not allowed"));
        }
        if (found.outcome == RouteTable::Outcome::NoSuchPath) {
            StaticFile file;
            bool isPage = !req.path.starts_with("/api/") && (req.method == "GET" || req.method == "HEAD");
            if (!isPage || !findStaticFile(req.path, file)) return write(res, Answer::error(404, defaultErrorText(404)));
            res.set_header("Cache-Control", "no-cache");
            res.set_header("Content-Security-Policy", std::string(kPageContentSecurityPolicy));
            return res.set_content(std::string(file.body), std::string(file.contentType));
        }
        if (found.access == Access::PageSecret &&
            !(secret && secret->accepts(req.get_header_value(std::string(kPageSecretHeader))))) {
            return write(res, Answer::error(401, "unauthorized: this page does not hold this run's key; "
                                                 "open Velmora's page from the address Velmora gives"));
        }
        Answer answer;
        try {
            answer = (*found.handler)(backend, toCall(req));
        } catch (const std::exception& e) {
            answer = Answer::error(500, e.what());
        }
        if (answer.eventStream) return streamEvents(res);
        if (answer.pageEventStream) return streamPageEvents(res);
        write(res, std::move(answer));
    }

    // Every event of the program, from the moment the page connects.
    void streamPageEvents(httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Connection", "keep-alive");
        res.set_chunked_content_provider(
            "text/event-stream", [this, cursor = events.end(), greeted = false](size_t, httplib::DataSink& sink) mutable {
                if (!greeted) {
                    greeted = true;
                    constexpr std::string_view connected = ": connected\n\n";
                    return sink.write(connected.data(), connected.size());
                }
                if (!sink.is_writable()) return false;
                auto event = events.next(cursor, streamTick);
                if (!event) return true;
                const std::string text = fmt::format("event: {}\ndata: {}\n\n", event->name, event->argsJson);
                return sink.write(text.data(), text.size());
            });
    }

    void streamEvents(httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Connection", "keep-alive");
        log::line("[DevServer] SSE client connected to /api/events");
        res.set_chunked_content_provider(
            "text/event-stream", [this, greeted = false](size_t, httplib::DataSink& sink) mutable {
                if (!greeted) {
                    greeted = true;
                    constexpr std::string_view connected = ": connected\n\n";
                    return sink.write(connected.data(), connected.size());
                }
                // is_writable() also notices a client that closed its side.
                if (!sink.is_writable()) return false;
                auto& signals = app.core().dataUpdated();
                if (!signals.waitFor(streamTick)) return true;
                // A signal reaches one stream: when this client is gone, hand it on.
                if (!sink.is_writable()) {
                    signals.trySend();
                    return false;
                }
                log::line("[DevServer] Sending data-updated SSE event");
                if (!sink.write(dataUpdatedEvent.data(), dataUpdatedEvent.size())) {
                    signals.trySend();
                    return false;
                }
                return true;
            });
    }
};

DevServer::DevServer(App& app, RouteTable routes, std::optional<PageSecret> secret)
    : impl_(std::make_unique<Impl>(app, std::move(routes), std::move(secret))) {}

EventHub& DevServer::events() { return impl_->events; }

DevServer::~DevServer() { stop(); }

Result<int> DevServer::bind(const ListenAddress& address) {
    auto& server = impl_->server;
    int port = address.port;
    platform::clearSocketError();
    bool bound = port == 0 ? (port = server.bind_to_any_port(address.host)) > 0
                           : server.bind_to_port(address.host, port);
    if (bound) return port;
    const std::string cause = platform::socketErrorText();
    return fail(fmt::format("listen tcp {}:{}: {}", address.host, address.port,
                            cause.empty() ? "cannot bind the address" : cause));
}

Status DevServer::serve() {
    if (!impl_->server.listen_after_bind()) return fail("dev server stopped: the listener failed");
    return {};
}

void DevServer::stop() {
    impl_->server.halt();
}

}  // namespace velmora::devserver
