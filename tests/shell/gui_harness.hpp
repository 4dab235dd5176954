#pragma once
// What the window tests run beside the program: a private X server (Xvfb), a
// private D-Bus session bus, a stand-in tray host on it, and the program itself
// as a child process driven over its stdin and stdout.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace velmora::testing {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A child process with pipes on stdin, stdout and stderr.
class Child {
public:
    // `keepFd` stays open in the child (for -displayfd and the like).
    Child(const std::vector<std::string>& argv, const Environment& env, int keepFd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool send(const std::string& line);
    // The next line on stdout, or nothing when none came in time.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // The exit status once the child has ended (-1 after a signal), or nothing.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    std::string errors() const;  // what it wrote on stderr so far

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::shared_ptr<struct ErrorSink> errors_;
    std::thread errorReader_;
    std::optional<int> status_;
};

// Xvfb on a free display number; `display()` is empty when it could not start.
class VirtualDisplay {
public:
    VirtualDisplay();
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

// A private session bus; `address()` is empty when it could not start.
class SessionBus {
public:
    SessionBus();
    const std::string& address() const { return address_; }

private:
    std::unique_ptr<Child> daemon_;
    std::string address_;
};

// Stands in for the desktop's tray host: owns org.kde.StatusNotifierWatcher on
// the bus and accepts item registrations.
class FakeTrayHost {
public:
    explicit FakeTrayHost(const std::string& busAddress);
    ~FakeTrayHost();
    bool running() const;
    int registrations() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace velmora::testing
