// The program's window as a player starts it (cloud address from the
// environment, the page built into the executable), plus a line protocol on
// stdin for the page-flow test: each command answers one JSON line on stdout.
//   js <JSON text>   runs the text as an async function in the page
//   chooser <folder> answers the open folder chooser (fails while it is not ready)
//   shot <path>      saves the screen as PNG
//   quit             quits as the tray's "Quit" does
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "shell/shell.hpp"

namespace {

using nlohmann::json;
using namespace velmora;

std::mutex outMutex;

void reply(const json& line) {
    std::lock_guard lock(outMutex);
    std::cout << line.dump() << std::endl;
}

void execute(App& app, shell::TestDriver& driver, const std::string& line) {
    auto space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "js") {
        auto body = json::parse(rest, nullptr, false);
        if (!body.is_string()) {
            reply({{"ok", false}, {"error", "js takes a JSON text"}});
            return;
        }
        driver.runScript(body.get<std::string>(), [](Result<std::string> result) {
            if (result) reply({{"ok", true}, {"value", json::parse(*result, nullptr, false)}});
            else reply({{"ok", false}, {"error", result.error().message()}});
        });
    } else if (command == "chooser") {
        auto title = driver.answerFolderChooser(rest);
        if (title) reply({{"ok", true}, {"value", *title}});
        else reply({{"ok", false}, {"error", title.error().message()}});
    } else if (command == "shot") {
        auto saved = driver.screenshot(rest);
        if (saved) reply({{"ok", true}});
        else reply({{"ok", false}, {"error", saved.error().message()}});
    } else if (command == "quit") {
        reply({{"ok", true}});
        app.window().QuitApp();
    } else {
        reply({{"ok", false}, {"error", "unknown command " + command}});
    }
}

}  // namespace

int main() {
    App app(ragURLFromEnvironment());
    Bindings bindings(app);
    shell::Options options;
    std::once_flag reading;
    // A reload of the page loads it again; one reader of stdin is enough.
    options.onPageLoaded = [&app, &reading](shell::TestDriver& driver) {
        std::call_once(reading, [&app, &driver] {
            reply({{"ready", true}, {"pid", static_cast<int>(getpid())}});
            std::thread([&app, &driver] {
                std::string line;
                while (std::getline(std::cin, line)) {
                    shell::postToUiThread([&app, &driver, line] { execute(app, driver, line); });
                }
            }).detach();
        });
    };
    auto ran = shell::runWindow(app, bindings, options);
    reply({{"ended", true}, {"ok", ran.has_value()}});
    return ran ? 0 : 3;
}
