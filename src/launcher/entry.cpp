/*
 * Parses the command line and runs one mode: printing TypeScript declarations, the HTTP dev
 * server, the window, or the page in the default browser. Printing wins when it is combined with
 * the dev server. The window and browser modes share a single-instance claim, made before the log
 * is set up, and a start that finds another copy running hands over to it and ends. Parser output
 * and a failed claim are therefore held in local variables and reported once the log exists.
 */
#include "launcher/entry.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "app/operation_declarations.hpp"
#include "core/log.hpp"
#include "devserver/run_dev_server.hpp"
#include "platform/paths.hpp"
#include "platform/single_instance.hpp"
#include "shell/shell.hpp"

namespace velmora {
namespace {

struct Options {
    bool devServer = false;
    std::string port = ":8080";
    bool printOperations = false;
    bool minimized = false;
    bool browser = false;
};

// Accepts -opt and --opt alike, and -opt=value, by turning single-dash long
// options into double-dash ones before CLI11 sees them.
std::vector<std::string> normaliseArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // `-port=:9000` becomes `--port=:9000`. Two-character arguments such as `-h` stay as they
        // are, because those are real short options.
        if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') arg.insert(0, "-");
        args.push_back(std::move(arg));
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last-first
    return args;
}

// A second start of the window: the running copy shows its window instead.
int handOverToRunningCopy() {
    if (auto shown = platform::showRunningInstance(platform::runtimeFolder()); !shown) {
        std::fprintf(stderr, "Velmora is already running, but its window could not be shown: %s\n",
                     shown.error().message().c_str());
        return 1;
    }
    std::fputs("Velmora is already running; its window was brought to the front\n", stderr);
    return 0;
}

}  // namespace

int runMain(int argc, char** argv) {
    CLI::App parser{"Velmora: a desktop companion for World of Warcraft: The Burning Crusade Classic", "velmora"};
    Options options;
    parser.add_flag("--dev-server", options.devServer, "Run as HTTP dev server for frontend development");
    parser.add_option("--port", options.port, "Port for dev server")->capture_default_str();
    parser.add_flag("--print-operations", options.printOperations,
                    "Print the bound operations as TypeScript declarations");
    parser.add_flag("--browser", options.browser,
                    "Show the page in the default web browser instead of a window (also when no window can be opened)");
    parser.add_flag("--minimized", options.minimized,
                    "Start with the window hidden in the tray, as the desktop session's autostart does");
    // Help and mistakes are printed once the log is set up; a second start of
    // the window must not set it up at all (it would empty the running copy's log).
    std::ostringstream parseOut;
    std::ostringstream parseErr;
    std::optional<int> parseExit;
    try {
        auto args = normaliseArguments(argc, argv);
        // The handlers go from special to general: CallForHelp derives from ParseError, so in the
        // other order --help would end as a usage error with status 2.
        parser.parse(args);
    } catch (const CLI::CallForHelp& e) {
        parseExit = parser.exit(e, parseOut, parseErr);
    } catch (const CLI::ParseError& e) {
        parser.exit(e, parseOut, parseErr);
        parseErr << parser.help();
        parseExit = 2;
    }

    // True for --browser too, so a window and a browser session count as the same running copy,
    // while printing and the dev server may run beside it.
    const bool window = !parseExit && !options.devServer && !options.printOperations;
    std::unique_ptr<platform::InstanceLock> instance;
    std::optional<Error> instanceProblem;
    if (window) {
        auto claimed = platform::claimInstance(platform::runtimeFolder());
        // Three outcomes: a null lock means another copy is running, a real lock makes this the
        // running copy, and an error leaves the question open without stopping the start.
        if (claimed && !*claimed) return handOverToRunningCopy();
        if (claimed) instance = std::move(*claimed);
        else instanceProblem = claimed.error();
    }

    if (auto folder = platform::logFolder(); !folder.empty()) log::setUp(folder);
    if (parseExit) {
        std::fputs(parseOut.str().c_str(), stdout);
        std::fputs(parseErr.str().c_str(), stderr);
        return *parseExit;
    }

    if (options.printOperations) {
        App app{std::string()};
        std::fputs(operationDeclarations(Bindings(app)).c_str(), stdout);
        // Text may still sit in the stdio buffer, so a failed write, to a full disk for example,
        // may show only at the flush.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options.devServer) {
        auto config = AppConfig::fromEnvironment(devserver::devModeRagURL());
        config.useStoredSignIn = devserver::devModeAddressGiven();
        App app(std::move(config));
        log::line("Starting in dev server mode...");
        if (auto served = devserver::runDevServer(app, options.port); !served) {
            log::line(served.error().message());
            return 1;
        }
        return 0;
    }
    if (instanceProblem) {
        log::info("Warning: cannot tell whether Velmora is already running ({}); starting anyway",
                  instanceProblem->message());
    }
    App app(ragURLFromEnvironment());
    // The callback holds `app` by reference, and `app`, declared after `instance`, is destroyed
    // first. That is why stopListening() is called below while `app` still lives.
    if (instance) instance->onSecondStart([&app] { app.window().onSecondStart(); });
    Status ran;
    if (options.browser) {
        ran = shell::runBrowserMode(app, {.openBrowser = !options.minimized});
    } else {
        Bindings bindings(app);
        ran = shell::runWindow(app, bindings, {.startHidden = options.minimized});
        // Only NotFound leads to the browser; another failure stays in `ran`. With --minimized the
        // fallback does not open a browser page, just as the window would have started hidden.
        if (!ran && ran.error().kind() == ErrorKind::NotFound) {
            log::info("{}: showing Velmora in the web browser instead", ran.error().message());
            ran = shell::runBrowserMode(app, {.openBrowser = !options.minimized});
        }
    }
    // Later starts wait for this copy's end from here on; the lock stays until then.
    if (instance) instance->stopListening();
    if (!ran) std::fprintf(stderr, "Error: %s\n", ran.error().message().c_str());
    return 0;
}

}  // namespace velmora
