#include <gtest/gtest.h>

#include "core/result.hpp"
#include "core/text.hpp"

namespace velmora {

TEST(Text, QuoteEscapesLikeGoQuoting) {
    EXPECT_EQ(text::quote(R"(C:\Games\WoW)"), R"("C:\\Games\\WoW")");
    EXPECT_EQ(text::quote("a\"b\n"), R"("a\"b\n")");
}

TEST(Text, ValidUtf8ReplacesBrokenSequences) {
    EXPECT_EQ(text::validUtf8("Zul'jin \xC3\xA9"), "Zul'jin \xC3\xA9");
    EXPECT_EQ(text::validUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(text::validUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");   // truncated
    EXPECT_EQ(text::validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

TEST(ErrorWrap, KeepsCauseAndFormatsContext) {
    Error cause("no such file");
    Error wrapped = Error::wrap("failed to read file", cause);
    EXPECT_EQ(wrapped.message(), "failed to read file: no such file");
    ASSERT_NE(wrapped.cause(), nullptr);
    EXPECT_EQ(wrapped.root().message(), "no such file");
}

}  // namespace velmora
