#include <gtest/gtest.h>

#include "updater/version.hpp"

namespace velmora::updater {
namespace {

struct Case {
    const char* current;
    const char* latest;
    bool newer;
};

TEST(CompareVersions, ComparesTheFirstThreeNumericParts) {
    const Case cases[] = {
        {"1.9.9", "1.10.0", true},
        {"1.1.5", "v1.2", true},
        {"1.9", "2", true},
        {"1.1.5", "1.1.5-beta", false},
        {"1.1.5-beta", "1.1.5", false},
        {"1.1.5", "1.1.5.1", false},
        {"1.1.5", "1.1.5", false},
        {"1.1.5", "v1.1.6", true},
        {"v1.1.6", "1.1.5", false},
        {"1.1.5", "1.1.6-rc1", true},
        {"1.1.5", "vv1.1.6", false},  // only one "v" is removed: "v1" reads as 0
        {"1.1.5", "", false},
        {"", "0.0.1", true},
        {"1.1.5", "garbage", false},
        {"1.1.5", " 1.2.0", true},      // leading blanks are skipped
        {"1.1.5", "1.-2.0", false},     // a sign belongs to the number
        {"1.-2.0", "1.+0.0", true},
        {"1.1.5", "1..9", false},       // an empty part counts as 0
        {"1.1.5", "99999999999999999999999.0.0", true},  // saturates, no wrap
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.current, c.latest), c.newer) << c.current << " vs " << c.latest;
    }
}

}  // namespace
}  // namespace velmora::updater
