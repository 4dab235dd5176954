/*
 * Builds Wine prefixes, game folders and account files in a temporary home and checks each step
 * from there to the parsed data. winePrefixes finds the prefixes, getWoWCandidatePaths turns them
 * into possible game folders, DetectAllWoWInstallations keeps those that hold a WTF folder and
 * counts accounts and characters, and DetectWoWPath picks one. For a given installation,
 * findAllSavedVariablesFiles and GetDetectedAccounts list what it holds, and readDataFiles parses
 * a list of files. The order of results is part of what is checked throughout, since the first
 * match can decide the choice.
 */
#include "discovery/discovery.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery/game_files.hpp"

namespace velmora::discovery {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using velmora::testing::FakeCharacter;
using velmora::testing::luaDataFile;
using velmora::testing::makeFolder;

// The paths below are built from one another, so their declaration order matters: dir, then home,
// then the search roots and the .wine prefix inside it.
class DiscoveryTest : public ::testing::Test {
protected:
    velmora::testing::TempDir dir;
    fs::path home = dir.path() / "home";
    SearchRoots roots{home, {}};
    fs::path wine = home / ".wine";
    fs::path x86 = wine / "drive_c/Program Files (x86)/World of Warcraft/_anniversary_";

    // drive_c is what makes a folder count as a prefix, so .wine is found in each of these tests
    // even when no game is in it.
    void SetUp() override { makeFolder(wine / "drive_c"); }

    // An installation with one data file per account (nullopt: a folder without one).
    void account(const fs::path& installation, const std::string& name, const std::string& content) {
        velmora::testing::writeDataFile(dir, installation, name, content);
    }
    static std::string oneCharacter(const std::string& key) { return luaDataFile({{key, key, 70, 100}}); }
};

TEST_F(DiscoveryTest, CandidatesKeepTheFixedOrderWithinEachPrefixThenTheScan) {
    fs::path steam = home / ".local/share/Steam/steamapps/compatdata/2012/pfx";
    makeFolder(steam / "drive_c");
    makeFolder(home / ".local/share/Steam/steamapps/compatdata/99/pfx");  // no drive_c: not a prefix
    makeFolder(home / "Games/lutris-wow/drive_c");
    makeFolder(home / ".local/share/bottles/bottles/Gaming/drive_c");
    // The lower-case name differs from the fixed spelling "World of Warcraft", so on a
    // case-sensitive file system only the scan can find this folder.
    fs::path found = home / "Games/lutris-wow/drive_c/Games/world of warcraft/_anniversary_";
    makeFolder(found);

    EXPECT_THAT(winePrefixes(roots), ElementsAre(wine, home / "Games/lutris-wow",
                                                 home / ".local/share/bottles/bottles/Gaming", steam));

    // The seven places tried in each prefix, in order. They are candidates whether or not they
    // exist: none of these exact folders is created here.
    auto fixed = [](const fs::path& prefix) {
        return std::vector<fs::path>{
            prefix / "drive_c/Program Files (x86)/World of Warcraft/_anniversary_",
            prefix / "drive_c/Program Files/World of Warcraft/_anniversary_",
            prefix / "dosdevices/d:/World of Warcraft/_anniversary_",
            prefix / "dosdevices/d:/Games/World of Warcraft/_anniversary_",
            prefix / "dosdevices/e:/World of Warcraft/_anniversary_",
            prefix / "dosdevices/e:/Games/World of Warcraft/_anniversary_",
            prefix / "drive_c/Games/World of Warcraft/_anniversary_",
        };
    };
    std::vector<fs::path> expected;
    for (const auto& prefix : winePrefixes(roots)) {
        auto seven = fixed(prefix);
        expected.insert(expected.end(), seven.begin(), seven.end());
    }
    // After 4 prefixes with 7 places each come one fixed folder in the home and then the scan's
    // single find, 30 paths in all.
    expected.push_back(home / "Games/World of Warcraft/_anniversary_");
    expected.push_back(found);
    EXPECT_EQ(getWoWCandidatePaths(roots), expected);
}

TEST_F(DiscoveryTest, WinePrefixFromTheEnvironmentComesFirst) {
    fs::path custom = dir.path() / "custom-prefix";
    makeFolder(custom / "drive_c");
    // The custom prefix lies outside the home, so it can only come from this field, and it is
    // added to the usual ones, not used in their place.
    roots.winePrefix = custom;
    EXPECT_THAT(winePrefixes(roots), ElementsAre(custom, wine));
    // Without a home or a prefix there is nowhere to look, which gives an empty list.
    EXPECT_THAT(winePrefixes(SearchRoots{}), IsEmpty());
}

TEST_F(DiscoveryTest, ScanMatchesTheGameFolderInAnyCaseInEveryParent) {
    makeFolder(wine / "drive_c/Program Files/WORLD OF WARCRAFT/_anniversary_");
    makeFolder(wine / "drive_c/Program Files/World of Warcraft Classic/_anniversary_");  // other name
    makeFolder(wine / "drive_c/Games/World of Warcraft/_classic_");                     // no edition folder
    makeFolder(wine / "dosdevices/d:/world of warcraft/_anniversary_");
    // A file bearing the game folder's name must be passed over without ending the scan, which
    // still has to reach the places after it.
    dir.write("home/.wine/drive_c/Program Files (x86)/World of Warcraft", "a file, not a folder");
    makeFolder(home / "World of Warcraft/_anniversary_");
    EXPECT_THAT(scanForWoWInstallations(roots),
                ElementsAre(wine / "drive_c/Program Files/WORLD OF WARCRAFT/_anniversary_",
                            wine / "dosdevices/d:/world of warcraft/_anniversary_",
                            home / "World of Warcraft/_anniversary_"));
}

TEST_F(DiscoveryTest, InstallationReachedTwiceIsListedOnce) {
    // This folder is both a fixed candidate and a find of the scan, so it is in the candidate list
    // twice. The lower-case one below comes from the scan alone and therefore ranks second.
    makeFolder(x86 / "WTF");
    makeFolder(wine / "drive_c/Program Files/world of warcraft/_anniversary_/WTF");
    makeFolder(wine / "drive_c/Program Files/World of Warcraft/_anniversary_");  // no WTF: skipped
    auto installations = DetectAllWoWInstallations(getWoWCandidatePaths(roots));
    ASSERT_EQ(installations.size(), 2u);
    EXPECT_EQ(installations[0].Path, x86.string());
    EXPECT_EQ(installations[1].Path, (wine / "drive_c/Program Files/world of warcraft/_anniversary_").string());

    // The duplicate key is the absolute, cleaned path: another spelling of the
    // same folder is still one installation, and its first spelling is kept.
    auto again = DetectAllWoWInstallations({x86, x86 / "WTF" / "..", fs::path(x86.string() + "/")});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Path, x86.string());
}

TEST_F(DiscoveryTest, CountsAccountsAndCharacters) {
    struct Row {
        const char* label;
        std::vector<std::pair<std::string, std::string>> accounts;  // folder, file content ("" = no file)
        // Path stays empty in the table because the folder differs for each row; it is filled in
        // just before the comparison.
        WoWInstallation expected;
    };
    // In the second row BROKEN adds an account but no characters, so 2 accounts and 2 characters
    // are expected, both characters from GOOD. A folder named SavedVariables directly under
    // Account belongs to no account and counts for nothing.
    const Row rows[] = {
        {"only the account-wide SavedVariables folder", {{"SavedVariables", oneCharacter("A")}},
         {"", false, 0, 0}},
        {"a corrupt file counts its account but no characters",
         {{"BROKEN", "VelmoraDB = { characters = { "}, {"GOOD", luaDataFile({{"A", "A"}, {"B", "B"}})}},
         {"", true, 2, 2}},
        {"a folder without the file is no account", {{"EMPTY", ""}, {"GOOD", oneCharacter("A")}}, {"", true, 1, 1}},
        {"no accounts", {}, {"", false, 0, 0}},
    };
    for (const auto& row : rows) {
        // A new tree per row keeps the accounts of one row out of the next one's counts.
        velmora::testing::TempDir tree;
        fs::path installation = tree.path() / "World of Warcraft" / "_anniversary_";
        makeFolder(installation / "WTF" / "Account");
        for (const auto& [name, content] : row.accounts) {
            if (content.empty()) makeFolder(installation / "WTF/Account" / name / "SavedVariables");
            else velmora::testing::writeDataFile(tree, installation, name, content);
        }
        auto installations = DetectAllWoWInstallations({installation});
        ASSERT_EQ(installations.size(), 1u) << row.label;
        WoWInstallation expected = row.expected;
        expected.Path = installation.string();
        EXPECT_EQ(installations[0], expected) << row.label;
    }
}

TEST_F(DiscoveryTest, InstallationWithoutAccountFolderHasNothing) {
    // WTF alone, without Account inside, gives zero counts and no error.
    makeFolder(x86 / "WTF");
    auto check = checkInstallationForAddon(x86);
    EXPECT_FALSE(check.hasAddon);
    EXPECT_EQ(check.accountCount, 0);
    EXPECT_EQ(check.characterCount, 0);
}

TEST_F(DiscoveryTest, DetectWoWPathPrefersAnInstallationWithTheAddon) {
    // Comes after x86 in the candidate order. x86 has an account folder but no data file, so
    // choosing this one shows that the data file outweighs the order.
    fs::path later = wine / "drive_c/Program Files/World of Warcraft/_anniversary_";
    makeFolder(x86 / "WTF/Account/PLAIN");
    account(later, "ACCOUNT", oneCharacter("A"));
    EXPECT_EQ(DetectWoWPath("", roots), later.string());

    // Removing the folders one after the other tests the fallbacks: first an installation without
    // the addon's data, then an empty string when none is left.
    fs::remove_all(later);
    EXPECT_EQ(DetectWoWPath("", roots), x86.string()) << "else the first one";
    fs::remove_all(x86);
    EXPECT_EQ(DetectWoWPath("", roots), "");
}

TEST_F(DiscoveryTest, DetectWoWPathHonoursAStoredPathWithWTF) {
    account(x86, "ACCOUNT", oneCharacter("A"));
    // This folder has no accounts at all, while x86 has data. A stored path needs just a WTF
    // folder to win over detection; one that no longer exists is dropped and detection runs.
    fs::path chosen = dir.path() / "elsewhere";
    makeFolder(chosen / "WTF");
    EXPECT_EQ(DetectWoWPath(chosen.string(), roots), chosen.string());
    EXPECT_EQ(DetectWoWPath((dir.path() / "gone").string(), roots), x86.string());
}

TEST_F(DiscoveryTest, DataFilesAndAccountsAreSortedByteByByte) {
    // A folder named Account above the game checks that the account name is taken from the right
    // place: using the first "Account" in the path would give "World of Warcraft".
    fs::path installation = dir.path() / "Account" / "World of Warcraft" / "_anniversary_";
    // Byte order puts capitals before small letters, so Zed comes before account1. SavedVariables
    // is left out although a data file was written under that name.
    for (const char* name : {"account1", "ACCOUNT2", "SavedVariables", "Zed"}) {
        account(installation, name, oneCharacter(name));
    }
    // Neither an account folder without a data file nor a plain file beside the folders may appear
    // in the lists.
    makeFolder(installation / "WTF/Account/NOFILE");
    dir.write(fs::relative(installation / "WTF/Account/AAA-not-a-folder", dir.path()), "x");

    auto files = findAllSavedVariablesFiles(installation.string());
    ASSERT_TRUE(files);
    EXPECT_THAT(*files, ElementsAre(velmora::testing::dataFilePath(installation, "ACCOUNT2"),
                                    velmora::testing::dataFilePath(installation, "Zed"),
                                    velmora::testing::dataFilePath(installation, "account1")));
    auto accounts = GetDetectedAccounts(installation.string());
    ASSERT_TRUE(accounts);
    EXPECT_THAT(*accounts, ElementsAre("ACCOUNT2", "Zed", "account1"));
}

TEST_F(DiscoveryTest, DataFileFailures) {
    auto unset = findAllSavedVariablesFiles("");
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.error().message(), "WoW path not set");
    auto accounts = GetDetectedAccounts("");
    ASSERT_FALSE(accounts);
    EXPECT_EQ(accounts.error().message(), "WoW path not set");

    // With WTF present but no Account folder the listing itself fails, and the error keeps its
    // underlying cause.
    makeFolder(x86 / "WTF");
    auto unlisted = findAllSavedVariablesFiles(x86.string());
    ASSERT_FALSE(unlisted);
    EXPECT_THAT(unlisted.error().message(), ::testing::StartsWith("failed to read WTF/Account: open "));
    ASSERT_NE(unlisted.error().cause(), nullptr);

    // Once the Account folder can be read, finding no accounts in it is a success with an empty
    // list, not an error.
    makeFolder(x86 / "WTF/Account/SavedVariables");
    auto none = findAllSavedVariablesFiles(x86.string());
    ASSERT_TRUE(none);
    EXPECT_THAT(*none, IsEmpty());
}

TEST_F(DiscoveryTest, AddonPresenceIsTheTocFile) {
    EXPECT_FALSE(IsAddonInstalled(""));
    EXPECT_FALSE(IsAddonInstalled(x86.string()));
    // The .toc file alone is enough: this installation has neither a WTF folder nor any other
    // addon file.
    dir.write(fs::relative(x86 / "Interface/AddOns/VelmoraCompanion/VelmoraCompanion.toc", dir.path()), "## Title");
    EXPECT_TRUE(IsAddonInstalled(x86.string()));
}

TEST_F(DiscoveryTest, ReadDataFilesKeepsTheOrder) {
    std::vector<fs::path> files;
    for (int i = 0; i < 7; ++i) {
        std::string name = "ACC" + std::to_string(i);
        // File 3 is broken and the one added after the loop does not exist. Each failure must stay
        // in its own slot so that result i still belongs to file i.
        account(x86, name, i == 3 ? "not lua" : luaDataFile({{name, name}}));
        files.push_back(velmora::testing::dataFilePath(x86, name));
    }
    files.push_back(x86 / "missing.lua");
    auto results = readDataFiles(files);
    ASSERT_EQ(results.size(), files.size());
    for (int i = 0; i < 7; ++i) {
        if (i == 3) {
            EXPECT_FALSE(results[i]);
            continue;
        }
        ASSERT_TRUE(results[i]) << results[i].error().message();
        // The character is named after its file, so a result in the wrong slot would be noticed
        // here.
        EXPECT_TRUE(results[i]->Characters.contains("ACC" + std::to_string(i)));
    }
    EXPECT_FALSE(results[7]);
}

}  // namespace
}  // namespace velmora::discovery
