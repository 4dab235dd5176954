// The real window under a private X server: the page's bridge, events, the
// close and quit rules, the tray, the folder chooser and a screenshot.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_harness.hpp"
#include "page/embedded_files.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing::Child;
using testing::Environment;

// Generous: the machine may be loaded, and the first page load starts WebKit.
constexpr auto kStep = 60s;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.display().size()) GTEST_SKIP() << "Xvfb is not available";
    }

    // Starts the program; `busAddress` empty means no session bus at all.
    void start(const std::string& busAddress = "unix:path=/nonexistent/velmora-test-bus") {
        auto sanitizer = std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "");
        Environment env{
            {"DISPLAY", display.display()},
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home.path() / "config").string()},
            {"XDG_DATA_HOME", (home.path() / "data").string()},
            {"XDG_STATE_HOME", (home.path() / "state").string()},
            {"XDG_CACHE_HOME", (home.path() / "cache").string()},
            {"DBUS_SESSION_BUS_ADDRESS", busAddress},
            {"NO_AT_BRIDGE", "1"},
            {"GTK_A11Y", "none"},
            // Paints the page through the window itself, so a screen grab sees it.
            {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
            // GTK and WebKit keep caches for the life of the process; only the
            // program's own code is checked for leaks, by the unit tests.
            {"ASAN_OPTIONS", sanitizer + (sanitizer.empty() ? "" : ":") + "detect_leaks=0"},
        };
        for (const auto& extra : extraEnv) env.push_back(extra);
        probe = std::make_unique<Child>(std::vector<std::string>{VELMORA_SHELL_PROBE}, env);
        ASSERT_TRUE(probe->started());
        auto ready = probe->readLine(kStep);
        ASSERT_TRUE(ready) << "the page did not load:\n" << probe->errors();
        ASSERT_EQ(json::parse(*ready).value("ready", false), true) << *ready;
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

    // The program ended: its exit status and its last line.
    void expectCleanEnd(bool quitting) {
        json ended;
        std::optional<std::string> last;
        // Answers to commands sent just before may still come first.
        while ((last = probe->readLine(kStep))) {
            ended = json::parse(*last, nullptr, false);
            if (ended.value("ended", false)) break;
        }
        ASSERT_TRUE(last) << probe->errors();
        EXPECT_EQ(ended.value("ended", false), true) << *last;
        EXPECT_EQ(ended.value("ok", false), true) << *last;
        EXPECT_EQ(ended.value("quitting", !quitting), quitting) << *last;
        EXPECT_EQ(ended.value("databaseClosed", false), true) << "shutdown closes the database";
        auto status = probe->wait(kStep);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 0);
    }

    testing::VirtualDisplay display;
    testing::TempDir home;
    Environment extraEnv;
    std::unique_ptr<Child> probe;
};

// Settles a call into {ok, value} or {ok, reason} so one script reports many.
constexpr const char* kSettle =
    "const settle = (p) => p.then((value) => ({ ok: true, value }), (reason) => ({ ok: false, reason }));";

TEST_F(WindowTest, BridgeAnswersFailsAndRejectsCalls) {
    start();
    auto results = script(std::string(kSettle) + R"(
        return {
          good: await settle(velmora.call("TestDays", [3])),
          failing: await settle(velmora.call("TestFail", ["boom: the operation failed"])),
          wrongType: await settle(velmora.call("TestDays", ["thirty"])),
          unknown: await settle(velmora.call("NoSuchOperation", [])),
          empty: await settle(velmora.call("TestEmpty", [])),
          nothing: await settle(velmora.call("TestEmit", ["data-updated", "[]"])),
          realWrongType: await settle(velmora.call("SetCurrentPhase", [5])),
          runs: await velmora.call("TestRuns"),
          listed: velmora.operations.includes("QuitApp") && velmora.operations.includes("TestDays"),
        };)");
    EXPECT_EQ(results["good"], json::parse(R"({"ok":true,"value":3})"));
    EXPECT_EQ(results["failing"], json::parse(R"({"ok":false,"reason":"boom: the operation failed"})"));
    EXPECT_EQ(results["wrongType"],
              json::parse(R"({"ok":false,"reason":"Expected parameter 1 to be of type integer"})"));
    EXPECT_EQ(results["unknown"], json::parse(R"({"ok":false,"reason":"unknown operation \"NoSuchOperation\""})"));
    EXPECT_EQ(results["empty"], json::parse(R"({"ok":true,"value":[]})"));
    EXPECT_EQ(results["nothing"], json::parse(R"({"ok":true,"value":null})"));
    EXPECT_EQ(results["realWrongType"],
              json::parse(R"({"ok":false,"reason":"Expected parameter 1 to be of type string"})"));
    EXPECT_EQ(results["runs"], 1) << "the call with a word for an integer must not run";
    EXPECT_EQ(results["listed"], true);

    // Both calls must be inside the program at once for either to answer.
    auto overlapping = script(std::string(kSettle) + R"(
        return await Promise.all([settle(velmora.call("TestRendezvous")), settle(velmora.call("TestRendezvous"))]);)");
    EXPECT_EQ(overlapping, json::parse(R"([{"ok":true,"value":true},{"ok":true,"value":true}])"));
}

TEST_F(WindowTest, EventsReachSubscribersWithTheirPayload) {
    start();
    auto received = script(R"(
        const wait = (name) => new Promise((resolve) => { const off = velmora.on(name, (...args) => { off(); resolve(args); }); });
        const progress = wait("update-progress");
        const updated = wait("data-updated");
        await velmora.call("TestEmit", ["update-progress", '[{"status":"downloading","percent":44}]']);
        await velmora.call("TestEmit", ["data-updated", "[]"]);
        return { progress: await progress, updated: await updated };)");
    EXPECT_EQ(received["progress"], json::parse(R"([{"percent":44,"status":"downloading"}])"));
    EXPECT_EQ(received["updated"], json::array());
}

TEST_F(WindowTest, PageCannotLeaveItsOriginAndLinksOpenInTheBrowser) {
    // A stand-in default browser: records the address it is asked to open.
    auto opened = home.path() / "opened.txt";
    auto browser = home.write("bin/fake-browser", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    home.write("data/applications/fake-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + browser.string() +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    home.write("config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
               "x-scheme-handler/http=fake-browser.desktop\n");
    start();

    auto stayed = script(R"(
        window.location.href = "https://example.invalid/elsewhere";
        await new Promise((r) => setTimeout(r, 500));
        const link = document.createElement("a");
        link.href = "https://example.invalid/item?id=1";
        document.body.append(link);
        link.click();
        await new Promise((r) => setTimeout(r, 500));
        return location.href;)");
    EXPECT_EQ(stayed, "velmora://app/index.html");

    std::string url;
    for (int i = 0; i < 200 && url.empty(); ++i) {
        std::ifstream in(opened);
        std::getline(in, url);
        if (url.empty()) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(url, "https://example.invalid/item?id=1") << "only the clicked link opens, in the browser";
}

TEST_F(WindowTest, CloseBeforeTheTrayIsReadyEndsTheProgram) {
    start();
    EXPECT_EQ(command("tray-ready")["value"], false);
    command("close");
    expectCleanEnd(false);
}

TEST_F(WindowTest, QuitAppEndsTheProgramWithStatusZero) {
    start();
    // Start-up runs beside the page; wait for it to have opened the database.
    bool open = false;
    for (int i = 0; i < 400 && !open; ++i) {
        open = command("database-open")["value"] == true;
        if (!open) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(open) << probe->errors();
    // Not awaited: the window goes away before the call could answer.
    probe->send("js " + json("velmora.call('QuitApp'); return true;").dump());
    expectCleanEnd(true);
}

TEST_F(WindowTest, ControlQReachesQuitApp) {
    start();
    command("ctrl-q");
    expectCleanEnd(true);
}

TEST_F(WindowTest, WithATrayHostCloseHidesAndTheMenuShowsAndQuits) {
    testing::SessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    testing::FakeTrayHost host(bus.address());
    ASSERT_TRUE(host.running());
    start(bus.address());

    bool ready = false;
    for (int i = 0; i < 300 && !ready; ++i) {
        ready = command("tray-ready")["value"] == true;
        if (!ready) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(ready) << probe->errors();
    EXPECT_EQ(host.registrations(), 1);

    command("close");
    EXPECT_EQ(command("visible")["value"], false) << "closing hides the window to the tray";
    EXPECT_FALSE(probe->wait(500ms)) << "the program keeps running";
    EXPECT_EQ(command("tray Show")["ok"], true);
    EXPECT_EQ(command("visible")["value"], true);
    EXPECT_EQ(command("tray Quit")["ok"], true);
    expectCleanEnd(true);
}

TEST_F(WindowTest, LosingTheTrayHostBringsTheHiddenWindowBack) {
    testing::SessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    auto host = std::make_unique<testing::FakeTrayHost>(bus.address());
    ASSERT_TRUE(host->running());
    start(bus.address());
    auto waitFor = [&](const std::string& query, bool wanted) {
        for (int i = 0; i < 300; ++i) {
            if (command(query)["value"] == wanted) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    ASSERT_TRUE(waitFor("tray-ready", true)) << probe->errors();
    command("close");
    ASSERT_TRUE(waitFor("visible", false));

    // The desktop's panel restarts, again and again: each time the window
    // comes back while no tray shows the icon, and the icon returns with the tray.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        host.reset();
        EXPECT_TRUE(waitFor("visible", true)) << "nobody could show the window again from a tray";
        EXPECT_TRUE(waitFor("tray-ready", false));
        std::this_thread::sleep_for(700ms);  // past the library's wait before it would fall back
        host = std::make_unique<testing::FakeTrayHost>(bus.address());
        ASSERT_TRUE(host->running());
        ASSERT_TRUE(waitFor("tray-ready", true)) << probe->errors();
        command("close");
        ASSERT_TRUE(waitFor("visible", false));
    }
    host.reset();
    EXPECT_TRUE(waitFor("visible", true));
    command("close");
    expectCleanEnd(false);
}

TEST_F(WindowTest, SelectDirectoryShowsTheFolderChooser) {
    start();
    auto folder = home.path() / "World of Warcraft" / "_anniversary_";
    std::filesystem::create_directories(folder);
    for (const std::string& choice : {folder.string(), std::string()}) {
        SCOPED_TRACE(choice.empty() ? "cancel" : "choose");
        script("window.pick = velmora.call('SelectDirectory'); return true;");
        json answered;
        for (int i = 0; i < 200; ++i) {
            answered = command("chooser " + choice);
            if (answered["ok"] == true) break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(answered["value"], "Select WoW Installation Folder") << answered.dump();
        EXPECT_EQ(script("return await window.pick;"), choice);
    }
}

TEST_F(WindowTest, SaveExportFileWritesTheChosenFileWhole) {
    start();
    auto file = home.path() / "Exports" / "prices, week 2.csv";
    std::filesystem::create_directories(file.parent_path());
    const std::string content = "Name,Price\r\n\"Bag, \"\"big\"\"\",5\r\n";
    for (const std::string& choice : {file.string(), std::string()}) {
        SCOPED_TRACE(choice.empty() ? "cancel" : "save");
        script("window.saved = velmora.call('SaveExportFile', ['ah-prices.csv', " + json(content).dump() +
               "]); return true;");
        json answered;
        for (int i = 0; i < 200; ++i) {
            answered = command("chooser " + choice);
            if (answered["ok"] == true) break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(answered["value"], "Save Export") << answered.dump();
        EXPECT_EQ(script("return await window.saved;"), choice);
    }
    EXPECT_EQ(velmora::testing::readFile(file), content);
    // Nothing but the saved file: the temporary was renamed into place.
    using Entries = std::filesystem::directory_iterator;
    EXPECT_EQ(std::distance(Entries(file.parent_path()), Entries()), 1);
}

TEST_F(WindowTest, PageModulesDataFilesAndBridgeLoadFromTheAppScheme) {
    start();
    // The page's module scripts (top-level await included) have run once
    // React has filled the root; a module that failed to load leaves it empty.
    auto loaded = script(R"(
        while (!document.querySelector('#root')?.childElementCount) await new Promise((r) => setTimeout(r, 50));
        const items = await fetch('/items.json');
        const module = document.querySelector('script[type="module"]');
        return {
          origin: location.origin,
          moduleSrc: module ? module.src : null,
          itemsStatus: items.status,
          itemsType: items.headers.get('Content-Type'),
          itemsBytes: (await items.text()).length,
          bridge: typeof window.velmora?.call,
        };)");
    EXPECT_EQ(loaded["origin"], "velmora://app") << loaded.dump();
    EXPECT_TRUE(loaded["moduleSrc"].is_string() &&
                loaded["moduleSrc"].get<std::string>().starts_with("velmora://app/assets/"))
        << loaded.dump();
    EXPECT_EQ(loaded["itemsStatus"], 200);
    EXPECT_EQ(loaded["itemsType"], "application/json");
    EXPECT_GT(loaded["itemsBytes"].get<int64_t>(), 0);
    EXPECT_EQ(loaded["bridge"], "function");
    // Another path of the app scheme is no page file: the fetch fails.
    auto missing = script("try { await fetch('/inventory'); return 'loaded'; } catch { return 'failed'; }");
    EXPECT_EQ(missing, "failed");

    // The page's policy is served with its files and holds: a call to any
    // other address is refused before it leaves.
    auto policy = script(R"(
        const refused = [];
        document.addEventListener('securitypolicyviolation', (e) => refused.push(e.effectiveDirective));
        const header = (await fetch('/index.html')).headers.get('Content-Security-Policy');
        try { await fetch('http://127.0.0.1:9/'); } catch {}
        await new Promise((r) => setTimeout(r, 200));
        return { header, refused };)");
    EXPECT_EQ(policy["header"], std::string(kPageContentSecurityPolicy)) << policy.dump();
    EXPECT_EQ(policy["refused"], nlohmann::json::array({"connect-src"})) << policy.dump();
}

TEST_F(WindowTest, ScreenshotShowsThePageRendered) {
    start();
    // Once the page shows text, it has painted more than its background.
    auto page = script(R"(
        while (!document.body.innerText.trim()) await new Promise((r) => setTimeout(r, 50));
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return { background: getComputedStyle(document.body).backgroundColor,
                 width: window.innerWidth, height: window.innerHeight };)");
    // "rgb(r, g, b)"
    std::array<int, 3> background{};
    std::string backgroundText = page.value("background", "");
    ASSERT_EQ(std::sscanf(backgroundText.c_str(), "rgb(%d, %d, %d)", &background[0], &background[1], &background[2]),
              3)
        << page.dump();
    std::string path = VELMORA_SCREENSHOT;
    // The X server shows the paint a little after the page has drawn it. In
    // the window (at the screen's origin, there is no window manager) the
    // page's background fills much of the view and its text stands out on it.
    int onBackground = 0, text = 0, total = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        ASSERT_EQ(command("shot " + path)["ok"], true);
        GError* error = nullptr;
        GdkPixbuf* shot = gdk_pixbuf_new_from_file(path.c_str(), &error);
        ASSERT_NE(shot, nullptr) << (error ? error->message : "");
        int stride = gdk_pixbuf_get_rowstride(shot);
        int channels = gdk_pixbuf_get_n_channels(shot);
        int width = std::min(gdk_pixbuf_get_width(shot), page.value("width", 0));
        int height = std::min(gdk_pixbuf_get_height(shot), page.value("height", 0));
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        onBackground = text = total = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const guchar* p = pixels + y * stride + x * channels;
                int distance = std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) +
                               std::abs(p[2] - background[2]);
                ++total;
                if (distance == 0) ++onBackground;
                if (distance > 150) ++text;
            }
        }
        g_object_unref(shot);
        if (onBackground > total / 4 && text > 1000) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_GT(onBackground, total / 4) << "the page's background " << backgroundText << " fills the window";
    EXPECT_GT(text, 1000) << "the page's text stands out on its background, not a blank page";
}

}  // namespace
}  // namespace velmora
