/*
 * Runs the page in a native GTK window and carries calls from other threads over to the UI thread.
 * runWindow wires the app, the bridge, the tray and the web view together, then stays in the main
 * loop until the window is destroyed. The app can refuse a close in the delete-event handler and
 * in the host's quit; a close that goes through reaches onDestroy, which stops the loop. File
 * dialogs block the calling thread on a Wait record until an answer comes or the window goes.
 * Shutdown then follows a fixed order, so calls in flight end before what they use.
 */
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app.hpp"
#include "app/window_host.hpp"
#include "core/log.hpp"
#include "page/embedded_files.hpp"
#include "platform/dialogs.hpp"
#include "platform/files.hpp"
#include "platform/glib_owner.hpp"
#include "platform/paths.hpp"
#include "shell/bridge.hpp"
#include "shell/desktop_session.hpp"
#include "shell/gtk_tray.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"
#include "shell/web_view.hpp"

namespace velmora::shell {
namespace {

// The size the window returns to when it is un-maximised, since runWindow maximises it at start.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// The shell's context handle given to the app. State is touched on the UI
// thread only; calls from other threads are handed over to it.
class GtkWindowHost final : public WindowHost, public std::enable_shared_from_this<GtkWindowHost> {
public:
    explicit GtkWindowHost(App& app) : app_(app) {}

    void setWindow(GtkWindow* window) { window_ = window; }
    GtkWindow* window() const { return window_; }
    // Also false once the window is gone, so hostChanged checks window() as well to tell a hidden
    // window from a destroyed one.
    bool visible() const { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }

    void show() override {
        // The captured shared pointer keeps the host alive until the queued work has run.
        runOnMain([self = shared_from_this()] {
            if (!self->window_) return;
            gtk_widget_show(GTK_WIDGET(self->window_));
            // Showing alone would leave a minimised window minimised; present then asks for it to
            // be raised and focused.
            gtk_window_deiconify(self->window_);
            gtk_window_present(self->window_);
        });
    }

    void hide() override {
        runOnMain([self = shared_from_this()] {
            if (self->window_) gtk_widget_hide(GTK_WIDGET(self->window_));
        });
    }

    void quit() override {
        runOnMain([self = shared_from_this()] {
            // The close rule is asked first, as for every close.
            if (!self->window_ || self->app_.window().onBeforeClose()) return;
            // Destroying sends "destroy" but no "delete-event", so the close rule is not asked a
            // second time; onDestroy then ends the main loop.
            gtk_widget_destroy(GTK_WIDGET(self->window_));
        });
    }

    Result<std::string> selectDirectory(const std::string& title) override {
        return waitForDialog("the folder dialog", [title](GtkWindow* window, platform::FolderChosen done) {
            return platform::chooseFolder(window, title, std::move(done));
        });
    }

    Result<std::string> saveFile(const std::string& suggestedName, const std::string& content) override {
        // Only a bare file name: the page does not choose the folder.
        std::string name = std::filesystem::path(suggestedName).filename().string();
        // For "a/report.csv" the name is "report.csv", but "a/" gives an empty name and "a/.."
        // gives "..". Neither can name a file, so they fall back to export.txt.
        if (name.empty() || name == "." || name == "..") name = "export.txt";
        auto chosen = waitForDialog("the save dialog", [name](GtkWindow* window, platform::FolderChosen done) {
            return platform::chooseSaveFile(window, "Save Export", name, std::move(done));
        });
        // A failed or empty answer goes back as it is, and nothing is written.
        if (!chosen || chosen->empty()) return chosen;
        if (auto written = platform::writeFileDurably(*chosen, content); !written) return fail(written.error());
        return chosen;
    }

    // UI thread: the window has been destroyed; open dialogs close, waiting
    // callers get an answer.
    void windowGone() {
        window_ = nullptr;
        std::vector<std::function<void()>> closers;
        {
            std::lock_guard lock(mutex_);
            // Set under the lock that waitForDialog registers its wait in: a call is either in the
            // list and answered below, or refused from now on.
            gone_ = true;
            for (auto& wait : waits_) {
                if (wait->close) closers.push_back(std::move(wait->close));
            }
        }
        // Run without the mutex, because closing a dialog may call answer(), which locks it and
        // erases from waits_.
        for (auto& close : closers) close();
        std::lock_guard lock(mutex_);
        for (auto& wait : waits_) {
            // Reaches the calls whose dialog was never opened and those whose closer brought no
            // answer.
            if (!wait->answer) wait->answer = fail("the window is closed");
            wait->ready.notify_all();
        }
        waits_.clear();
    }

private:
    struct Wait {
        // One for each call, so an answer wakes only the thread that waits for it.
        std::condition_variable ready;
        std::optional<Result<std::string>> answer;  // under mutex_
        std::function<void()> close;                // closes the dialog early
    };

    using OpenDialog = std::function<std::function<void()>(GtkWindow*, platform::FolderChosen)>;

    // Opens a native dialog on the UI thread and blocks the calling bound call
    // until it is answered, or the window goes.
    Result<std::string> waitForDialog(std::string_view what, OpenDialog open) {
        // Blocking here on the UI thread would stop the very loop that has to open the dialog and
        // deliver its answer, so the call would never return.
        if (g_main_context_is_owner(g_main_context_default()))
            return fail(fmt::format("{} cannot wait on the window's own thread", what));
        auto wait = std::make_shared<Wait>();
        {
            std::lock_guard lock(mutex_);
            if (gone_) return fail("the window is closed");
            waits_.push_back(wait);
        }
        runOnMain([self = shared_from_this(), wait, open = std::move(open)] {
            // No answer is needed here: the host is given to the app only after setWindow, so a
            // null window means windowGone has run, and that answers the registered waits itself.
            if (!self->window_) return;
            auto close = open(self->window_, [self, wait](Result<std::string> answer) {
                self->answer(wait, std::move(answer));
            });
            std::lock_guard lock(self->mutex_);
            // The dialog may have been answered before `open` returned; a closer kept then would
            // have nothing left to close.
            if (!wait->answer) wait->close = std::move(close);
        });
        std::unique_lock lock(mutex_);
        wait->ready.wait(lock, [&] { return wait->answer.has_value(); });
        return std::move(*wait->answer);
    }

    void answer(const std::shared_ptr<Wait>& wait, Result<std::string> value) {
        std::lock_guard lock(mutex_);
        // An answer that arrives after windowGone has failed the call is dropped, so the caller's
        // result does not change under it.
        if (!wait->answer) wait->answer = std::move(value);
        wait->close = nullptr;
        std::erase(waits_, wait);
        wait->ready.notify_all();
    }

    App& app_;
    GtkWindow* window_ = nullptr;
    std::mutex mutex_;
    bool gone_ = false;
    std::vector<std::shared_ptr<Wait>> waits_;
};

// Built by runWindow only when the onPageLoaded hook is set. It owns nothing: the host, the view
// and the tray must outlive its use, and `tray` is null without a session bus.
class Driver final : public TestDriver {
public:
    Driver(GtkWindowHost& host, WebKitWebView* view, Tray* tray) : host_(host), view_(view), tray_(tray) {}

    void runScript(const std::string& functionBody, std::function<void(Result<std::string>)> done) override {
        if (!host_.window()) {
            done(fail("the window is closed"));
            return;
        }
        // Moved to the heap because the C callback carries just one pointer. The callback takes it
        // back into a unique_ptr, which frees it on the failure path as well.
        auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
        webkit_web_view_call_async_javascript_function(
            view_, functionBody.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void(Result<std::string>)>> run(
                    static_cast<std::function<void(Result<std::string>)>*>(data));
                platform::GErrorPtr error;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, platform::receive(error));
                if (!value) {
                    (*run)(fail(platform::messageOf(error, "script failed")));
                    return;
                }
                auto owned = platform::GObjectPtr<JSCValue>::adopt(value);
                // JSON has no undefined, so a script without a return value answers "null", as
                // does a value that cannot be turned into JSON.
                std::string json = "null";
                if (!jsc_value_is_undefined(value)) {
                    platform::GCharPtr text(jsc_value_to_json(value, 0));
                    if (text) json = text.get();
                }
                (*run)(json);
            },
            callback);
    }

    void closeWindow() override {
        // Goes through "delete-event", so onBeforeClose can still keep the window, unlike a direct
        // destroy.
        if (auto* window = host_.window()) gtk_window_close(window);
    }

    bool windowVisible() override { return host_.visible(); }

    Status activateTrayItem(std::string_view label) override {
        if (!tray_) return fail("no tray");
        return tray_->activate(label);
    }

    Result<std::string> answerFolderChooser(const std::string& folder) override {
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* chooser = nullptr;
        for (GList* it = windows; it && !chooser; it = it->next) {
            auto* widget = GTK_WIDGET(it->data);
            if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) chooser = widget;
        }
        // Frees the list alone; the windows in it are not owned here.
        g_list_free(windows);
        if (!chooser) return fail("no folder chooser is open");
        // Copied before the response is sent, as that may close the dialog and take its title
        // along.
        std::string title = gtk_window_get_title(GTK_WINDOW(chooser)) ? gtk_window_get_title(GTK_WINDOW(chooser)) : "";
        if (folder.empty()) {
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        } else {
            // A save dialog is answered with the whole path: its folder, then the name.
            auto* files = GTK_FILE_CHOOSER(chooser);
            const bool saving = gtk_file_chooser_get_action(files) == GTK_FILE_CHOOSER_ACTION_SAVE;
            // When saving, "/tmp/out/a.csv" is split into the folder "/tmp/out" and the name
            // "a.csv"; when choosing a folder the whole path is the target.
            const std::string target = saving ? std::filesystem::path(folder).parent_path().string() : folder;
            // The chooser changes folder asynchronously: ask again until it is there.
            platform::GCharPtr current(gtk_file_chooser_get_current_folder(files));
            // The first call usually only asks for the folder and fails. A later call finds the
            // chooser there and goes on to accept, so the caller has to repeat the same request.
            if (!current || target != current.get()) {
                gtk_file_chooser_set_current_folder(files, target.c_str());
                return fail("the folder chooser is still changing folder");
            }
            if (saving)
                gtk_file_chooser_set_current_name(files, std::filesystem::path(folder).filename().c_str());
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        }
        return title;
    }

    // Builds a key event by hand and feeds it to GTK inside the process, without the display
    // server. The window must be realised, because the event needs its GdkWindow.
    void pressKey(unsigned keyval, bool control) override {
        auto* window = host_.window();
        if (!window) return;
        GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(window));
        GdkDisplay* display = gdk_window_get_display(target);
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // The event owns this reference; gdk_event_free drops it.
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = control ? GDK_CONTROL_MASK : 0;
        event->key.keyval = keyval;
        GdkKeymapKey* found = nullptr;
        gint count = 0;
        const bool mapped =
            gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &found, &count);
        platform::GLibPtr<GdkKeymapKey, g_free> keys(found);
        // Takes the first key that yields this keyval; when the keymap has none, the keycode stays
        // zero and only the keyval tells the key.
        if (mapped && count > 0) event->key.hardware_keycode = static_cast<guint16>(keys.get()[0].keycode);
        // GTK expects a key event to name its device, which a hand-made event does not have by
        // itself.
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        // Handlers run before this returns, so Ctrl+Q has been through onKey by then, while the
        // quit it posts runs in a later loop iteration.
        gtk_main_do_event(event);
        gdk_event_free(event);
    }

    Status screenshot(const std::string& path) override {
        GdkWindow* root = gdk_get_default_root_window();
        auto pixbuf = platform::GObjectPtr<GdkPixbuf>::adopt(
            gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root)));
        if (!pixbuf) return fail("could not read the screen");
        platform::GErrorPtr error;
        if (!gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", platform::receive(error),
                             nullptr))
            return fail(platform::messageOf(error, "save failed"));
        return {};
    }

private:
    GtkWindowHost& host_;
    WebKitWebView* view_;
    Tray* tray_;
};

// Gives the window each embedded PNG that decodes, leaving GTK to pick a fitting size. An image
// that fails to load is skipped and the rest are still used.
void setWindowIcons(GtkWindow* window) {
    GList* icons = nullptr;
    for (const auto& file : iconFiles()) {
        if (!file.path.ends_with(".png")) continue;
        auto loader =
            platform::GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
        auto* data = reinterpret_cast<const guchar*>(file.data.data());
        bool loaded = gdk_pixbuf_loader_write(loader.get(), data, file.data.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader.get(), nullptr);
        if (!loaded) continue;
        // The pixbuf belongs to the loader, which goes at the end of this pass, so the list takes
        // its own reference.
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get()))
            icons = g_list_append(icons, g_object_ref(pixbuf));
    }
    gtk_window_set_icon_list(window, icons);
    // The window keeps its own references, so the list and the ones taken above are released here.
    g_list_free_full(icons, g_object_unref);
}

// The callbacks share ownership of the host but only refer to the app, which must outlive the
// tray.
std::unique_ptr<Tray> makeTray(App& app, const std::shared_ptr<GtkWindowHost>& host) {
    return std::make_unique<Tray>(
        appFolder("icons"),
        Tray::Actions{
            .show = [host] { host->show(); },
            .quit = [&app] { app.window().QuitApp(); },
            .hostChanged =
                [&app, host](bool shown) {
                    app.window().trayReady().store(shown);
                    // Without a tray nobody could bring a hidden window back.
                    if (!shown && host->window() && !host->visible()) host->show();
                },
        });
}

// A tray host that never answers leaves a hidden window out of reach: after
// a grace period without a tray icon, the window shows.
void showUnlessTrayAppears(App& app, const std::shared_ptr<GtkWindowHost>& host) {
    constexpr guint kTrayGraceSeconds = 5;
    // On the heap because it has to live after this function returns; the destroy callback passed
    // below deletes it once the timer is removed.
    auto* check = new std::function<void()>([&app, host] {
        if (app.window().trayReady().load() || host->visible()) return;
        log::line("No tray icon appeared; showing the window");
        host->show();
    });
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kTrayGraceSeconds,
        [](gpointer work) {
            (*static_cast<std::function<void()>*>(work))();
            return G_SOURCE_REMOVE;
        },
        check, [](gpointer work) { delete static_cast<std::function<void()>*>(work); });
}

// What the signal handlers need, passed to them by address. It lives on runWindow's stack, which
// stays in place for as long as gtk_main runs there.
struct WindowState {
    App& app;
    GtkWindowHost& host;
    Bridge& bridge;
    const Options& options;
    std::unique_ptr<Driver> driver;
    bool loaded = false;
};

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // TRUE stops GTK's default handling, which would destroy the window; FALSE lets it go on to
    // onDestroy.
    return static_cast<WindowState*>(data)->app.window().onBeforeClose() ? TRUE : FALSE;
}

void onDestroy(GtkWidget*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    state->bridge.attach(nullptr);
    // Answers the calls blocked on a dialog before the loop ends, so they do not hold up runWindow
    // when it finishes the bridge's calls.
    state->host.windowGone();
    gtk_main_quit();
}

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    // The mask leaves out Caps Lock and Num Lock, so they do not get in the way, while the
    // equality rules out further modifiers: Ctrl+Shift+Q is not taken. Caps Lock turns the keyval
    // into a capital Q, hence both are accepted.
    bool ctrl = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
    if (!ctrl || (event->keyval != GDK_KEY_q && event->keyval != GDK_KEY_Q)) return FALSE;
    auto* state = static_cast<WindowState*>(data);
    // Posted rather than called, so the window is not destroyed while it is still handling this
    // key event.
    postToMain([&app = state->app] { app.window().QuitApp(); });
    return TRUE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // A reload finishes too, so the flag keeps the hook to the first finished load.
    if (event != WEBKIT_LOAD_FINISHED || state->loaded) return;
    state->loaded = true;
    if (state->options.onPageLoaded && state->driver) state->options.onPageLoaded(*state->driver);
}

}  // namespace

void postToUiThread(std::function<void()> work) { postToMain(std::move(work)); }

Status runWindow(App& app, const Bindings& bindings, const Options& options) {
    // Of kind "not found": the caller can show the page another way.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display", ErrorKind::NotFound);

    auto host = std::make_shared<GtkWindowHost>(app);
    auto bridge = Bridge::create(bindings);

    // Made before the window exists, which is why hostChanged checks for a window before it shows
    // one.
    auto tray = hasSessionBus() ? makeTray(app, host) : nullptr;
    if (!tray) log::line("Warning: no D-Bus session bus; running without a tray icon");

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "Velmora");
    gtk_window_set_default_size(window, kWidth, kHeight);
    setWindowIcons(window);
    gtk_window_maximize(window);
    WebKitWebView* view = createWebView(*bridge, appFolder("webview"));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Comes before attachWindow, so the app's first call through the host already finds a window.
    host->setWindow(window);

    WindowState state{app, *host, *bridge, options, nullptr};
    if (options.onPageLoaded) state.driver = std::make_unique<Driver>(*host, view, tray.get());
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &state);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), &state);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), &state);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &state);

    app.window().attachWindow(host);
    app.core().setEventSink(
        [bridge](const std::string& name, const std::string& args) { bridge->emit(name, args); });
    // The window and the event sink are attached by now, so start-up can use both. It has its own
    // thread so that the main loop can begin without waiting for it.
    std::thread startup([&app] { app.startup(false); });

    if (options.startHidden && tray) {
        // The page loads behind the hidden window, ready when the tray shows it.
        gtk_widget_show_all(GTK_WIDGET(view));
        log::line("Started minimised to the tray");
        showUnlessTrayAppears(app, host);
    } else {
        gtk_widget_show_all(GTK_WIDGET(window));
    }
    gtk_main();

    // Cut the app off from the page and the window first, so work that is still ending no longer
    // reaches either.
    app.core().setEventSink(nullptr);
    app.window().attachWindow(nullptr);
    // Requests in flight end at once, so the calls waiting on them answer
    // soon; only then does anything they use go away.
    app.cancelRequests();
    bridge->finishCalls();
    // Start-up uses the app, so it has to be over before app.shutdown() begins.
    startup.join();
    app.shutdown();
    tray.reset();
    return {};
}

}  // namespace velmora::shell
