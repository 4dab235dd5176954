// Opening addresses in the default browser: a stand-in browser registered as
// the desktop's handler records what it is given.
#include "platform/browser.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using testing::TempDir;

TEST(OpenInBrowser, RefusesAddressesThatAreNotWebOrMail) {
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "velmora://app/index.html",
                            "smb://host/share", "", "no scheme at all", ":empty-scheme"}) {
        auto opened = platform::openInBrowser(url);
        ASSERT_FALSE(opened) << url;
        EXPECT_NE(opened.error().message().find("refusing to open"), std::string::npos) << url;
    }
}

TEST(OpenInBrowser, HandsTheAddressToTheDefaultHandlerAsOneArgument) {
    TempDir home;
    auto record = home.path() / "opened.txt";
    auto browser = home.write("bin/fake-browser", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record.string() + "'\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    home.write("data/applications/fake-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + browser.string() +
                   " %u\nMimeType=x-scheme-handler/https;\n");
    home.write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n");
    // Set before GIO first looks at the desktop's applications.
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (home.path() / "none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home.path() / "none").c_str(), 1);

    const std::string url = "https://example.invalid/a?b=c&d=$(touch x);`id`";
    auto opened = platform::openInBrowser(url);
    ASSERT_TRUE(opened) << opened.error().message();
    std::string seen;
    for (int i = 0; i < 400 && seen.empty(); ++i) {
        std::ifstream in(record);
        std::getline(in, seen);
        if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(seen, "1|" + url);
}

}  // namespace
}  // namespace velmora
