/*
 * Finds running game clients by their command lines. findGameProcesses walks the numbered folders
 * under procRoot, reads the start of each "cmdline" file and lets gameProgram decide;
 * isGameCommandLine puts the same question to a single command line. The game may be the program
 * itself or the first argument of a wine loader.
 */
#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "core/text.hpp"
#include "platform/game_processes.hpp"

namespace velmora::platform {
namespace {

std::string lowerBaseName(std::string_view path) {
    // Under wine the path may use backslashes: "C:\Games\WowClassic.exe" becomes "wowclassic.exe".
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    return text::asciiLower(path);
}

// wow[classic][one letter][-64].exe: the retail, classic, test and beta clients.
bool isGameExecutable(std::string_view program) {
    std::string name = lowerBaseName(program);
    if (!name.ends_with(".exe") || !name.starts_with("wow")) return false;
    std::string_view rest(name);
    // Both cuts fit, as the shortest name to get here is "wow.exe" with 7 characters.
    // "wowt-64.exe" leaves "t" in the end and matches; "wowhead.exe" leaves "head" and does not.
    rest.remove_prefix(3);
    rest.remove_suffix(4);
    if (rest.starts_with("classic")) rest.remove_prefix(7);
    if (rest.ends_with("-64")) rest.remove_suffix(3);
    return rest.empty() || (rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0])));
}

// Arguments are separated by null bytes. The views point into commandLine, which must outlive
// them.
std::vector<std::string_view> firstArguments(std::string_view commandLine, size_t count) {
    std::vector<std::string_view> arguments;
    while (!commandLine.empty() && arguments.size() < count) {
        const auto end = commandLine.find('\0');
        arguments.push_back(commandLine.substr(0, end));
        if (end == std::string_view::npos) break;
        commandLine.remove_prefix(end + 1);
    }
    return arguments;
}

std::string gameProgram(std::string_view commandLine) {
    const auto arguments = firstArguments(commandLine, 2);
    if (arguments.empty()) return {};
    if (isGameExecutable(arguments[0])) return std::string(arguments[0]);
    // "wine WowClassic.exe", "wine64-preloader …": the loader runs the game.
    if (arguments.size() > 1 && lowerBaseName(arguments[0]).starts_with("wine") &&
        isGameExecutable(arguments[1])) {
        return std::string(arguments[1]);
    }
    return {};
}

}  // namespace

bool isGameCommandLine(std::string_view commandLine) {
    return !gameProgram(commandLine).empty();
}

std::vector<std::string> findGameProcesses(const std::filesystem::path& procRoot) {
    std::vector<std::string> found;
    std::error_code error;
    // An error ends the walk, and what was found until then is returned. Two clients of the same
    // name give two entries.
    for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end;
         it.increment(error)) {
        const auto& entry = *it;
        const auto name = entry.path().filename().string();
        // all_of is true for an empty name, hence the separate test.
        if (name.empty() || !std::ranges::all_of(name, [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        // A process may end between the listing and the open; it is then passed over.
        if (!in) continue;
        // Only the first two arguments matter; the cap keeps a huge command line cheap.
        std::string commandLine(8192, '\0');
        in.read(commandLine.data(), static_cast<std::streamsize>(commandLine.size()));
        // A short read sets the fail bit, so gcount, not the stream state, tells how much arrived.
        commandLine.resize(static_cast<size_t>(in.gcount()));
        if (auto program = gameProgram(commandLine); !program.empty())
            found.push_back(lowerBaseName(program));
    }
    return found;
}

}  // namespace velmora::platform
