/*
 * Turns the command line into one of three runs: printing the operation declarations, serving over
 * HTTP for development, or opening the desktop window. Logging is set up first, then the arguments
 * are normalised and parsed, and each run builds its own App. Printing wins when both flags are
 * given.
 */
#include "app/entry.hpp"

#include <algorithm>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "app/operation_declarations.hpp"
#include "core/log.hpp"
#include "devserver/run_dev_server.hpp"
#include "platform/paths.hpp"
#include "shell/shell.hpp"

namespace velmora {
namespace {

struct Options {
    bool devServer = false;
    std::string port = ":8080";
    bool printOperations = false;
};

// Accepts -opt and --opt alike, and -opt=value, by turning single-dash long
// options into double-dash ones before CLI11 sees them.
std::vector<std::string> normaliseArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // -port=9000 becomes --port=9000, while a two-character option such as -h, a lone dash and
        // anything already starting with two dashes stay as they are.
        if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') arg.insert(0, "-");
        args.push_back(std::move(arg));
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last-first
    return args;
}

}  // namespace

int runMain(int argc, char** argv) {
    if (auto folder = platform::logFolder(); !folder.empty()) log::setUp(folder);

    CLI::App parser{"Velmora: a desktop companion for World of Warcraft: The Burning Crusade Classic", "velmora"};
    Options options;
    parser.add_flag("--dev-server", options.devServer, "Run as HTTP dev server for frontend development");
    parser.add_option("--port", options.port, "Port for dev server")->capture_default_str();
    parser.add_flag("--print-operations", options.printOperations,
                    "Print the bound operations as TypeScript declarations");
    try {
        auto args = normaliseArguments(argc, argv);
        parser.parse(args);
    } catch (const CLI::CallForHelp& e) {
        // A request for help arrives as an exception but is no error, so it must be caught before
        // ParseError, its base class.
        return parser.exit(e);
    } catch (const CLI::ParseError& e) {
        parser.exit(e);
        std::fputs(parser.help().c_str(), stderr);
        return 2;
    }

    if (options.printOperations) {
        App app{std::string()};
        std::fputs(operationDeclarations(Bindings(app)).c_str(), stdout);
        // Output to stdout may be buffered, so a failed write can show up only at the flush; the
        // exit code then tells a script that the declarations are incomplete.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options.devServer) {
        App app(devserver::devModeRagURL());
        log::line("Starting in dev server mode...");
        if (auto served = devserver::runDevServer(app, options.port); !served) {
            log::line(served.error().message());
            return 1;
        }
        return 0;
    }
    App app(ragURLFromEnvironment());
    Bindings bindings(app);
    if (auto ran = shell::runWindow(app, bindings); !ran)
        std::fprintf(stderr, "Error: %s\n", ran.error().message().c_str());
    return 0;
}

}  // namespace velmora
