/*
 * Fixes the JSON form of phase records, the stored config and the info answer, down to key order
 * and indentation. Exact text is compared through ordered_json or serialiseConfig, while plain
 * json, which sorts its keys, is used where values are looked up by name. The config is also sent
 * through serialiseConfig and parseConfig to show that nothing is lost on the way.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "phase_test_support.hpp"
#include "phases/phase_json.hpp"

namespace velmora::phases {
namespace {

Phase samplePhase() {
    return {"phase2", "Phase 2", "P2", "2025-06-10", "future", {"Tempest Keep"}, {}};
}

TEST(PhaseJson, RecordsKeepKeyOrderAndLeaveOutEmptyOptionalKeys) {
    EXPECT_EQ(nlohmann::ordered_json(samplePhase()).dump(),
              R"({"id":"phase2","name":"Phase 2","shortName":"P2","startDate":"2025-06-10",)"
              R"("status":"future","majorContent":["Tempest Keep"]})");

    // The reverse of the sample above: no start date but a market note, so startDate drops out and
    // marketNotes appears. An empty lastUpdated or majorContent is still written.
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

    // An empty optional becomes null, and a filled one gives the same JSON as the bare value.
    EXPECT_TRUE(nlohmann::json(std::optional<Info>()).is_null());
    EXPECT_TRUE(nlohmann::json(std::optional<Config>()).is_null());
    EXPECT_EQ(nlohmann::json(std::optional<Info>(info)), j);
}

TEST(PhaseJson, ParseRoundTripsAndToleratesBrokenText) {
    // The ETA and one start date are filled in so that the optional keys take part in the round
    // trip.
    Config config = defaultConfig("2024-01-01T00:00:00+02:00");
    config.NextPhaseETA = "Q3";
    config.Phases[3].StartDate = "2025-06-10";
    auto parsed = parseConfig(serialiseConfig(config));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, config);

    // The byte FF never occurs in UTF-8. It is read as the replacement character U+FFFD, bytes EF
    // BF BD, instead of costing the whole file.
    auto broken = parseConfig("{\"version\": 3, \"currentPhaseId\": \"ph\xFF\"}");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->CurrentPhaseID, "ph\xEF\xBF\xBD");

    // The same holds for writing, where the JSON library's dump would throw by default on such a
    // byte.
    config.NextPhaseETA = "Q\xFF";
    EXPECT_NE(serialiseConfig(config).find("\"nextPhaseETA\": \"Q\xEF\xBF\xBD\""), std::string::npos);
}

}  // namespace
}  // namespace velmora::phases
