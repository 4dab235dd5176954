#include "platform/game_processes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

using namespace std::string_literals;

TEST(GameProcesses, RecognisesTheGameNativelyAndUnderWine) {
    struct Row {
        std::string commandLine;
        bool game;
    };
    const Row rows[] = {
        {"Wow.exe\0"s, true},
        {"C:\\Program Files (x86)\\World of Warcraft\\_anniversary_\\WowClassic.exe\0-launcherlogin\0"s,
         true},
        {"/home/p/.wine/drive_c/World of Warcraft/_classic_/WowClassicT.exe\0"s, true},
        {"Z:\\games\\wow\\Wow-64.exe"s, true},
        {"WOWB.EXE\0"s, true},
        {"/usr/bin/wine64-preloader\0C:\\World of Warcraft\\_anniversary_\\WowClassic.exe\0"s, true},
        {"wine\0Wow.exe\0"s, true},
        {"vim\0Wow.exe\0"s, false},
        {"Battle.net.exe\0"s, false},
        {"WowUp.exe\0"s, false},
        {"/usr/bin/wowhead-helper\0"s, false},
        {"Wow\0"s, false},
        {""s, false},
    };
    for (const auto& row : rows) EXPECT_EQ(isGameCommandLine(row.commandLine), row.game) << row.commandLine;
}

TEST(GameProcesses, ScansEveryProcessCommandLine) {
    testing::TempDir proc;
    proc.write("101/cmdline", "C:\\World of Warcraft\\_anniversary_\\WowClassic.exe\0-launcherlogin\0"s);
    proc.write("102/cmdline", "/usr/bin/wine64-preloader\0Z:\\games\\Wow.exe\0"s);
    proc.write("103/cmdline", "/usr/bin/bash\0-l\0"s);
    proc.write("104/cmdline", ""s);  // a kernel thread
    proc.write("self/cmdline", "Wow.exe\0"s);
    std::filesystem::create_directories(proc.path() / "105");  // vanished while listing

    auto found = findGameProcesses(proc.path());
    std::ranges::sort(found);
    EXPECT_THAT(found, ::testing::ElementsAre("wow.exe", "wowclassic.exe"));
    EXPECT_THAT(findGameProcesses(proc.path() / "missing"), ::testing::IsEmpty());
}

}  // namespace
}  // namespace velmora::platform
