// The real program started twice in one desktop session: the first, started
// minimised as the session's autostart does, keeps only its tray icon; the
// second hands over to it, which shows its window, and ends.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "gui_harness.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::Environment;
using velmora::testing::readFile;

// Generous: the machine may be loaded, and the first page load starts WebKit.
constexpr auto kStartUp = 90s;

class SecondStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display.display().empty()) GTEST_SKIP() << "Xvfb is not available";
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        std::filesystem::create_directories(home.path() / "run");
        std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
        env = {
            {"DISPLAY", display.display()},
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home.path() / "config").string()},
            {"XDG_DATA_HOME", (home.path() / "data").string()},
            {"XDG_STATE_HOME", (home.path() / "state").string()},
            {"XDG_CACHE_HOME", (home.path() / "cache").string()},
            {"XDG_RUNTIME_DIR", (home.path() / "run").string()},
            {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
            // Nothing leaves the machine: the cloud is a closed port.
            {"RAG_SERVICE_URL", "http://127.0.0.1:9"},
            {"API_URL", "http://127.0.0.1:9"},
            {"NO_AT_BRIDGE", "1"},
            {"GTK_A11Y", "none"},
            {"ASAN_OPTIONS", "detect_leaks=0"},
        };
    }

    std::string log() const { return readFile(home.path() / "state" / "velmora" / "velmora-debug.log"); }

    bool waitForLog(std::string_view line, std::chrono::seconds timeout) const {
        for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
            if (log().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // The window's map state as the X server sees it ("" when it has no window yet).
    std::string mapState() const {
        auto info = testing::runProcess({"xwininfo", "-display", display.display(), "-name", "Velmora"}, {}, 10s);
        auto at = info.out.find("Map State: ");
        return at == std::string::npos ? "" : info.out.substr(at + 11, info.out.find('\n', at) - at - 11);
    }

    testing::VirtualDisplay display;
    testing::SessionBus bus;
    testing::TempDir home;
    Environment env;
};

TEST_F(SecondStartTest, ASecondStartShowsTheFirstOnesWindowAndEnds) {
    testing::FakeTrayHost tray(bus.address());
    ASSERT_TRUE(tray.running());
    Child first({VELMORA_EXE, "--minimized"}, env);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitForLog("Started minimised to the tray", kStartUp)) << log() << first.errors();
    ASSERT_TRUE(waitForLog("tray: icon shown by the tray host", kStartUp)) << log();
    EXPECT_NE(mapState(), "IsViewable") << "started minimised, only the tray icon shows";

    auto second = testing::runProcess({VELMORA_EXE}, env, 60s);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("Velmora is already running"), std::string::npos) << second.err;

    EXPECT_TRUE(waitForLog("A second start of Velmora was handed over to this window", 10s)) << log();
    std::string state;
    for (int i = 0; i < 100 && (state = mapState()) != "IsViewable"; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(state, "IsViewable");
    // The second start left the running copy's log alone.
    EXPECT_NE(log().find("Started minimised to the tray"), std::string::npos);
    EXPECT_FALSE(first.wait(200ms)) << "the first copy keeps running";
}

}  // namespace
}  // namespace velmora
