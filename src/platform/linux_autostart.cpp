#include "platform/autostart.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/text.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

// Far larger than any entry we write: a bigger file is not ours.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// Characters that make an Exec argument need double quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that must be backslash-escaped inside the double quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// One Exec argument: quoted when it holds a reserved character, `%` doubled
// so that it is not read as a field code.
std::string execArgument(std::string_view argument) {
    const bool quoted = argument.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quoted) out += '"';
    for (char c : argument) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quoted && kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    if (quoted) out += '"';
    return out;
}

// The escapes of a string value, applied after the quoting: a backslash of the
// quoting becomes two.
std::string escapeStringValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string unescapeStringValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // \s \n \t \r, and any other escaped character as itself (\\ among them).
        constexpr std::string_view escapes = "sntr", meanings = " \n\t\r";
        const char next = value[++i];
        const auto at = escapes.find(next);
        out += at == std::string_view::npos ? next : meanings[at];
    }
    return out;
}

// The keys of the [Desktop Entry] group that decide whether the entry is on.
struct EntryKeys {
    std::optional<std::string> exec;
    bool hidden = false;
    bool gnomeDisabled = false;
};

EntryKeys readKeys(std::string_view content) {
    EntryKeys keys;
    bool inMainGroup = false;
    while (!content.empty()) {
        auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = text::trim(line.substr(0, equals));
        const auto value = text::trim(line.substr(equals + 1));
        if (key == "Exec")
            keys.exec = unescapeStringValue(value);
        else if (key == "Hidden")
            keys.hidden = value == "true";
        else if (key == "X-GNOME-Autostart-enabled")
            keys.gnomeDisabled = value == "false";
    }
    return keys;
}

std::optional<std::string> readSmallFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content(kMaxEntryBytes + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > kMaxEntryBytes) return std::nullopt;
    content.resize(got);
    return content;
}

// Ours: the entry starts a program whose file name begins with "velmora"
// (the installed program, a build, a download of it), or this very program
// whatever its file is called.
bool isOurs(const EntryKeys& keys) {
    if (!keys.exec) return false;
    const fs::path program = execProgram(*keys.exec);
    std::string name = program.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (name.starts_with("velmora")) return true;
    auto self = currentExecutable();
    return self && !program.empty() && program == *self;
}

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

fs::path defaultFolder() {
    auto config = configHome();
    return config.empty() ? fs::path{} : config / "autostart";
}

}  // namespace

std::string execProgram(std::string_view exec) {
    std::string program;
    std::size_t i = 0;
    while (i < exec.size() && exec[i] == ' ') ++i;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            program += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != ' '; ++i) program += exec[i];
    }
    // `%%` is a literal percent sign.
    std::string out;
    for (std::size_t j = 0; j < program.size(); ++j) {
        out += program[j];
        if (program[j] == '%' && j + 1 < program.size() && program[j + 1] == '%') ++j;
    }
    return out;
}

Result<std::string> autostartExecValue(const fs::path& executable) {
    const std::string path = executable.string();
    if (path.empty()) return fail("the program's path is empty");
    if (hasControlCharacter(path) || text::validUtf8(path) != path) {
        return fail(
            fmt::format("the program's path {} cannot be written in an autostart entry", text::quote(path)));
    }
    return escapeStringValue(execArgument(path) + " --minimized");
}

Result<std::string> autostartEntry(const fs::path& executable) {
    auto exec = autostartExecValue(executable);
    if (!exec) return std::unexpected(exec.error());
    return fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Velmora\n"
        "Comment=Opens minimised to the tray when your desktop session starts.\n"
        "Exec={}\n"
        "Icon=app.velmora.Velmora\n"
        "Terminal=false\n"
        "StartupNotify=false\n"
        "X-GNOME-Autostart-enabled=true\n",
        *exec);
}

SessionAutostart::SessionAutostart() : SessionAutostart(defaultFolder()) {}

SessionAutostart::SessionAutostart(fs::path folder) : folder_(std::move(folder)) {
    if (!folder_.empty()) entry_ = folder_ / kAutostartEntryName;
}

bool SessionAutostart::enabled() const {
    if (entry_.empty()) return false;
    auto content = readSmallFile(entry_);
    if (!content) return false;
    const auto keys = readKeys(*content);
    return isOurs(keys) && !keys.hidden && !keys.gnomeDisabled;
}

Status SessionAutostart::enable(const fs::path& executable) {
    if (entry_.empty()) return fail("no configuration folder to keep the autostart entry in");
    auto content = autostartEntry(executable);
    if (!content) return std::unexpected(content.error());
    fs::path failedAt;
    if (int error = makeFolders(folder_, 0700, failedAt); error != 0) {
        return fail(
            fmt::format("cannot create the autostart folder {}: {}", failedAt.string(), errnoText(error)));
    }
    if (int error = replaceFile(entry_, *content); error != 0) {
        return fail(
            fmt::format("cannot write the autostart entry {}: {}", entry_.string(), errnoText(error)));
    }
    return {};
}

Status SessionAutostart::disable() {
    if (entry_.empty()) return {};
    auto content = readSmallFile(entry_);
    // None there; or a file of this name that starts something else, which is
    // the user's and not ours to remove.
    if (!content || !isOurs(readKeys(*content))) return {};
    std::error_code ec;
    fs::remove(entry_, ec);
    if (ec)
        return fail(fmt::format("cannot remove the autostart entry {}: {}", entry_.string(), ec.message()));
    return {};
}

}  // namespace velmora::platform
