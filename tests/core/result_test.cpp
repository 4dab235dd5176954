#include <gtest/gtest.h>

#include "core/result.hpp"

namespace velmora {
namespace {

TEST(ErrorTest, KindIsAFailureUnlessSaidAndAWrapperTakesItsCausesKind) {
    EXPECT_EQ(Error("plain").kind(), ErrorKind::Failure);
    EXPECT_EQ(fail("plain").error().kind(), ErrorKind::Failure);

    const Error missing("report not found", ErrorKind::NotFound);
    const Error outer = Error::wrap("loading the fight", Error::wrap("asking the service", missing));
    EXPECT_EQ(outer.kind(), ErrorKind::NotFound);
    EXPECT_EQ(outer.message(), "loading the fight: asking the service: report not found");
    EXPECT_EQ(outer.root().message(), "report not found");
    EXPECT_EQ(failWrapped("context", Error("cause")).error().kind(), ErrorKind::Failure);
}

}  // namespace
}  // namespace velmora
