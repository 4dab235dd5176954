/*
 * Builds generated SavedVariables input on disk and measures how far one operation raises the
 * process's memory. sample() and installation() generate text, save it through writeFile() under
 * scratchFolder(), and remember the result in a static map, so a size is generated once per
 * process and later calls return the same entry. Those maps have no lock, so call them from one
 * thread at a time. nonLiteral() works on text alone. peakGrowthMB() runs its operation in a
 * forked child and reads the figures from /proc, which ties it to Linux.
 */
#include "bench_support.hpp"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string_view>

#include "savedvars_generator.hpp"

namespace velmora::bench {

namespace fs = std::filesystem;
using tools::GeneratorOptions;

// A benchmark without its input measures nothing: stop at once.
void writeFile(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test flushes the buffer, so a full disk shows up here along with a failed
    // open or write.
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::abort();
    }
}

namespace {

// The second field of statm counts resident pages, so 1000 pages of 4096 bytes give 4000 KiB. An
// unreadable file gives 0.
long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakResidentKiB() {
    long peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
        }
        std::fclose(f);
    }
    return peak;
}

}  // namespace

// Left to the process's end on purpose: the clean-up at exit still needs it.
const fs::path& scratchFolder() {
    static const fs::path* folder = [] {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        auto* made = new fs::path(pattern);
        std::atexit([] {
            // The error_code overload keeps a failed removal from throwing inside an exit handler,
            // which would terminate the process.
            std::error_code ec;
            fs::remove_all(scratchFolder(), ec);
        });
        return made;
    }();
    return *folder;
}

const Sample& sample(const std::string& size) {
    static std::map<std::string, Sample> samples;
    if (auto it = samples.find(size); it != samples.end()) return it->second;
    // Any name other than "small" and "realistic" gets the large options, "largest_loadable"
    // included, which then differs only in its item count.
    GeneratorOptions options = size == "small"       ? GeneratorOptions::small()
                               : size == "realistic" ? GeneratorOptions::realistic()
                                                     : GeneratorOptions::large();
    if (size == "largest_loadable") options.auctionItems = 8000;
    const std::string text = tools::generateSavedVariables(options);
    Sample s{scratchFolder() / "samples" / (size + "-VelmoraCompanion.lua"), text.size()};
    writeFile(s.path, text);
    // Map nodes stay where they are when others are added, so references handed out earlier remain
    // valid.
    return samples.emplace(size, s).first->second;
}

const Installation& installation(const std::string& size, Written written) {
    static std::map<std::string, Installation> made;
    // The suffix keeps the two writing times of one size apart, both in the map and on disk.
    const std::string name = size + (written == Written::Now ? "-now" : "");
    if (auto it = made.find(name); it != made.end()) return it->second;
    Installation inst;
    inst.path = scratchFolder() / name / "World of Warcraft" / "_anniversary_";
    const int accounts = size == "realistic" ? 3 : 10;
    for (int i = 0; i < accounts; ++i) {
        GeneratorOptions options = GeneratorOptions::realistic();
        if (size == "large") {
            options = GeneratorOptions::large();
            options.auctionItems = 8000;
        } else if (size == "one_large") {
            options = i == accounts - 1 ? GeneratorOptions::large() : GeneratorOptions::small();
        }
        options.seed = static_cast<uint64_t>(i + 1);
        // Later accounts are newer in both modes. With 10 accounts written now, the first is dated
        // ten hours back and the last one hour back.
        options.writtenAt = written == Written::Now
                                ? static_cast<int64_t>(std::time(nullptr)) - (accounts - i) * 3600
                                : options.writtenAt + i * 3600;
        const std::string text = tools::generateSavedVariables(options);
        fs::path file = inst.path / "WTF" / "Account" / ("ACCOUNT" + std::to_string(i)) / "SavedVariables" /
                        "VelmoraCompanion.lua";
        writeFile(file, text);
        inst.files.push_back(file);
        inst.bytes += text.size();
    }
    return made.emplace(name, std::move(inst)).first->second;
}

// Cuts the last item table of the text into chunks, each returned by its own function, and has
// merge() join them again by item ID. Text without such a table comes back unchanged.
// itemsPerFunction is a divisor and must be above zero.
std::string nonLiteral(std::string_view literal, int itemsPerFunction) {
    // The generator writes the scan's items at two tabs and each item at three.
    constexpr std::string_view itemsOpen = "\n\t\t[\"items\"] = {\n";
    constexpr std::string_view itemClose = "\n\t\t\t},\n";
    constexpr std::string_view itemsClose = "\n\t\t},\n";
    const size_t open = literal.rfind(itemsOpen);
    if (open == std::string_view::npos) return std::string(literal);
    std::string out =
        "local function merge(parts)\n"
        "\tlocal all = {}\n"
        "\tfor _, part in ipairs(parts) do for id, item in pairs(part) do all[id] = item end end\n"
        "\treturn all\n"
        "end\n";
    out.append(literal.substr(0, open));
    out += "\n\t\t[\"items\"] = merge({ (function() return {\n";
    size_t at = open + itemsOpen.size();
    for (int items = 1;; ++items) {
        const size_t close = literal.find(itemClose, at);
        const size_t end = literal.find(itemsClose, at);
        if (close == std::string_view::npos || end < close) {
            out.append(literal.substr(at, end - at));
            out += "\n\t\t} end)() }),\n";
            out.append(literal.substr(end + itemsClose.size()));
            return out;
        }
        out.append(literal.substr(at, close + itemClose.size() - at));
        at = close + itemClose.size() - 1;  // keep the line feed for the next search
        // An exact multiple opens one more function that stays empty: 8000 items at 4000 each give
        // three, and merging the empty one adds nothing.
        if (items % itemsPerFunction == 0) out += "\t\t} end)(), (function() return {";
    }
}

double peakGrowthMB(const std::function<void()>& operation) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Hands freed heap pages back first; otherwise the operation could reuse them and its
        // growth would look too small.
        malloc_trim(0);
        // The child inherits the parent's high-water mark; start a fresh one.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = residentKiB();
        operation();
        const double growth = static_cast<double>(peakResidentKiB() - before) / 1024.0;
        if (write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        // Skips the exit handlers, or the child would delete the scratch folder its parent still
        // uses.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early ends the read, and the result is
    // -1 instead of an endless wait.
    close(fds[1]);
    double growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return growth;
}

}  // namespace velmora::bench
