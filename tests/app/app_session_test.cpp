// Starting with the desktop session as the settings switch drives it: the entry
// lands in the autostart folder of the (isolated) configuration home, the
// switch reads the entry back, and a change is logged once.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class AppSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::isolateUserFolders(dir.path());
        app.window().setSessionProgram(program);
    }

    fs::path entry() const { return dir.path() / "config" / "autostart" / "app.velmora.Velmora.desktop"; }

    testing::TempDir dir;
    fs::path program = dir.path() / "My Games" / "velmora";
    App app{"http://127.0.0.1:1"};
};

TEST_F(AppSessionTest, TheSwitchWritesAndRemovesTheEntry) {
    EXPECT_FALSE(app.window().GetStartWithSession());
    testing::LogCapture log;

    ASSERT_TRUE(app.window().SetStartWithSession(true));
    ASSERT_TRUE(fs::exists(entry()));
    EXPECT_NE(testing::readFile(entry()).find("\nExec=\"" + program.string() + "\" --minimized\n"),
              std::string::npos)
        << testing::readFile(entry());
    EXPECT_TRUE(app.window().GetStartWithSession());
    EXPECT_TRUE(log.contains("Start with the desktop session: on"));

    // The same choice again is no change to log.
    ASSERT_TRUE(app.window().SetStartWithSession(true));
    EXPECT_EQ(log.text().find("Start with the desktop session: on"),
              log.text().rfind("Start with the desktop session: on"));

    ASSERT_TRUE(app.window().SetStartWithSession(false));
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(app.window().GetStartWithSession());
    EXPECT_TRUE(log.contains("Start with the desktop session: off"));
}

TEST_F(AppSessionTest, ASwitchOffInTheDesktopShowsAsOff) {
    ASSERT_TRUE(app.window().SetStartWithSession(true));
    auto content = testing::readFile(entry());
    content += "Hidden=true\n";
    dir.write(entry().lexically_relative(dir.path()), content);
    EXPECT_FALSE(app.window().GetStartWithSession());
}

TEST_F(AppSessionTest, AFailedWriteIsTheOperationsError) {
    dir.write("config/autostart", "a file in the folder's place");
    auto on = app.window().SetStartWithSession(true);
    ASSERT_FALSE(on);
    EXPECT_EQ(on.error().message(), "cannot create the autostart folder " +
                                        (dir.path() / "config" / "autostart").string() + ": Not a directory");
    EXPECT_FALSE(app.window().GetStartWithSession());
}

TEST_F(AppSessionTest, BoundForThePage) {
    Bindings bindings(app);
    auto set = bindings.call("SetStartWithSession", nlohmann::json::array({true}));
    ASSERT_TRUE(set) << set.error().message();
    EXPECT_EQ(*bindings.call("GetStartWithSession", nlohmann::json::array()), true);
    auto wrongType = bindings.call("SetStartWithSession", nlohmann::json::array({"yes"}));
    ASSERT_FALSE(wrongType);
    EXPECT_EQ(wrongType.error().message(), "Expected parameter 1 to be of type boolean");
}

TEST_F(AppSessionTest, WithoutASetProgramTheRunningOneIsStarted) {
    App plain{"http://127.0.0.1:1"};
    ASSERT_TRUE(plain.window().SetStartWithSession(true));
    const auto content = testing::readFile(entry());
    EXPECT_NE(content.find("\nExec=" + fs::read_symlink("/proc/self/exe").string() + " --minimized\n"),
              std::string::npos)
        << content;
    // Not named velmora, but the running program: ours all the same.
    EXPECT_TRUE(plain.window().GetStartWithSession());
}

}  // namespace
}  // namespace velmora
