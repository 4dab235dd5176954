#include "gui_harness.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

namespace velmora::testing {

struct ErrorSink {
    mutable std::mutex mutex;
    std::string text;
};

namespace {

std::string readUntilNewline(int fd, std::chrono::milliseconds timeout) {
    std::string text;
    auto end = std::chrono::steady_clock::now() + timeout;
    while (text.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char c[256];
        ssize_t n = read(fd, c, sizeof c);
        if (n <= 0) break;
        text.append(c, static_cast<size_t>(n));
    }
    auto newline = text.find('\n');
    return newline == std::string::npos ? std::string() : text.substr(0, newline);
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const Environment& env, int keepFd)
    : errors_(std::make_shared<ErrorSink>()) {
    // A child that has ended makes send() fail instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        setpgid(0, 0);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    int errFd = err[0];
    errorReader_ = std::thread([sink = errors_, errFd] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(errFd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(sink->mutex);
            sink->text.append(buffer, static_cast<size_t>(n));
        }
        close(errFd);
    });
}

Child::~Child() {
    if (pid_ > 0 && !status_) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (errorReader_.joinable()) errorReader_.join();
}

bool Child::send(const std::string& line) {
    std::string text = line + "\n";
    return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> Child::readLine(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
    if (status_) return status_;
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // The child's own children (the web processes) go with it.
            kill(-pid_, SIGKILL);
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string Child::errors() const {
    std::lock_guard lock(errors_->mutex);
    return errors_->text;
}

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1400x900x24",
                                 "-nolisten", "tcp"},
        Environment{}, fds[1]);
    close(fds[1]);
    std::string number = readUntilNewline(fds[0], std::chrono::seconds(20));
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

SessionBus::SessionBus() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    daemon_ = std::make_unique<Child>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(fds[1])},
        Environment{}, fds[1]);
    close(fds[1]);
    address_ = readUntilNewline(fds[0], std::chrono::seconds(20));
    close(fds[0]);
}

struct FakeTrayHost::State {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::atomic<bool> running{false};
    std::atomic<int> registrations{0};
    std::mutex mutex;
    std::vector<std::string> items;
    ~State() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

namespace {

constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

}  // namespace

FakeTrayHost::FakeTrayHost(const std::string& busAddress) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, busAddress] {
        g_main_context_push_thread_default(state->context);
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            busAddress.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!bus) {
            g_clear_error(&error);
            g_main_context_pop_thread_default(state->context);
            return;
        }
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
                auto* s = static_cast<State*>(data);
                if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
                    const gchar* service = nullptr;
                    g_variant_get(parameters, "(&s)", &service);
                    {
                        std::lock_guard lock(s->mutex);
                        s->items.push_back(std::string(sender) + std::string(service));
                    }
                    ++s->registrations;
                    g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher",
                                                  "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                                                  g_variant_new("(s)", service), nullptr);
                }
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
               gpointer data) -> GVariant* {
                auto* s = static_cast<State*>(data);
                if (std::strcmp(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
                if (std::strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
                GVariantBuilder builder;
                g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
                std::lock_guard lock(s->mutex);
                for (const auto& item : s->items) g_variant_builder_add(&builder, "s", item.c_str());
                return g_variant_builder_end(&builder);
            },
            nullptr,
            {}};
        g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                          state.get(), nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* owned = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (owned) {
            g_variant_unref(owned);
            state->running = true;
            g_main_loop_run(state->loop);
        }
        state->running = false;
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        g_main_context_pop_thread_default(state->context);
    });
    for (int i = 0; i < 250 && !state_->running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

FakeTrayHost::~FakeTrayHost() {
    g_main_context_invoke(
        state_->context, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop);
    if (thread_.joinable()) thread_.join();
}

bool FakeTrayHost::running() const { return state_->running; }
int FakeTrayHost::registrations() const { return state_->registrations; }

}  // namespace velmora::testing
