#include "devserver/browser_session.hpp"

#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "devserver/call_route.hpp"
#include "devserver/dev_server.hpp"
#include "devserver/page_secret.hpp"
#include "platform/browser.hpp"
#include "platform/files.hpp"

namespace velmora::devserver {

std::string launcherPage(const std::string& address) {
    // The address is JSON-encoded for the script (with "</" broken up so it
    // cannot end the script element) and escaped for the markup: it is the
    // program's own, but neither context should have to trust that.
    std::string quoted = nlohmann::json(address).dump();
    for (auto at = quoted.find("</"); at != std::string::npos; at = quoted.find("</", at + 3))
        quoted.replace(at, 2, "<\\/");
    const std::string escaped = text::htmlEscape(address);
    return fmt::format(
        "<!doctype html>\n<html><head><meta charset=\"utf-8\">"
        "<meta name=\"referrer\" content=\"no-referrer\">"
        "<meta http-equiv=\"refresh\" content=\"0;url={1}\">"
        "<title>Velmora</title>"
        "<script>location.replace({0});</script></head>"
        "<body><p>Opening Velmora&hellip;</p></body></html>\n",
        quoted, escaped);
}

struct BrowserSession::Impl {
    App& app;
    std::filesystem::path launcherFolder;
    std::filesystem::path launcher;
    PageSecret secret = PageSecret::generate();
    DevServer server;
    std::string origin;
    std::thread serving;
    std::once_flag stopped;

    Impl(App& a, std::filesystem::path folder)
        : app(a), launcherFolder(std::move(folder)), launcher(launcherFolder / "open-velmora.html"),
          server(a, browserRoutes(), secret) {}
};

BrowserSession::BrowserSession(App& app, std::filesystem::path launcherFolder)
    : impl_(std::make_unique<Impl>(app, std::move(launcherFolder))) {}

BrowserSession::~BrowserSession() { stop(); }

Status BrowserSession::start() {
    auto& self = *impl_;
    auto port = self.server.bind({"127.0.0.1", 0});
    if (!port) return fail(port.error());
    self.origin = fmt::format("http://127.0.0.1:{}", *port);

    std::filesystem::path failedAt;
    if (int error = platform::makeFolders(self.launcherFolder, 0700, failedAt); error != 0)
        return fail(fmt::format("cannot make the folder {}: {}", text::quote(failedAt.string()),
                                std::generic_category().message(error)));
    const std::string page = launcherPage(pageAddressWithSecret(self.origin, self.secret));
    if (auto written = platform::writeFileDurably(self.launcher, page, {.mode = 0600}); !written)
        return fail(written.error());

    self.app.core().setEventSink([&self](const std::string& name, const std::string& args) {
        self.server.events().publish(name, args);
    });
    self.serving = std::thread([&self] {
        if (auto served = self.server.serve(); !served) log::line(served.error().message());
    });
    log::info("Serving Velmora's page on {}", self.origin);
    return {};
}

Status BrowserSession::openPage() {
    if (auto opened = platform::openFileInBrowser(impl_->launcher); !opened) return opened;
    log::info("Opened Velmora's page in the browser through {}", impl_->launcher.string());
    return {};
}

const std::filesystem::path& BrowserSession::launcher() const { return impl_->launcher; }

const std::string& BrowserSession::origin() const { return impl_->origin; }

void BrowserSession::stop() {
    auto& self = *impl_;
    std::call_once(self.stopped, [&self] {
        self.app.core().setEventSink(nullptr);
        self.server.stop();
        if (self.serving.joinable()) self.serving.join();
        std::error_code ignored;
        std::filesystem::remove(self.launcher, ignored);
    });
}

}  // namespace velmora::devserver
