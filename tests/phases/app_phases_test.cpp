// The phase operations as the page calls them through the binding table.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "phases/manager.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using nlohmann::json;

class AppPhasesTest : public ::testing::Test {
protected:
    // ASSERT macros need a function returning void, so a failed call is recorded with EXPECT and
    // answered with null, which lets the test go on.
    json call(std::string_view name, const json& args = json::array()) {
        auto answer = bindings.call(name, args);
        EXPECT_TRUE(answer) << name << ": " << answer.error().message();
        return answer ? *answer : json();
    }
    // If the call unexpectedly succeeds the text is empty, so a comparison with an expected
    // message fails too.
    std::string callError(std::string_view name, const json& args = json::array()) {
        auto answer = bindings.call(name, args);
        EXPECT_FALSE(answer) << name;
        return answer ? "" : answer.error().message();
    }

    // Must stay the first member: the initialiser of app, its lambda included, reads temp.path(),
    // and members are built in declaration order.
    testing::TempDir temp;
    App app{testing::changed(testing::appConfigUnder(temp.path()),
                             [this](AppConfig& config) { config.phaseFolder = temp.path() / "velmora"; })};
    Bindings bindings{app};
};

TEST_F(AppPhasesTest, BeforeStartUpGettersAreNullAndChangesFail) {
    EXPECT_TRUE(call("GetPhaseInfo").is_null());
    EXPECT_TRUE(call("GetPhaseConfig").is_null());
    for (const auto& [name, args] : std::vector<std::pair<std::string, json>>{
             {"SetCurrentPhase", {"phase2"}},
             {"SetNextPhaseETA", {"Q3"}},
             {"SetNextPhaseDate", {"2025-06-10"}},
             {"AdvancePhase", json::array()},
         }) {
        EXPECT_EQ(callError(name, args), "phase manager not initialized") << name;
    }
}

TEST_F(AppPhasesTest, OperationsReachTheManager) {
    app.buildServices();
    ASSERT_TRUE(app.core().phaseManager());

    json info = call("GetPhaseInfo");
    EXPECT_EQ(info["currentPhase"]["name"], "Phase 1");
    EXPECT_EQ(info["nextPhase"]["id"], "phase2");
    EXPECT_EQ(info["nextPhaseETA"], "");
    EXPECT_TRUE(info["daysUntilNext"].is_null());

    // Null is the answer of a change that succeeded. The order matters: with phase3 current, the
    // ETA and the date go to phase4 at index 5, and advancing then makes phase4 current without
    // clearing either.
    EXPECT_TRUE(call("SetCurrentPhase", {"phase3"}).is_null());
    EXPECT_TRUE(call("SetNextPhaseETA", {"Q3"}).is_null());
    EXPECT_TRUE(call("SetNextPhaseDate", {"2099-01-01"}).is_null());
    EXPECT_TRUE(call("AdvancePhase").is_null());

    json config = call("GetPhaseConfig");
    EXPECT_EQ(config["version"], 3);
    EXPECT_EQ(config["currentPhaseId"], "phase4");
    EXPECT_EQ(config["nextPhaseETA"], "Q3");
    EXPECT_EQ(config["phases"][5]["startDate"], "2099-01-01");
    EXPECT_EQ(config["phases"].size(), 7u);
    // A second manager on the same folder knows just what is on disk, so this shows that the
    // changes were saved.
    EXPECT_EQ(phases::Manager(temp.path() / "velmora").GetConfig().CurrentPhaseID, "phase4");

    // The argument's type is refused before the manager is changed, so phase4 stays current.
    EXPECT_EQ(callError("SetCurrentPhase", {7}), "Expected parameter 1 to be of type string");
    EXPECT_EQ(app.core().phaseManager()->GetConfig().CurrentPhaseID, "phase4");
}

}  // namespace
}  // namespace velmora
