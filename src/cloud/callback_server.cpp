#include "cloud/callback_server.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "cloud/sign_in.hpp"
#include "core/log.hpp"
#include "platform/listening_socket.hpp"

namespace velmora::cloud {

struct CallbackServer::Impl {
    Handler handler;
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> serving{false};
    std::atomic<bool> loopEnded{false};
    uint16_t port = 0;
};

CallbackServer::CallbackServer(Handler handler) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    auto route = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = firstQueryValue(req.target, "token");
        const std::string error = firstQueryValue(req.target, "error");
        const std::string state = firstQueryValue(req.target, "state");
        res.status = 200;
        res.set_content(impl_->handler(CallbackQuery{token, error, state}), "text/html");
    };
    const std::string path(kAuthCallbackPath);
    impl_->http.Get(path, route);
    impl_->http.Post(path, route);
    impl_->http.Put(path, route);
    impl_->http.Delete(path, route);
    impl_->http.Patch(path, route);
    impl_->http.Options(path, route);
    // A second listener on the same port must fail rather than share the callbacks.
    impl_->http.set_socket_options(platform::allowQuickRebind);
}

CallbackServer::~CallbackServer() { shutdown(); }

Status CallbackServer::start(std::string_view host, uint16_t port) {
    if (impl_->serving.load()) return fail("callback server already started");
    const std::string hostText(host);
    platform::clearSocketError();
    int bound = 0;
    if (port == 0) {
        bound = impl_->http.bind_to_any_port(hostText);
    } else {
        bound = impl_->http.bind_to_port(hostText, port) ? port : -1;
    }
    if (bound <= 0) {
        const std::string cause = platform::socketErrorText();
        return fail(fmt::format("listen tcp {}:{}: bind: {}", host, port,
                                cause.empty() ? "cannot open the listener" : cause));
    }
    impl_->port = static_cast<uint16_t>(bound);
    impl_->serving.store(true);
    impl_->thread = std::thread([impl = impl_.get()] {
        log::info("Auth callback server listening on {}:{}", kAuthCallbackHost, impl->port);
        if (!impl->http.listen_after_bind() && impl->serving.load()) log::line("Auth server error: listener failed");
        impl->loopEnded.store(true);
    });
    return {};
}

uint16_t CallbackServer::port() const { return impl_->port; }

bool CallbackServer::serving() const { return impl_->serving.load(); }

void CallbackServer::shutdown() {
    if (!impl_->thread.joinable()) return;
    impl_->serving.store(false);
    // stop() is a no-op until the accept loop runs; wait for one or the other.
    while (!impl_->loopEnded.load() && !impl_->http.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->http.stop();
    impl_->thread.join();
}

}  // namespace velmora::cloud
