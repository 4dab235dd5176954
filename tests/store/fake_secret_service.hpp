#pragma once
// A private D-Bus session bus (a real dbus-daemon) and, optionally, a small
// Secret Service on it that keeps items in memory: the outside service that
// GNOME Keyring or KWallet would be on a desktop.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace velmora::store::testing {

// GLib keeps one session bus connection per process for as long as it is
// used, so a test process has one bus for all its tests; each fake service
// claims the service name on it for the length of one test.
class PrivateBus {
public:
    // Null when no dbus-daemon is installed.
    static PrivateBus* shared();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const std::string& address() const { return address_; }

private:
    static std::unique_ptr<PrivateBus> start(const std::filesystem::path& folder);
    PrivateBus(pid_t pid, std::string address) : pid_(pid), address_(std::move(address)) {}
    pid_t pid_;
    std::string address_;
};

class FakeSecretService {
public:
    enum class Mode { Answering, Silent };
    // Serves org.freedesktop.secrets on the bus at `address`; a Silent
    // service takes every call and never answers.
    FakeSecretService(const std::string& address, Mode mode);
    ~FakeSecretService();
    FakeSecretService(const FakeSecretService&) = delete;
    FakeSecretService& operator=(const FakeSecretService&) = delete;

    struct Item {
        std::string label;
        std::map<std::string, std::string> attributes;
        std::string secret;
    };
    std::map<std::string, Item> items() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace velmora::store::testing
