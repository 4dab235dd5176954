// The developer server's documented routes against the real binding table:
// every operation a route runs is bound, and every bound operation has a route
// or is on the list below of those without one. (The page itself reaches every
// operation through /api/call/ with this run's key.)

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "devserver/dev_server.hpp"

namespace velmora::devserver {
namespace {

// Bound operations without a documented route.
const std::set<std::string, std::less<>> notServed = {
    // The window's own: nothing to quit, no dialogs, no program to restart.
    "QuitApp",
    "SelectDirectory",
    "SaveExportFile",  // the browser downloads the export instead
    "RestartApp",
    // Answered by the page in the browser: it opens the sign-in address in a
    // tab, reports its development version, and builds the provider refresh
    // from /api/providers and /api/llm-provider.
    "OpenAuthURL",
    "GetAppVersion",
    "RefreshProviders",
    // No updater behind the developer server.
    "CheckForUpdate",
    "PerformUpdate",
    "GetReleasePageURL",
    // Secrets never leave the program over plain HTTP: the sign-in token and
    // model API keys; the server reports only whether one is signed in.
    "GetAuthToken",
    "SetAuthToken",
    "ClearAuthToken",
    "SetAuthState",
    "ClearAuthState",
    "GetAPIKey",
    "SetAPIKey",
    // Installing and signing in to a command-line assistant starts programs on
    // the machine; a web page does not get to ask for that.
    "InstallGeminiCLI",
    "AuthGeminiCLI",
    // The page reads it from /api/addon-status.
    "IsAddonInstalled",
    // Not mirrored; the page shows its empty answer.
    "HasAnyLLMAvailable",
    "CheckLLMProviderHealth",
    "GetCrowdPricesForRealm",
    "GetCrowdRealms",
    "WCLGetCharacter",
    "WCLGetReport",
    "WCLGetWorldRankings",
    "SetNextPhaseETA",
    "SetNextPhaseDate",
    "AdvancePhase",
    "SendChatTurn",
};

// Routes of the server's own, which run no one bound operation by name.
const std::set<std::string, std::less<>> ownRoutes = {"/api/health", "/api/events", "/api/call/",
                                                      "/api/page-events"};

class RouteBindingsTest : public ::testing::Test {
protected:
    RouteBindingsTest() {
        for (const auto& route : appRoutes().served()) {
            if (route.operations.empty()) unnamed.insert(route.path);
            for (const auto& operation : route.operations) servedBy.emplace(operation, route.path);
        }
    }

    App app{"http://127.0.0.1:9"};
    Bindings bindings{app};
    std::multimap<std::string, std::string> servedBy;  // operation -> path
    std::set<std::string, std::less<>> unnamed;
};

TEST_F(RouteBindingsTest, EveryOperationARouteRunsIsBound) {
    ASSERT_FALSE(servedBy.empty());
    for (const auto& [operation, path] : servedBy) {
        EXPECT_TRUE(bindings.contains(operation)) << path << " runs " << operation << ", which is not bound";
    }
}

TEST_F(RouteBindingsTest, EveryBoundOperationIsServedOrLeftOutOnPurpose) {
    for (const auto& operation : bindings.names()) {
        const bool served = servedBy.contains(operation);
        const bool leftOut = notServed.contains(operation);
        EXPECT_TRUE(served || leftOut) << operation << " has no route and is not on the list of those left out";
        EXPECT_FALSE(served && leftOut) << operation << " is served but also listed as left out";
    }
}

TEST_F(RouteBindingsTest, TheListOfThoseLeftOutNamesOnlyBoundOperations) {
    for (const auto& operation : notServed) {
        EXPECT_TRUE(bindings.contains(operation)) << operation << " is listed as left out but is not bound";
    }
}

TEST_F(RouteBindingsTest, OnlyTheServersOwnRoutesRunNoOperation) {
    EXPECT_EQ(unnamed, ownRoutes);
}

}  // namespace
}  // namespace velmora::devserver
