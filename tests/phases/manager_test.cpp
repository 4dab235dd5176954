/*
 * Exercises the phase manager against real files in a temporary folder, with a clock the tests
 * move by hand. Constructing a manager loads phases.json or falls back to the defaults; changes
 * update the copy in memory and save it, and the getters and the context text are derived from
 * that copy. Many tests therefore build a second manager on the same folder to see what reached
 * the disk. Failed writes, parallel calls and the choice of the data folder are covered as well.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "phase_test_support.hpp"
#include "phases/data_folder.hpp"
#include "phases/manager.hpp"
#include "phases/phase_json.hpp"
#include "support/temp_dir.hpp"

namespace velmora::phases {
namespace {

using velmora::testing::TempDir;
using velmora::testing::readFile;
using testing::ScopedTimeZone;

constexpr int64_t kJune10Midnight = 1'749'513'600;  // 2025-06-10T00:00:00Z
constexpr int64_t kHour = 3600;

// The defaults as stored at 2023-11-14T22:13:20Z.
constexpr std::string_view kDefaultFile = R"({
  "version": 3,
  "currentPhaseId": "phase1",
  "lastUpdated": "2023-11-14T22:13:20Z",
  "phases": [
    {
      "id": "prepatch",
      "name": "Pre-Patch",
      "shortName": "Pre",
      "status": "past",
      "majorContent": [
        "Blood Elves",
        "Draenei",
        "Talent Changes"
      ],
      "marketNotes": [
        "Level 58 boosts create demand for Outland prep items"
      ]
    },
    {
      "id": "pre-raid",
      "name": "Pre-Raid",
      "shortName": "PR",
      "status": "past",
      "majorContent": [
        "Heroic Dungeons",
        "Reputation",
        "Crafted Gear",
        "Attunements"
      ],
      "marketNotes": [
        "Primal Nether from Heroics valuable",
        "Crafted BoE gear in high demand",
        "Enchanting/Gem materials for fresh 70s"
      ]
    },
    {
      "id": "phase1",
      "name": "Phase 1",
      "shortName": "P1",
      "status": "current",
      "majorContent": [
        "Karazhan",
        "Gruul's Lair",
        "Magtheridon's Lair",
        "Arena S1"
      ],
      "marketNotes": [
        "Void Crystals high demand for enchants",
        "Primal Fire/Shadow for Spellfire/Shadoweave",
        "Flask materials spike"
      ]
    },
    {
      "id": "phase2",
      "name": "Phase 2",
      "shortName": "P2",
      "status": "future",
      "majorContent": [
        "Serpentshrine Cavern",
        "Tempest Keep",
        "Arena S2"
      ],
      "marketNotes": [
        "Hearts of Darkness become valuable",
        "Nether Vortex tradeable"
      ]
    },
    {
      "id": "phase3",
      "name": "Phase 3",
      "shortName": "P3",
      "status": "future",
      "majorContent": [
        "Hyjal",
        "Black Temple",
        "Arena S3"
      ],
      "marketNotes": [
        "Mother Shahraz resistance gear mats"
      ]
    },
    {
      "id": "phase4",
      "name": "Phase 4",
      "shortName": "P4",
      "status": "future",
      "majorContent": [
        "Zul'Aman",
        "Arena S4"
      ],
      "marketNotes": [
        "Badge gear creates new gearing path"
      ]
    },
    {
      "id": "phase5",
      "name": "Phase 5",
      "shortName": "P5",
      "status": "future",
      "majorContent": [
        "Sunwell Plateau",
        "Isle of Quel'Danas"
      ],
      "marketNotes": [
        "Sunmotes extremely valuable",
        "Epic gems from Sunwell"
      ]
    }
  ]
})";

// The time zone is fixed to UTC so that stored timestamps end in Z on whatever machine runs the
// tests. The clock starts at 2023-11-14T22:13:20Z, the moment written in kDefaultFile.
class PhaseManagerTest : public ::testing::Test {
protected:
    // Two levels below the temporary folder, and neither exists at first, so the manager has to
    // create the parent as well.
    std::filesystem::path folder() const { return temp.path() / "data" / "velmora"; }
    std::filesystem::path file() const { return folder() / "phases.json"; }
    void writeFile(std::string_view content) const { temp.write("data/velmora/phases.json", content); }

    ScopedTimeZone utc{"UTC0"};
    TempDir temp;
    ManualClock clock{1'700'000'000};
};

// Lists the statuses in file order, so that a test can compare the whole row at once.
std::vector<std::string> statuses(const Config& config) {
    std::vector<std::string> out;
    for (const auto& phase : config.Phases) out.push_back(phase.Status);
    return out;
}

// A small version-3 file: the current phase has no market notes, the last
// phase has no following one.
constexpr std::string_view kSmallFile = R"({
  "version": 3,
  "currentPhaseId": "b",
  "lastUpdated": "2024-01-01T00:00:00Z",
  "phases": [
    {"id": "a", "name": "Alpha", "shortName": "A", "status": "past", "majorContent": ["One"]},
    {"id": "b", "name": "Beta", "shortName": "B", "status": "current", "majorContent": []},
    {"id": "c", "name": "Gamma", "shortName": "C", "status": "future", "majorContent": ["Three", "Four"]}
  ]
})";

TEST_F(PhaseManagerTest, NoFileWritesTheDefaultsInTheirExactForm) {
    ::mode_t old = ::umask(022);
    // The constructor writes the file, so the mask has to be set around it. With 022 the expected
    // modes are 0644 for the file and 0755 for both new folders, whatever mask the test run
    // inherited.
    Manager manager(folder(), clock);
    ::umask(old);

    EXPECT_EQ(readFile(file()), kDefaultFile);
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat(folder().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);

    Info phaseInfo = manager.GetInfo();
    ASSERT_TRUE(phaseInfo.CurrentPhase);
    ASSERT_TRUE(phaseInfo.NextPhase);
    EXPECT_EQ(phaseInfo.CurrentPhase->Name, "Phase 1");
    EXPECT_EQ(phaseInfo.NextPhase->Name, "Phase 2");
    EXPECT_EQ(phaseInfo.NextPhaseETA, "");
    // The defaults hold no start date, so there is nothing to count down to.
    EXPECT_FALSE(phaseInfo.DaysUntilNext);
    EXPECT_EQ(manager.GetConfig(), defaultConfig("2023-11-14T22:13:20Z"));
}

TEST_F(PhaseManagerTest, DefaultContextHasSixLines) {
    Manager manager(folder(), clock);
    // Contents are joined with commas and market notes with semicolons. Without an ETA or a date
    // the next phase's line ends after its name.
    EXPECT_EQ(manager.GetPhaseContext(),
              "CURRENT GAME PHASE:\n"
              "- Phase: Phase 1\n"
              "- Content: Karazhan, Gruul's Lair, Magtheridon's Lair, Arena S1\n"
              "- Market Notes: Void Crystals high demand for enchants; Primal Fire/Shadow for "
              "Spellfire/Shadoweave; Flask materials spike\n"
              "- Next Phase: Phase 2\n"
              "- Upcoming Content: Serpentshrine Cavern, Tempest Keep, Arena S2\n");
}

TEST_F(PhaseManagerTest, FilesThatAreNotCurrentAreReplacedByTheDefaults) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Two kinds of file are rejected: those whose version is missing, too low or not an integer,
    // and those that don't parse into the expected types. 3.0 is refused although it equals 3, and
    // one wrongly typed field inside a phase discards the whole file.
    const Case cases[] = {
        {"version 2", R"({"version": 2, "currentPhaseId": "phase4", "phases": []})"},
        {"no version", R"({"currentPhaseId": "phase4", "phases": []})"},
        {"null document", "null"},
        {"empty file", ""},
        {"truncated", std::string(kSmallFile.substr(0, 60))},
        {"array", "[1, 2]"},
        {"version as text", R"({"version": "3", "currentPhaseId": "b"})"},
        {"fractional version", R"({"version": 3.0, "currentPhaseId": "b"})"},
        {"phases not a list", R"({"version": 3, "currentPhaseId": "b", "phases": {}})"},
        {"phase field of wrong type", R"({"version": 3, "phases": [{"id": 7}]})"},
    };
    // The cases share one path, and each writes its bad content over the defaults left by the
    // previous one, so the manager has to replace the file every time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.content);
        Manager manager(folder(), clock);
        // Nothing is carried over from the rejected file: the phase4 chosen in the version 2 case
        // is gone and phase1 is current again.
        EXPECT_EQ(manager.GetConfig(), defaultConfig("2023-11-14T22:13:20Z"));
        EXPECT_EQ(readFile(file()), kDefaultFile);
    }
}

TEST_F(PhaseManagerTest, AFileThatCannotBeReadIsLeftAlone) {
    // A link to itself cannot be opened (even by root), yet it is there.
    std::filesystem::create_directories(folder());
    // The target is the link's own name relative to its folder, so following it loops and opening
    // fails.
    std::filesystem::create_symlink(file().filename(), file());
    Manager manager(folder(), clock);
    EXPECT_EQ(manager.GetConfig(), defaultConfig("2023-11-14T22:13:20Z"));
    // The defaults are used in memory only. Saving them would have put a regular file in the
    // link's place, and with it lost a file that may be readable later.
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
}

TEST_F(PhaseManagerTest, CurrentFilesAreKeptAsTheyAre) {
    // Covers what a version above 3 may bring: unknown keys are ignored, a null list counts as
    // empty, and a null entry in phases becomes a blank phase instead of being dropped.
    const std::string newer =
        R"({"version": 4, "currentPhaseId": "x", "extra": {"ignored": true},
            "phases": [{"id": "x", "name": "X", "future": 1, "marketNotes": null}, null]})";
    for (const std::string& content : {std::string(kSmallFile), newer}) {
        writeFile(content);
        Manager manager(folder(), clock);
        EXPECT_EQ(readFile(file()), content) << "a kept file is not rewritten";
    }
    // The loop left the newer content on disk, so that is what is loaded here. Its missing
    // lastUpdated reads as an empty string.
    Config config = Manager(folder(), clock).GetConfig();
    EXPECT_EQ(config.Version, 4);
    EXPECT_EQ(config.LastUpdated, "");
    ASSERT_EQ(config.Phases.size(), 2u);
    EXPECT_EQ(config.Phases[0].Name, "X");
    EXPECT_EQ(config.Phases[1], Phase{});
}

TEST_F(PhaseManagerTest, UnknownCurrentIdGivesNoPhasesAndNoContext) {
    writeFile(R"({"version": 3, "currentPhaseId": "phase9", "nextPhaseETA": "soon",
                  "phases": [{"id": "phase1", "name": "Phase 1"}]})");
    Manager manager(folder(), clock);
    // With no phase matching the current id there is no position to find a successor from, so both
    // phases are empty. The ETA belongs to the config and is still reported.
    Info phaseInfo = manager.GetInfo();
    EXPECT_FALSE(phaseInfo.CurrentPhase);
    EXPECT_FALSE(phaseInfo.NextPhase);
    EXPECT_FALSE(phaseInfo.DaysUntilNext);
    EXPECT_EQ(phaseInfo.NextPhaseETA, "soon");
    EXPECT_EQ(manager.GetPhaseContext(), "");

    // Advancing from an unknown id succeeds without doing anything, rather than jumping to the
    // first phase.
    EXPECT_TRUE(manager.AdvancePhase());
    EXPECT_EQ(manager.GetConfig().CurrentPhaseID, "phase9");
}

TEST_F(PhaseManagerTest, SetCurrentPhaseRewritesStatusesByPosition) {
    Manager manager(folder(), clock);
    // Moves the time between creation and change, so the new lastUpdated, 23:13:20, can be told
    // from the 22:13:20 of the defaults.
    clock.advance(kHour);
    ASSERT_TRUE(manager.SetCurrentPhase("phase3"));

    // phase3 is at index 4: the four before it become past and the two after it future, whatever
    // they were before.
    const std::vector<std::string> expected = {"past", "past", "past", "past", "current", "future", "future"};
    EXPECT_EQ(statuses(manager.GetConfig()), expected);
    EXPECT_EQ(manager.GetConfig().CurrentPhaseID, "phase3");
    EXPECT_EQ(manager.GetConfig().LastUpdated, "2023-11-14T23:13:20Z");

    Manager reloaded(folder(), clock);
    EXPECT_EQ(reloaded.GetConfig(), manager.GetConfig());
    EXPECT_EQ(reloaded.GetInfo().NextPhase->ID, "phase4");
}

TEST_F(PhaseManagerTest, NoOpChangesWriteNothing) {
    // The last phase is current here, so advancing has nowhere to go.
    writeFile(R"({"version": 3, "currentPhaseId": "phase5", "lastUpdated": "then",
                  "phases": [{"id": "phase4", "status": "past"}, {"id": "phase5", "status": "current"}]})");
    Manager manager(folder(), clock);
    Config before = manager.GetConfig();
    // With the file gone, any save would create it again and be noticed. The moved clock likewise
    // gives away a changed timestamp in memory.
    std::filesystem::remove(file());
    clock.advance(kHour);

    EXPECT_TRUE(manager.SetCurrentPhase("Phase4")) << "ids are case-sensitive";
    EXPECT_TRUE(manager.SetCurrentPhase("nope"));
    EXPECT_TRUE(manager.AdvancePhase()) << "the last phase has no successor";

    EXPECT_EQ(manager.GetConfig(), before);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(PhaseManagerTest, AdvancePhaseMovesToTheFollowingPhase) {
    Manager manager(folder(), clock);
    ASSERT_TRUE(manager.AdvancePhase());
    EXPECT_EQ(manager.GetConfig().CurrentPhaseID, "phase2");
    // phase1 was at index 2 and phase2 is at index 3, so one step changes the status of both.
    EXPECT_EQ(manager.GetConfig().Phases[3].Status, "current");
    EXPECT_EQ(manager.GetConfig().Phases[2].Status, "past");
    EXPECT_EQ(Manager(folder(), clock).GetConfig().CurrentPhaseID, "phase2");
}

TEST_F(PhaseManagerTest, DaysUntilNextAndTheNextPhaseLine) {
    struct Case {
        const char* date;
        std::string eta;
        int64_t now;
        std::optional<int64_t> days;
        const char* line;
    };
    // The day count is cut, not rounded: 36 hours and 47.9 hours both give 1, 252 hours give 10,
    // and 23 hours or a date already past give 0. 1 is worded as tomorrow and 0 as TODAY. A date
    // that doesn't parse gives no count, so the line ends after the name or the ETA.
    const Case cases[] = {
        {"2025-06-10", "", kJune10Midnight - 36 * kHour, 1, "- Next Phase: Phase 2 - tomorrow"},
        {"2025-06-10", "Q3", kJune10Midnight - 252 * kHour, 10, "- Next Phase: Phase 2 (ETA: Q3) - 10 days"},
        {"2025-06-10", "", kJune10Midnight - 479 * kHour / 10, 1, "- Next Phase: Phase 2 - tomorrow"},
        {"2025-06-10", "", kJune10Midnight - 23 * kHour, 0, "- Next Phase: Phase 2 - TODAY"},
        {"2025-06-10", "", kJune10Midnight + 100 * kHour, 0, "- Next Phase: Phase 2 - TODAY"},
        {"2025-6-10", "June", kJune10Midnight - 36 * kHour, std::nullopt, "- Next Phase: Phase 2 (ETA: June)"},
        {"soon", "", kJune10Midnight, std::nullopt, "- Next Phase: Phase 2"},
    };
    // One manager serves all the cases. This works because each case sets both the date and the
    // ETA, empty or not, so nothing is left over from the one before.
    Manager manager(folder(), clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(manager.SetNextPhaseDate(c.date));
        ASSERT_TRUE(manager.SetNextPhaseETA(c.eta));
        clock.set(c.now);
        EXPECT_EQ(manager.GetInfo().DaysUntilNext, c.days);
        // The date is kept exactly as given, even when it can't be parsed, and SetNextPhaseDate
        // still reports success.
        EXPECT_EQ(manager.GetInfo().NextPhase->StartDate, c.date);
        // The newline in front and the following line behind pin the next phase's line from end to
        // end, so an unexpected suffix would fail the search.
        EXPECT_NE(manager.GetPhaseContext().find(std::string("\n") + c.line + "\n- Upcoming Content: "),
                  std::string::npos)
            << manager.GetPhaseContext();
    }
}

TEST_F(PhaseManagerTest, SettersWriteThrough) {
    Manager manager(folder(), clock);
    ASSERT_TRUE(manager.SetNextPhaseETA("Q3"));
    ASSERT_TRUE(manager.SetNextPhaseDate("2025-06-10"));
    // Read by a fresh manager, so the values come from the file and not from the first manager's
    // memory. phase2, the successor of the default phase1, is at index 3.
    Config stored = Manager(folder(), clock).GetConfig();
    EXPECT_EQ(stored.NextPhaseETA, "Q3");
    EXPECT_EQ(stored.Phases[3].StartDate, "2025-06-10");
    EXPECT_NE(readFile(file()).find(R"("nextPhaseETA": "Q3",)"), std::string::npos);
    EXPECT_NE(readFile(file()).find(R"("startDate": "2025-06-10",)"), std::string::npos);

    ASSERT_TRUE(manager.SetNextPhaseETA(""));
    EXPECT_EQ(readFile(file()).find("nextPhaseETA"), std::string::npos) << "an empty ETA leaves the file";
}

TEST_F(PhaseManagerTest, SetNextPhaseDateWithoutNextPhaseOnlyTouchesTheTimestamp) {
    // The current phase is the last one, so no phase can take the date.
    writeFile(R"({"version": 3, "currentPhaseId": "c", "phases": [{"id": "b"}, {"id": "c"}]})");
    Manager manager(folder(), clock);
    ASSERT_TRUE(manager.SetNextPhaseDate("2025-06-10"));
    Config config = manager.GetConfig();
    // The call still counts as a change: the file had no lastUpdated, and now the clock's time is
    // set in memory and, as the reload below shows, on disk.
    EXPECT_EQ(config.LastUpdated, "2023-11-14T22:13:20Z");
    EXPECT_EQ(config.Phases[0].StartDate, "");
    EXPECT_EQ(config.Phases[1].StartDate, "");
    EXPECT_EQ(Manager(folder(), clock).GetConfig(), config);
}

TEST_F(PhaseManagerTest, ContextLeavesOutMissingMarketNotesAndEndsAtTheLastPhase) {
    writeFile(kSmallFile);
    Manager manager(folder(), clock);
    // Beta has an empty content list, which leaves the label with a blank after it, while missing
    // market notes drop their line altogether.
    EXPECT_EQ(manager.GetPhaseContext(),
              "CURRENT GAME PHASE:\n"
              "- Phase: Beta\n"
              "- Content: \n"
              "- Next Phase: Gamma\n"
              "- Upcoming Content: Three, Four\n");
    // Gamma is the last phase, so after this step both lines about the next phase are gone.
    ASSERT_TRUE(manager.AdvancePhase());
    EXPECT_EQ(manager.GetPhaseContext(),
              "CURRENT GAME PHASE:\n"
              "- Phase: Gamma\n"
              "- Content: Three, Four\n");
}

TEST_F(PhaseManagerTest, WriteFailureIsReturnedAndKeepsTheChangeInMemory) {
    // A regular file takes the folder's name, which makes creating the folder fail for root too,
    // unlike a folder without write permission.
    temp.write("blocked", "a file where the folder should be");
    Manager manager(temp.path() / "blocked", clock);  // defaults stay in memory
    EXPECT_EQ(manager.GetConfig().CurrentPhaseID, "phase1");

    // The constructor got by without a usable folder, but a change reports the failed save to its
    // caller.
    auto result = manager.SetCurrentPhase("phase2");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "cannot create folder " + (temp.path() / "blocked").string() +
                                            ": Not a directory");
    // The change is made before the save and isn't rolled back, so after an error the memory is
    // ahead of the disk.
    EXPECT_EQ(manager.GetConfig().CurrentPhaseID, "phase2");
}

// A full disk part-way through a save must leave the old file whole, or the
// next start would silently reset the user's phase.
TEST_F(PhaseManagerTest, InterruptedWriteLeavesTheOldFileWhole) {
    // Puts phase4 in the file first, so that a later fall back to the default phase1 would show.
    Manager manager(folder(), clock);
    ASSERT_TRUE(manager.SetCurrentPhase("phase4"));
    const std::string before = readFile(file());

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error the manager can return.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 200 bytes is less than the config takes, so the write stops part-way. Only the soft limit is
    // lowered, since an unprivileged process could not raise the hard one again.
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto result = manager.SetNextPhaseETA("Q4");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the handler apply to the whole process, so both are restored before the
    // assertions, as a failed ASSERT leaves the test at once.
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message().find("phases.json"), std::string::npos) << result.error().message();
    // The old content can only survive if the new text is not written straight into phases.json.
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1) << "no temporary file left";
    EXPECT_EQ(Manager(folder(), clock).GetConfig().CurrentPhaseID, "phase4");
}

TEST_F(PhaseManagerTest, ConcurrentCallsLeaveAValidFile) {
    Manager manager(folder(), clock);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads make 15 rounds each of changes and reads on one manager. The manager is
        // captured by reference and must outlive them, which the joins below ensure; t is copied
        // because the loop goes on changing it.
        threads.emplace_back([&manager, t] {
            for (int i = 0; i < 15; ++i) {
                (void)manager.SetCurrentPhase(i % 2 ? "phase2" : "phase3");
                (void)manager.SetNextPhaseETA(std::to_string(t));
                // Holds at any moment between the threads' steps, because the default phase1 and
                // both ids being set exist in the list.
                EXPECT_FALSE(manager.GetPhaseContext().empty());
                (void)manager.GetInfo();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Equality needs more than a readable file: the last save must hold the last change, so a
    // change and its save may not be overtaken by those of another thread.
    Config stored = Manager(folder(), clock).GetConfig();
    EXPECT_EQ(stored, manager.GetConfig());
}

TEST(PhaseDataFolder, FollowsAppDataThenHome) {
    struct Case {
        const char* appData;
        const char* home;
        const char* folder;
    };
    // The first folder that isn't empty wins. Under the application data folder the name is plain,
    // under the home folder it has a leading dot, and with neither it is relative to the working
    // directory.
    const Case cases[] = {
        {"/srv/appdata", "/home/ana", "/srv/appdata/velmora"},
        {"", "/home/ana", "/home/ana/.velmora"},
        {"", "", ".velmora"},
    };
    for (const auto& c : cases) EXPECT_EQ(dataFolder(c.appData, c.home), std::filesystem::path(c.folder));
}

}  // namespace
}  // namespace velmora::phases
