// Installing the built-in add-on into a game folder, and reading back which
// version is there: real folders, real files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "companion/bundled_addon.hpp"
#include "companion/installer.hpp"
#include "support/temp_dir.hpp"

namespace velmora::companion {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

constexpr EmbeddedFile kNew[] = {
    {"/VelmoraCompanion.toc", "## Title: Velmora Companion\n## Version: 1.2.0\nCore.lua\n"},
    {"/Core.lua", "local addonName, ns = ...\n"},
};

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class AddonInstallTest : public ::testing::Test {
protected:
    velmora::testing::TempDir dir;
    fs::path game = dir.path() / "_anniversary_";
    fs::path addOns = game / "Interface" / "AddOns";
    fs::path folder = addOns / "VelmoraCompanion";
};

TEST_F(AddonInstallTest, AFreshGameFolderGetsEveryFile) {
    fs::create_directories(game / "WTF");
    EXPECT_EQ(addonStatus(game, "1.2.0"), (AddonStatus{false, "", "1.2.0", false}));

    auto installed = installAddon(game, kNew, "1.2.0");
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(*installed, "1.2.0");
    for (const auto& file : kNew) EXPECT_EQ(readFile(folder / std::string(file.path.substr(1))), file.data);
    EXPECT_EQ(entries(addOns), std::set<std::string>{"VelmoraCompanion"}) << "no temporary folder is left";
    EXPECT_EQ(addonStatus(game, "1.2.0"), (AddonStatus{true, "1.2.0", "1.2.0", false}));
}

TEST_F(AddonInstallTest, AnOlderCopyIsReplacedWholeAndItsStrayFilesGo) {
    dir.write(folder.lexically_relative(dir.path()) / "VelmoraCompanion.toc", "## Version: 1.0.0\n");
    dir.write(folder.lexically_relative(dir.path()) / "Removed.lua", "-- gone in 1.2.0\n");
    dir.write(addOns.lexically_relative(dir.path()) / "OtherAddon" / "OtherAddon.toc", "## Version: 3\n");
    EXPECT_EQ(addonStatus(game, "1.2.0"), (AddonStatus{true, "1.0.0", "1.2.0", true}));

    ASSERT_TRUE(installAddon(game, kNew, "1.2.0"));
    EXPECT_EQ(entries(folder), (std::set<std::string>{"Core.lua", "VelmoraCompanion.toc"}));
    EXPECT_EQ(entries(addOns), (std::set<std::string>{"OtherAddon", "VelmoraCompanion"}));
    EXPECT_EQ(readFile(addOns / "OtherAddon" / "OtherAddon.toc"), "## Version: 3\n") << "other add-ons are left alone";
}

TEST_F(AddonInstallTest, ANewerOrUnversionedCopyIsToldApart) {
    struct Case {
        std::string toc;
        AddonStatus expected;
    };
    const Case cases[] = {
        {"## Version: 2.0.0\n", {true, "2.0.0", "1.2.0", false}},
        {"## Version: 1.2.0\r\n", {true, "1.2.0", "1.2.0", false}},
        {"## Title: Velmora Companion\n", {true, "", "1.2.0", true}},
    };
    for (const auto& c : cases) {
        dir.write(folder.lexically_relative(dir.path()) / "VelmoraCompanion.toc", c.toc);
        EXPECT_EQ(addonStatus(game, "1.2.0"), c.expected) << c.toc;
    }
    EXPECT_EQ(addonStatus("", "1.2.0"), (AddonStatus{false, "", "1.2.0", false}));
}

TEST_F(AddonInstallTest, FailuresSayWhyAndKeepTheOldCopy) {
    EXPECT_EQ(installAddon("", kNew, "1.2.0").error().message(), "no game folder chosen: choose your WoW folder first");

    // A file where the AddOns folder belongs: the folder cannot be made.
    fs::create_directories(game);
    dir.write(game.lexically_relative(dir.path()) / "Interface", "not a folder");
    auto blocked = installAddon(game, kNew, "1.2.0");
    ASSERT_FALSE(blocked);
    EXPECT_THAT(blocked.error().message(), ::testing::StartsWith("cannot install the addon: cannot create "));
    fs::remove(game / "Interface");

    // A write that fails half way: the old copy stays as it was, nothing else remains.
    dir.write(folder.lexically_relative(dir.path()) / "VelmoraCompanion.toc", "## Version: 1.0.0\n");
    const EmbeddedFile clash[] = {{"/VelmoraCompanion.toc", "## Version: 1.2.0\n"}, {"/Core", "a file"}, {"/Core/x.lua", ""}};
    auto halfWay = installAddon(game, clash, "1.2.0");
    ASSERT_FALSE(halfWay);
    EXPECT_THAT(halfWay.error().message(), ::testing::StartsWith("cannot install the addon: "));
    EXPECT_EQ(readFile(folder / "VelmoraCompanion.toc"), "## Version: 1.0.0\n");
    EXPECT_EQ(entries(addOns), std::set<std::string>{"VelmoraCompanion"});
}

TEST_F(AddonInstallTest, LeftoversOfAnInterruptedInstallAreCleared) {
    dir.write(addOns.lexically_relative(dir.path()) / ".VelmoraCompanion.installing-0badf00d" / "Core.lua", "half");
    dir.write(addOns.lexically_relative(dir.path()) / ".VelmoraCompanion.replaced-0badf00d" / "Core.lua", "old");
    ASSERT_TRUE(installAddon(game, kNew, "1.2.0"));
    EXPECT_EQ(entries(addOns), std::set<std::string>{"VelmoraCompanion"});
}

TEST(AddonBundle, TheProgramCarriesEveryFileItsTocLoads) {
    const auto files = addonFiles();
    const EmbeddedFile* toc = nullptr;
    std::set<std::string> carried;
    for (const auto& file : files) {
        carried.insert(std::string(file.path.substr(1)));
        if (file.path == "/VelmoraCompanion.toc") toc = &file;
    }
    ASSERT_NE(toc, nullptr);
    EXPECT_THAT(bundledVersion(), ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
    EXPECT_EQ(bundledVersion(), tocVersion(toc->data));

    std::istringstream lines{std::string(toc->data)};
    int listed = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.starts_with("#")) continue;
        ++listed;
        EXPECT_TRUE(carried.contains(line)) << line << " is loaded by the game but not carried";
    }
    EXPECT_GT(listed, 0);
}

TEST(AddonBundle, TocVersionReadsOnlyTheVersionLine) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"## Interface: 20505\n## Version: 1.4.2\n", "1.4.2"},
        {"## Version:   1.0.0  \r\n", "1.0.0"},
        {"## Title: x\n", ""},
        {"#Version: 9\n", ""},
        {"", ""},
    };
    for (const auto& [toc, version] : cases) EXPECT_EQ(tocVersion(toc), version) << toc;
}

}  // namespace
}  // namespace velmora::companion
