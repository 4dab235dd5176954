/*
 * Runs the app with its page in an ordinary web browser, from start-up to shutdown, on the calling
 * thread. runBrowserMode starts the session, hands the app a BrowserHost and then waits: in the
 * GTK main loop when there is a display, on a condition variable when there is none. A call that
 * needs a folder blocks its own thread while the chooser runs on the main thread; the two sides
 * meet in a shared Wait record under the host's mutex. Once the main loop ends, blocked calls are
 * answered before the session and the app are taken down.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtk/gtk.h>

#include "app/app.hpp"
#include "app/window_host.hpp"
#include "core/log.hpp"
#include "devserver/browser_session.hpp"
#include "platform/dialogs.hpp"
#include "platform/paths.hpp"
#include "platform/stop_signals.hpp"
#include "shell/desktop_session.hpp"
#include "shell/gtk_tray.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"

namespace velmora::shell {
namespace {

// Long enough for the answer to the page's quit request to reach it.
constexpr auto kQuitDelay = std::chrono::milliseconds(300);

// The browser mode's context handle: "show" opens the page again, "quit"
// ends the run, and the folder chooser is the toolkit's own when a display
// exists. Any thread.
class BrowserHost final : public WindowHost, public std::enable_shared_from_this<BrowserHost> {
public:
    // The session is held by reference and must outlive the calls made through this host;
    // runBrowserMode detaches the host before it stops the session.
    BrowserHost(devserver::BrowserSession& session, bool display) : session_(session), display_(display) {}

    void show() override {
        if (auto opened = session_.openPage(); !opened) log::info("Warning: {}", opened.error().message());
    }
    void hide() override {}

    void quit() override {
        {
            std::lock_guard lock(mutex_);
            if (quitRequested_) return;
            quitRequested_ = true;
        }
        if (display_) {
            // The delay is a one-shot timer, so the loop keeps turning meanwhile. A quit asked
            // before gtk_main has begun stays queued until the loop runs, so gtk_main_quit is not
            // called too early.
            runOnMain([] {
                g_timeout_add(static_cast<guint>(kQuitDelay.count()), [](gpointer) {
                    gtk_main_quit();
                    return G_SOURCE_REMOVE;
                }, nullptr);
            });
        }
        changed_.notify_all();
    }

    // Without a display: blocks until quit() was asked.
    void waitForQuit() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return quitRequested_; });
        // Let go of the mutex before the pause, so other calls into the host are not held up by
        // it.
        lock.unlock();
        std::this_thread::sleep_for(kQuitDelay);
    }

    // Blocks until answer() or closeDialogs() fills in the Wait. Call it from a thread other than
    // the main one, which has to stay free to show the chooser.
    Result<std::string> selectDirectory(const std::string& title) override {
        if (!display_)
            return fail("no folder dialog can be shown here: type the folder's path in the field instead");
        auto wait = std::make_shared<Wait>();
        {
            std::lock_guard lock(mutex_);
            // Checked under the same lock that registers the wait: closeDialogs either finds the
            // wait in the list or makes the call fail here, so no caller is left waiting on an
            // ended loop.
            if (closing_) return fail("Velmora is closing");
            waits_.push_back(wait);
        }
        runOnMain([self = shared_from_this(), wait, title] {
            auto close = platform::chooseFolder(nullptr, title, [self, wait](Result<std::string> answer) {
                self->answer(wait, std::move(answer));
            });
            std::lock_guard lock(self->mutex_);
            // The callback may already have answered by now; the closer is then of no use and is
            // dropped.
            if (!wait->answer) wait->close = std::move(close);
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return wait->answer.has_value(); });
        return std::move(*wait->answer);
    }

    // UI thread, once the main loop has ended: open choosers close and every
    // waiting call gets its answer, so nothing blocks the shutdown.
    void closeDialogs() {
        std::vector<std::function<void()>> closers;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            for (auto& wait : waits_)
                if (wait->close) closers.push_back(std::move(wait->close));
        }
        // Called without the mutex, because closing a chooser may run its callback, and answer()
        // locks the same mutex and erases from waits_.
        for (auto& close : closers) close();
        std::lock_guard lock(mutex_);
        for (auto& wait : waits_)
            if (!wait->answer) wait->answer = fail("Velmora is closing");
        waits_.clear();
        changed_.notify_all();
    }

private:
    struct Wait {
        std::optional<Result<std::string>> answer;  // under mutex_
        std::function<void()> close;
    };

    void answer(const std::shared_ptr<Wait>& wait, Result<std::string> value) {
        std::lock_guard lock(mutex_);
        // The first answer stands, so one that comes after closeDialogs has failed the call is
        // dropped.
        if (!wait->answer) wait->answer = std::move(value);
        wait->close = nullptr;
        std::erase(waits_, wait);
        changed_.notify_all();
    }

    devserver::BrowserSession& session_;
    const bool display_;
    std::mutex mutex_;
    // Shared by waitForQuit and the selectDirectory calls, hence notify_all and a predicate in
    // each wait.
    std::condition_variable changed_;
    bool quitRequested_ = false;
    bool closing_ = false;
    std::vector<std::shared_ptr<Wait>> waits_;
};

}  // namespace

Status runBrowserMode(App& app, const BrowserModeOptions& options) {
    platform::StopSignals stopSignals;
    const bool display = options.useDisplay && gtk_init_check(nullptr, nullptr);
    devserver::BrowserSession session(app, platform::runtimeFolder());
    // Returns before the start-up thread exists; leaving the function later with that thread
    // unjoined would terminate the program.
    if (auto started = session.start(); !started) return started;

    auto host = std::make_shared<BrowserHost>(session, display);
    app.window().attachWindow(host);
    std::thread startup([&app] { app.startup(false); });
    stopSignals.watch([&app] {
        log::line("Stop signal received, shutting down...");
        app.window().QuitApp();
    });

    if (options.openBrowser) {
        if (auto opened = session.openPage(); !opened)
            log::info("{}; open {} in a web browser to use Velmora", opened.error().message(),
                      session.launcher().string());
    } else {
        log::info("Open {} in a web browser to use Velmora", session.launcher().string());
    }

    if (display) {
        std::unique_ptr<Tray> tray;
        if (hasSessionBus()) {
            tray = std::make_unique<Tray>(
                appFolder("icons"),
                Tray::Actions{.show = [host] { host->show(); },
                              .quit = [&app] { app.window().QuitApp(); },
                              .hostChanged = [&app](bool shown) { app.window().trayReady().store(shown); }});
        } else {
            log::line("Warning: no D-Bus session bus; running without a tray icon");
        }
        gtk_main();
        host->closeDialogs();
        tray.reset();
    } else {
        log::line("No display: Velmora runs without a tray icon until Ctrl+C or Quit in the page");
        host->waitForQuit();
    }

    app.window().attachWindow(nullptr);
    app.cancelRequests();
    session.stop();
    // The join comes before app.shutdown(), so start-up work is no longer running when the app is
    // taken down.
    startup.join();
    app.shutdown();
    return {};
}

}  // namespace velmora::shell
