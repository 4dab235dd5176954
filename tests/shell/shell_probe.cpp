// The real window, driven line by line over stdin by the window tests: each
// command answers one JSON line on stdout. Adds a few test operations to the
// binding table so that calls can fail, overlap and emit events on demand.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <gdk/gdkkeysyms.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "shell/shell.hpp"
#include "store/database.hpp"

namespace {

using nlohmann::json;
using namespace velmora;

std::mutex outMutex;

void reply(const json& line) {
    std::lock_guard lock(outMutex);
    std::cout << line.dump() << std::endl;
}

void answer(const Status& status) {
    if (status) reply({{"ok", true}});
    else reply({{"ok", false}, {"error", status.error().message()}});
}

struct Rendezvous {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
};

void addTestOperations(Bindings& bindings, std::atomic<int>& daysRuns, Rendezvous& rendezvous) {
    bindings.bind("TestDays", [&daysRuns](App&, int64_t days) {
        ++daysRuns;
        return days;
    });
    bindings.bind("TestRuns", [&daysRuns](App&) { return daysRuns.load(); });
    bindings.bind("TestFail", [](App&, std::string message) -> Status { return fail(std::move(message)); });
    bindings.bind("TestEmpty", [](App&) { return std::vector<std::string>{}; });
    bindings.bind("TestEmit", [](App& app, std::string name, std::string argsJson) {
        app.core().emitEvent(name, argsJson);
    });
    // Answers only once two calls are inside it at the same time.
    bindings.bind("TestRendezvous", [&rendezvous](App&) -> Result<bool> {
        std::unique_lock lock(rendezvous.mutex);
        ++rendezvous.count;
        rendezvous.arrived.notify_all();
        if (!rendezvous.arrived.wait_for(lock, std::chrono::seconds(20), [&] { return rendezvous.count >= 2; }))
            return fail("calls did not overlap");
        return true;
    });
}

// Shutdown closed the database that start-up opened.
bool databaseClosed(App& app) {
    auto database = app.core().db();
    if (!database) return false;
    auto read = database->GetSetting("main_character");
    return !read && read.error().message() == "database is closed";
}

void execute(App& app, shell::TestDriver& driver, const std::string& line) {
    auto space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "js") {
        // The script comes as one JSON text, so that it may span lines.
        auto body = json::parse(rest, nullptr, false);
        if (!body.is_string()) {
            reply({{"ok", false}, {"error", "js takes a JSON text"}});
            return;
        }
        driver.runScript(body.get<std::string>(), [](Result<std::string> result) {
            if (result) reply({{"ok", true}, {"value", json::parse(*result, nullptr, false)}});
            else reply({{"ok", false}, {"error", result.error().message()}});
        });
    } else if (command == "close") {
        driver.closeWindow();
        reply({{"ok", true}});
    } else if (command == "visible") {
        reply({{"ok", true}, {"value", driver.windowVisible()}});
    } else if (command == "database-open") {
        reply({{"ok", true}, {"value", app.core().db() != nullptr}});
    } else if (command == "tray-ready") {
        reply({{"ok", true}, {"value", app.window().trayReady().load()}});
    } else if (command == "tray") {
        answer(driver.activateTrayItem(rest));
    } else if (command == "chooser") {
        auto title = driver.answerFolderChooser(rest);
        if (title) reply({{"ok", true}, {"value", *title}});
        else reply({{"ok", false}, {"error", title.error().message()}});
    } else if (command == "ctrl-q") {
        driver.pressKey(GDK_KEY_q, true);
        reply({{"ok", true}});
    } else if (command == "shot") {
        answer(driver.screenshot(rest));
    } else {
        reply({{"ok", false}, {"error", "unknown command " + command}});
    }
}

}  // namespace

int main() {
    App app("http://127.0.0.1:9");
    Bindings bindings(app);
    std::atomic<int> daysRuns{0};
    Rendezvous rendezvous;
    addTestOperations(bindings, daysRuns, rendezvous);

    shell::Options options;
    options.onPageLoaded = [&app](shell::TestDriver& driver) {
        reply({{"ready", true}});
        std::thread([&app, &driver] {
            std::string line;
            while (std::getline(std::cin, line)) {
                shell::postToUiThread([&app, &driver, line] { execute(app, driver, line); });
            }
        }).detach();
    };
    auto ran = shell::runWindow(app, bindings, options);
    reply({{"ended", true},
           {"ok", ran.has_value()},
           {"quitting", app.window().quitting().load()},
           {"databaseClosed", databaseClosed(app)}});
    return ran ? 0 : 3;
}
