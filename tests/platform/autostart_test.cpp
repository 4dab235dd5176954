// The autostart entry as the desktop session reads it: the Exec line for paths
// with awkward characters, the on/off round trip, an entry the user switched off
// in the desktop's settings, a file of the same name that is not ours, and the
// desktop's own validator on what is written.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/autostart.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using velmora::testing::readFile;
using velmora::testing::TempDir;

// One row per path: the program's path as the file system has it, and the Exec value expected for
// it.
struct ExecCase {
    const char* path;
    const char* exec;  // as it stands in the file
};

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLine, QuotesAndEscapesThePath) {
    const auto& row = GetParam();
    auto exec = autostartExecValue(row.path);
    ASSERT_TRUE(exec) << exec.error().message();
    EXPECT_EQ(*exec, row.exec);
    // Reading it back names the same program.
    std::string unescaped;
    // Undoes the outer of two layers of escaping, the one that applies to string values in a
    // desktop entry; execProgram then undoes the quoting of the command line. For the path with
    // quotes, two backslashes before a quote become one here, and execProgram turns that backslash
    // and quote into a plain quote.
    for (std::size_t i = 0; i < exec->size(); ++i) {
        // The bounds check keeps a backslash at the very end as it is instead of reading past the
        // text.
        if ((*exec)[i] == '\\' && i + 1 < exec->size()) ++i;
        unescaped += (*exec)[i];
    }
    EXPECT_EQ(execProgram(unescaped), row.path);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, ExecLine, ::testing::Values(
    ExecCase{"/usr/bin/velmora", "/usr/bin/velmora --minimized"},
    ExecCase{"/opt/Velmora-1.2.AppImage", "/opt/Velmora-1.2.AppImage --minimized"},
    ExecCase{"/home/ann/My Games/velmora", R"("/home/ann/My Games/velmora" --minimized)"},
    ExecCase{"/home/ann/say \"hi\"/velmora", R"("/home/ann/say \\"hi\\"/velmora" --minimized)"},
    ExecCase{"/home/ann/it's/velmora", R"("/home/ann/it's/velmora" --minimized)"},
    ExecCase{"/home/ann/back\\slash/velmora", R"("/home/ann/back\\\\slash/velmora" --minimized)"},
    ExecCase{"/home/ann/$HOME/velmora", R"("/home/ann/\\$HOME/velmora" --minimized)"},
    ExecCase{"/home/ann/`id`/velmora", R"("/home/ann/\\`id\\`/velmora" --minimized)"},
    ExecCase{"/home/ann/100%/velmora", "/home/ann/100%%/velmora --minimized"},
    ExecCase{"/home/ann/100% sure/velmora", R"("/home/ann/100%% sure/velmora" --minimized)"},
    ExecCase{"/home/ann/a;b&c|d/velmora", R"("/home/ann/a;b&c|d/velmora" --minimized)"},
    ExecCase{"/home/ann/Åsa ünïcode/velmora", R"("/home/ann/Åsa ünïcode/velmora" --minimized)"},
    ExecCase{"/home/ann/x=y,z/velmora", "/home/ann/x=y,z/velmora --minimized"}));
// clang-format on

TEST(ExecLine, RefusesPathsNoEntryCanHold) {
    // An empty path, a line break, a tab and bytes that aren't UTF-8 each give an error instead of
    // a value.
    for (const char* path :
         {"", "/tmp/line\nbreak/velmora", "/tmp/tab\there/velmora", "/tmp/\xff\xfe/velmora"}) {
        auto exec = autostartExecValue(path);
        EXPECT_FALSE(exec) << path;
    }
}

TEST(ExecProgram, ReadsTheFirstArgument) {
    EXPECT_EQ(execProgram("velmora --minimized"), "velmora");
    // Quotes keep the blank inside the name and are not part of it. Within them a backslash
    // escapes the next quote, and a doubled percent sign stands for one.
    EXPECT_EQ(execProgram(R"("/a b/velmora" --minimized)"), "/a b/velmora");
    EXPECT_EQ(execProgram(R"("/a \"b\"/velmora")"), "/a \"b\"/velmora");
    EXPECT_EQ(execProgram("/x/100%%/velmora"), "/x/100%/velmora");
    EXPECT_EQ(execProgram(""), "");
}

// Neither the config folder nor the one inside it exists at first, so enabling has to create both.
// The helpers name the same place as the path given to autostart.
class AutostartTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir.path() / "config" / "autostart"; }
    fs::path entry() const { return folder() / "app.velmora.Velmora.desktop"; }

    TempDir dir;
    SessionAutostart autostart{dir.path() / "config" / "autostart"};
};

TEST_F(AutostartTest, EnableDisableRoundTrip) {
    EXPECT_EQ(autostart.entryFile(), entry());
    EXPECT_FALSE(autostart.enabled()) << "nothing written yet";
    EXPECT_TRUE(autostart.disable()) << "none there is fine";

    // The blank in the path forces the quoted form of the Exec line.
    auto on = autostart.enable("/opt/My Games/velmora");
    ASSERT_TRUE(on) << on.error().message();
    EXPECT_TRUE(autostart.enabled());
    const auto content = readFile(entry());
    // The newlines on both sides make sure that the whole line matches, not just a part of a
    // longer one.
    EXPECT_NE(content.find("\nExec=\"/opt/My Games/velmora\" --minimized\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nStartupNotify=false\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nIcon=app.velmora.Velmora\n"), std::string::npos) << content;
    EXPECT_TRUE(content.starts_with("[Desktop Entry]\nType=Application\nName=Velmora\n")) << content;

    // Writing again replaces the entry whole, leaving no temporary behind.
    ASSERT_TRUE(autostart.enable("/usr/bin/velmora"));
    EXPECT_NE(readFile(entry()).find("\nExec=/usr/bin/velmora --minimized\n"), std::string::npos);
    // The second enable replaced the file under the same name, so the folder holds one item.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);

    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(autostart.enabled());
    // Switching off is repeatable: with the entry already gone it still succeeds.
    EXPECT_TRUE(autostart.disable());
}

TEST_F(AutostartTest, AnEntrySwitchedOffInTheDesktopReadsOff) {
    ASSERT_TRUE(autostart.enable("/usr/bin/velmora"));
    // Kept as the starting point of both edits, so the first doesn't leak into the second.
    const auto ours = readFile(entry());
    for (const char* extra : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        std::string edited = ours;
        // 31 is the length of the replaced line with its newline. Hidden takes the place of the
        // enabled key in the first round, which shows that either key alone is enough to switch
        // the entry off.
        edited.replace(edited.find("X-GNOME-Autostart-enabled=true\n"), 31, extra);
        // TempDir::write is given a path below the temporary folder, hence the conversion.
        dir.write(entry().lexically_relative(dir.path()), edited);
        EXPECT_FALSE(autostart.enabled()) << extra;
    }
    // Switching it on again from the program writes a fresh entry.
    ASSERT_TRUE(autostart.enable("/usr/bin/velmora"));
    EXPECT_TRUE(autostart.enabled());
}

TEST_F(AutostartTest, KeysOutsideTheMainGroupDoNotCount) {
    // Hidden=true and a foreign Exec stand in the action group only. The main group names velmora
    // without a folder, and that is enough for the entry to count as ours.
    dir.write(entry().lexically_relative(dir.path()),
              "[Desktop Entry]\nType=Application\nName=Velmora\nExec=velmora --minimized\n"
              "[Desktop Action quit]\nName=Quit\nExec=sh -c true\nHidden=true\n");
    EXPECT_TRUE(autostart.enabled());
}

TEST_F(AutostartTest, AFileOfTheSameNameThatIsNotOursReadsOffAndIsLeftAlone) {
    const std::string foreign =
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other-program --tray\n";
    // Four ways not to be ours: another program in Exec, no group at all, our name but outside the
    // main group, and a large file without any structure.
    for (const std::string& content :
         {foreign, std::string("not a desktop entry at all"), std::string("[Other Group]\nExec=velmora\n"),
          std::string(100'000, 'x')}) {
        dir.write(entry().lexically_relative(dir.path()), content);
        EXPECT_FALSE(autostart.enabled()) << content.substr(0, 60);
        // Success here means that nothing of ours is left to start, not that the file is gone.
        EXPECT_TRUE(autostart.disable());
        EXPECT_EQ(readFile(entry()), content) << "not ours to remove";
    }
    // Asked to start with the session, the program takes its own name back.
    ASSERT_TRUE(autostart.enable("/usr/bin/velmora"));
    EXPECT_TRUE(autostart.enabled());
}

TEST_F(AutostartTest, FailuresAreClearTexts) {
    // A regular file where the folder belongs makes creating the folder fail, and the system's
    // reason ends up in the message.
    dir.write("config/autostart", "a file where the folder should be");
    auto onFile = autostart.enable("/usr/bin/velmora");
    ASSERT_FALSE(onFile);
    EXPECT_EQ(onFile.error().message(),
              "cannot create the autostart folder " + folder().string() + ": Not a directory");

    // An empty path stands for having no configuration folder. Asking and switching off still
    // work, as there can be no entry; only enabling needs a place to write and fails.
    SessionAutostart nowhere{fs::path{}};
    EXPECT_FALSE(nowhere.enabled());
    EXPECT_TRUE(nowhere.disable());
    auto noFolder = nowhere.enable("/usr/bin/velmora");
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().message(), "no configuration folder to keep the autostart entry in");
}

TEST_F(AutostartTest, AnEntryThatCannotBeWrittenFailsWithItsPath) {
    // A folder in the entry's place: the rename over it fails, as root too.
    fs::create_directories(entry());
    // The new text can be written, but a file can't be renamed over a folder. The message names
    // the entry itself rather than a temporary file.
    auto on = autostart.enable("/usr/bin/velmora");
    ASSERT_FALSE(on);
    EXPECT_EQ(on.error().message(),
              "cannot write the autostart entry " + entry().string() + ": Is a directory");
    // A folder under the entry's name is not read as an enabled entry.
    EXPECT_FALSE(autostart.enabled());
}

TEST_F(AutostartTest, TheWrittenEntryPassesTheDesktopValidator) {
    if (!fs::exists("/usr/bin/desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // The second path combines blanks, quotes, a dollar sign, backquotes, a percent sign and a
    // backslash, so the escaping rules are checked together by a reader other than our own.
    for (const char* path : {"/usr/bin/velmora", "/home/ann/My \"Games\"/$x `y` 100%/back\\slash/velmora"}) {
        ASSERT_TRUE(autostart.enable(path));
        auto result = velmora::testing::runProcess({"/usr/bin/desktop-file-validate", entry().string()});
        EXPECT_EQ(result.exitCode, 0) << path << "\n" << result.out << result.err;
        // The output must be empty as well, because the validator can print remarks and still exit
        // with 0.
        EXPECT_EQ(result.out + result.err, "") << path;
    }
}

}  // namespace
}  // namespace velmora::platform
