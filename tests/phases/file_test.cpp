#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "phase_test_support.hpp"
#include "phases/atomic_file.hpp"
#include "phases/phase_json.hpp"
#include "support/temp_dir.hpp"

namespace velmora::phases {
namespace {

using velmora::testing::TempDir;

Phase samplePhase() {
    return {"phase2", "Phase 2", "P2", "2025-06-10", "future", {"Tempest Keep"}, {}};
}

TEST(PhaseJson, RecordsKeepKeyOrderAndLeaveOutEmptyOptionalKeys) {
    EXPECT_EQ(nlohmann::ordered_json(samplePhase()).dump(),
              R"({"id":"phase2","name":"Phase 2","shortName":"P2","startDate":"2025-06-10",)"
              R"("status":"future","majorContent":["Tempest Keep"]})");

    Config config;
    config.Version = 3;
    config.CurrentPhaseID = "phase2";
    config.NextPhaseETA = "Q3";
    config.Phases = {Phase{"x", "", "", "", "", {}, {"note"}}};
    EXPECT_EQ(serialiseConfig(config),
              "{\n"
              "  \"version\": 3,\n"
              "  \"currentPhaseId\": \"phase2\",\n"
              "  \"nextPhaseETA\": \"Q3\",\n"
              "  \"lastUpdated\": \"\",\n"
              "  \"phases\": [\n"
              "    {\n"
              "      \"id\": \"x\",\n"
              "      \"name\": \"\",\n"
              "      \"shortName\": \"\",\n"
              "      \"status\": \"\",\n"
              "      \"majorContent\": [],\n"
              "      \"marketNotes\": [\n"
              "        \"note\"\n"
              "      ]\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(PhaseJson, InfoAlwaysHasItsFourKeys) {
    EXPECT_EQ(nlohmann::ordered_json(Info{}).dump(),
              R"({"currentPhase":null,"nextPhase":null,"nextPhaseETA":"","daysUntilNext":null})");
    Info info{samplePhase(), samplePhase(), "Q3", 4};
    auto j = nlohmann::json(info);
    EXPECT_EQ(j["currentPhase"]["id"], "phase2");
    EXPECT_EQ(j["nextPhase"]["startDate"], "2025-06-10");
    EXPECT_EQ(j["daysUntilNext"], 4);

    EXPECT_TRUE(nlohmann::json(std::optional<Info>()).is_null());
    EXPECT_TRUE(nlohmann::json(std::optional<Config>()).is_null());
    EXPECT_EQ(nlohmann::json(std::optional<Info>(info)), j);
}

TEST(PhaseJson, ParseRoundTripsAndToleratesBrokenText) {
    Config config = defaultConfig("2024-01-01T00:00:00+02:00");
    config.NextPhaseETA = "Q3";
    config.Phases[3].StartDate = "2025-06-10";
    auto parsed = parseConfig(serialiseConfig(config));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, config);

    auto broken = parseConfig("{\"version\": 3, \"currentPhaseId\": \"ph\xFF\"}");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->CurrentPhaseID, "ph\xEF\xBF\xBD");

    config.NextPhaseETA = "Q\xFF";
    EXPECT_NE(serialiseConfig(config).find("\"nextPhaseETA\": \"Q\xEF\xBF\xBD\""), std::string::npos);
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    TempDir temp;
    auto file = temp.write("phases.json", "old content that is longer than the new one");
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    EXPECT_EQ(testing::readFile(file), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(AtomicFile, FolderCreationReportsWhatBlocksIt) {
    TempDir temp;
    temp.write("file", "x");
    EXPECT_TRUE(createFolders(temp.path() / "a" / "b" / "c"));
    EXPECT_TRUE(createFolders(temp.path() / "a" / "b" / "c")) << "existing folders are fine";
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "a" / "b" / "c"));

    for (const auto& blocked : {temp.path() / "file", temp.path() / "file" / "below"}) {
        auto result = createFolders(blocked);
        ASSERT_FALSE(result) << blocked;
        EXPECT_NE(result.error().message().find("cannot create folder"), std::string::npos);
    }
    auto missing = writeFileAtomically(temp.path() / "none" / "phases.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace velmora::phases
