// The page in the program's own window (WebKitGTK) under a private X server:
// from start-up through set-up (with the native folder chooser), the welcome
// and the tour to the main layout, on a generated game installation with the
// test cloud. Prints, without asserting, how long
// the window takes to paint the main layout and how much memory the program
// and its web processes hold then.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "browser_cloud_script.hpp"
#include "gui_harness.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Child;
using testing::Environment;

constexpr auto kStep = 90s;
constexpr const char* kAccount = "VELMORATEST";

// Walks the page from whatever screen it shows towards the main layout,
// pressing the one button each screen needs, and answers once the main layout
// has painted, or, when `mayBrowse` is set, once it has pressed "Browse" on the
// set-up screen (the folder chooser is then the test's to answer).
constexpr const char* kToMainLayout = R"(
  const text = (el) => (el.textContent || "").replace(/\s+/g, " ").trim();
  const shown = (el) => el.getClientRects().length > 0;
  const button = (label) =>
    [...document.querySelectorAll("button, a, [role=button]")].find((b) => shown(b) && text(b) === label);
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const pressed = [];
  const lastPress = new Map();
  const end = performance.now() + 60000;
  while (performance.now() < end) {
    if (document.querySelector('[data-tour="sidebar"]')) {
      await frame();
      await frame();
      // Since the epoch, so that the test can place it after the process start.
      return { main: true, pressed, navigationStart: performance.timeOrigin };
    }
    const browse = button("Browse");
    if (mayBrowse && browse && text(document.body).includes("WoW Installation Not Found")) {
      browse.click();
      return { main: false, browse: true, pressed };
    }
    for (const label of ["Continue without signing in", "Check Again", "Launch Velmora", "Get Started"]) {
      const b = button(label);
      if (b && !b.disabled && performance.now() - (lastPress.get(label) ?? -1e9) > 1000) {
        lastPress.set(label, performance.now());
        pressed.push(label);
        b.click();
      }
    }
    await sleep(10);
  }
  return { main: false, pressed, page: text(document.body).slice(0, 600) };
)";

// Closes the guided tour when it opens, then checks the main layout: the
// sidebar and the main character's name in the header.
// The Backups view and the settings dialog, each answering once it shows.
constexpr const char* kOpenBackups = R"(
    document.querySelector('[data-tour="tab-backups"]').click();
    for (let i = 0; i < 100; i++) {
      const main = document.querySelector("main");
      if (main && main.innerText.includes("copy") && !main.querySelector(".animate-spin")) return true;
      await new Promise((r) => setTimeout(r, 100));
    }
    return false;
)";
constexpr const char* kOpenSettings = R"(
    document.querySelector('[data-tour="settings"]').click();
    for (let i = 0; i < 100; i++) {
      const dialog = document.querySelector('[role="dialog"]');
      const desktop = dialog && [...dialog.querySelectorAll("label, h3")].find((e) => e.textContent.includes("Start Velmora"));
      if (desktop) {
        desktop.scrollIntoView({ block: "center" });
        return true;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    return false;
)";

// On set-up's add-on step: presses "Install Addon" and answers once the step
// says the add-on is installed (or what it shows instead).
constexpr const char* kInstallAddon = R"(
  const text = (el) => (el.textContent || "").replace(/\s+/g, " ").trim();
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const find = () => [...document.querySelectorAll("button")].find((b) => text(b) === "Install Addon");
  const end = performance.now() + 30000;
  while (performance.now() < end && !find()) await sleep(20);
  const install = find();
  if (!install) return { installed: false, page: text(document.body).slice(0, 600) };
  install.click();
  while (performance.now() < end && !text(document.body).includes("Addon installed")) await sleep(20);
  return { installed: text(document.body).includes("Addon installed"), page: text(document.body).slice(0, 600) };
)";

constexpr const char* kAddonBannerShown = R"(
  return [...document.querySelectorAll('[role="status"]')].some((e) =>
    /WoW addon not detected|Addon update available/.test(e.textContent || ""));
)";

constexpr const char* kCloseTourAndCheck = R"(
  const text = (el) => (el ? (el.textContent || "").replace(/\s+/g, " ").trim() : "");
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  let tourTitle = "";
  const end = performance.now() + 10000;
  while (performance.now() < end && !document.querySelector(".driver-popover")) await sleep(10);
  const popover = document.querySelector(".driver-popover");
  if (popover) {
    tourTitle = text(popover.querySelector(".driver-popover-title"));
    const close = popover.querySelector(".driver-popover-close-btn");
    if (close) close.click();
    else document.dispatchEvent(new KeyboardEvent("keyup", { key: "Escape", bubbles: true }));
    while (performance.now() < end + 5000 && document.querySelector(".driver-popover")) await sleep(10);
  }
  const account = await velmora.call("GetAccountData");
  const names = Object.values(account.characters || {}).map((c) => c.name);
  const header = text(document.querySelector("header"));
  return {
    tourTitle,
    tourClosed: !document.querySelector(".driver-popover"),
    sidebar: !!document.querySelector('[data-tour="sidebar"]'),
    headerNamesCharacter: names.some((name) => header.includes(name)),
    header: header.slice(0, 300),
  };
)";

// The process and all its descendants (the web and network processes).
std::vector<int> processTree(int root) {
    std::multimap<int, int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ..."; the name may hold blanks and parentheses.
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        children.emplace(parent, std::stoi(name));
    }
    std::vector<int> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

std::string processName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Proportional set size in kB (0 when the process has gone).
long pssKilobytes(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    }
    return 0;
}

class PageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display.display().empty()) GTEST_SKIP() << "Xvfb is not available";
        ASSERT_FALSE(bus.address().empty()) << "no session bus";
        testing::scriptBrowserCloud(cloud);
        writeInstallation();
    }

    // A game a new player has just installed, in a folder the program does not
    // look in by itself (the player picks it in set-up): no add-on, no data yet.
    void writeInstallation() { std::filesystem::create_directories(game() / "WTF" / "Account" / kAccount); }

    // What the add-on saves once the player has played: one account of realistic size.
    void playTheGame() {
        auto data = game() / "WTF" / "Account" / kAccount / "SavedVariables";
        std::filesystem::create_directories(data);
        auto generated = testing::runProcess(
            {VELMORA_SVGEN, "--size", "realistic", "--seed", "7", "-o", (data / "VelmoraCompanion.lua").string()});
        ASSERT_EQ(generated.exitCode, 0) << generated.err;
    }

    std::filesystem::path installedAddon() const { return game() / "Interface" / "AddOns" / "VelmoraCompanion"; }

    // Not "World of Warcraft" and in no Wine prefix, so only set-up finds it.
    std::filesystem::path game() const { return home.path() / "Downloads" / "TBC Client" / "_anniversary_"; }

    Environment environment() const {
        const auto dir = home.path().string();
        return {
            {"DISPLAY", display.display()},
            {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
            {"HOME", dir},
            {"XDG_CONFIG_HOME", dir + "/config"},
            {"XDG_DATA_HOME", dir + "/data"},
            {"XDG_STATE_HOME", dir + "/state"},
            {"XDG_CACHE_HOME", dir + "/cache"},
            {"RAG_SERVICE_URL", cloud.url()},
            {"API_URL", cloud.url()},
            // No command-line assistant of the machine's own answers instead of the test cloud.
            {"PATH", "/usr/bin:/bin"},
            {"NO_AT_BRIDGE", "1"},
            {"GTK_A11Y", "none"},
            // Paints the page through the window itself, so a screen grab sees it.
            {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        };
    }

    struct Start {
        json toMain;
        double pageLoadedMs = 0;
        double mainPaintedMs = 0;
        // From the page's own clock: when it began loading, after the process start.
        double navigationMs = 0;
    };

    // Starts the program and walks it to the main layout; times count from
    // just before the process is created.
    Start startToMainLayout() {
        Start start;
        const auto began = Clock::now();
        const double beganEpochMs =
            std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
        probe = std::make_unique<Child>(std::vector<std::string>{VELMORA_WINDOW_PROBE}, environment());
        EXPECT_TRUE(probe->started());
        auto ready = probe->readLine(kStep);
        if (!ready) {
            ADD_FAILURE() << "the page did not load:\n" << probe->errors();
            return start;
        }
        start.pageLoadedMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        pid = json::parse(*ready).value("pid", 0);
        start.toMain = script(std::string("const mayBrowse = true;") + kToMainLayout);
        if (start.toMain.value("browse", false)) {
            chooseGameFolder();
            if (onAddonStep) onAddonStep();
            auto rest = script(std::string("const mayBrowse = false;") + kToMainLayout);
            for (const auto& label : rest["pressed"]) start.toMain["pressed"].push_back(label);
            rest["pressed"] = start.toMain["pressed"];
            rest["browsed"] = true;
            start.toMain = rest;
        }
        start.mainPaintedMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        start.navigationMs = start.toMain.value("navigationStart", beganEpochMs) - beganEpochMs;
        return start;
    }

    // Answers the folder chooser that set-up's "Browse" opened with the game folder.
    void chooseGameFolder() {
        json answered;
        for (int attempt = 0; attempt < 400; ++attempt) {
            answered = command("chooser " + game().string());
            if (answered.value("ok", false)) break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(answered.value("value", ""), "Select WoW Installation Folder") << answered.dump();
    }

    // Opens a screen with `open` (a script answering true once it shows), then
    // saves the screen as <path>-dark.png and <path>-light.png.
    void shootInBothThemes(const char* open, const std::string& path) {
        EXPECT_EQ(script(open), true) << path;
        for (const char* theme : {"dark", "light"}) {
            script(std::string("document.documentElement.classList.toggle('dark', ") +
                   (theme == std::string("dark") ? "true" : "false") + "); return true;");
            std::this_thread::sleep_for(400ms);
            EXPECT_EQ(command("shot " + path + "-" + theme + ".png").value("ok", false), true) << path;
        }
    }

    json command(const std::string& line) {
        EXPECT_TRUE(probe->send(line));
        auto answer = probe->readLine(kStep);
        EXPECT_TRUE(answer) << "no answer to " << line << "\n" << probe->errors();
        return answer ? json::parse(*answer, nullptr, false) : json();
    }

    json script(const std::string& body) {
        auto answer = command("js " + json(body).dump());
        EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
        return answer.value("value", json());
    }

    // The program, its web processes and their sum, as one printed line.
    void reportMemory(const std::string& when) {
        long total = 0;
        std::string parts;
        for (int process : processTree(pid)) {
            long kb = pssKilobytes(process);
            if (kb == 0) continue;
            total += kb;
            parts += " " + processName(process) + "=" + std::to_string(kb / 1024) + "MB";
        }
        std::printf("[page-window] PSS %s: %ld MB (%s )\n", when.c_str(), total / 1024, parts.c_str());
        RecordProperty("pss_kb_" + when, std::to_string(total));
    }

    void quit() {
        command("quit");
        std::optional<std::string> line;
        while ((line = probe->readLine(kStep))) {
            if (json::parse(*line, nullptr, false).value("ended", false)) break;
        }
        auto status = probe->wait(kStep);
        EXPECT_TRUE(status) << "the program did not end";
        probe.reset();
    }

    // Runs on set-up's add-on step of a first start, after the folder was chosen.
    std::function<void()> onAddonStep;

    testing::VirtualDisplay display;
    testing::SessionBus bus;
    testing::TempDir home;
    testing::FakeCloud cloud;
    std::unique_ptr<Child> probe;
    int pid = 0;
};

TEST_F(PageWindowTest, FirstStartGoesThroughSetUpToTheMainLayoutAndTheNextStartStraightThere) {
    testing::FakeTrayHost tray(bus.address());

    const std::string artifacts = VELMORA_E2E_ARTIFACTS;
    std::filesystem::create_directories(artifacts);
    // Set-up does not find the game, the player browses to it; there is no
    // add-on yet: set-up installs it, the player plays, checks again, and
    // set-up is ready; then the welcome and the tour.
    onAddonStep = [&] {
        EXPECT_FALSE(std::filesystem::exists(installedAddon()));
        shootInBothThemes("return true;", artifacts + "/window-addon-step");
        auto installed = script(kInstallAddon);
        EXPECT_EQ(installed.value("installed", false), true) << installed.dump();
        shootInBothThemes("return true;", artifacts + "/window-addon-installed");
        EXPECT_TRUE(std::filesystem::is_regular_file(installedAddon() / "VelmoraCompanion.toc"));
        EXPECT_TRUE(std::filesystem::is_regular_file(installedAddon() / "Core.lua"));
        playTheGame();
    };
    auto first = startToMainLayout();
    ASSERT_EQ(first.toMain.value("main", false), true) << first.toMain.dump() << "\n" << probe->errors();
    EXPECT_EQ(first.toMain.value("browsed", false), true) << first.toMain.dump();
    EXPECT_EQ(first.toMain["pressed"], json::parse(R"(["Check Again", "Launch Velmora", "Get Started"])"))
        << first.toMain.dump();
    std::printf("[page-window] first start: page loaded after %.0f ms, main layout painted after %.0f ms "
                "(set-up with the folder chooser, welcome: %s)\n",
                first.pageLoadedMs, first.mainPaintedMs, first.toMain["pressed"].dump().c_str());

    auto main = script(kCloseTourAndCheck);
    EXPECT_EQ(main.value("tourTitle", ""), "Navigation") << main.dump();
    EXPECT_EQ(main.value("tourClosed", false), true) << main.dump();
    EXPECT_EQ(main.value("sidebar", false), true) << main.dump();
    EXPECT_EQ(main.value("headerNamesCharacter", false), true) << main.dump();
    std::this_thread::sleep_for(2s);
    reportMemory("first_start");
    EXPECT_EQ(script(kAddonBannerShown), false) << "the add-on the set-up installed is current";
    EXPECT_EQ(command("shot " + artifacts + "/window-main-layout.png").value("ok", false), true);
    shootInBothThemes(kOpenBackups, artifacts + "/window-backups");
    shootInBothThemes(kOpenSettings, artifacts + "/window-settings");
    quit();

    // The game folder is stored, the welcome and the tour are done: straight to the main layout.
    auto second = startToMainLayout();
    ASSERT_EQ(second.toMain.value("main", false), true) << second.toMain.dump() << "\n" << probe->errors();
    EXPECT_EQ(second.toMain["pressed"], json::array()) << "the onboarding was not kept";
    std::printf("[page-window] cold start: the page began loading after %.0f ms, the window reported it loaded "
                "after %.0f ms, main layout painted after %.0f ms\n",
                second.navigationMs, second.pageLoadedMs, second.mainPaintedMs);
    RecordProperty("cold_start_ms", std::to_string(static_cast<long>(second.mainPaintedMs)));
    std::this_thread::sleep_for(2s);
    reportMemory("cold_start");
    quit();
}

}  // namespace
}  // namespace velmora
