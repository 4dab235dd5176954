#include <gtest/gtest.h>

#include <tuple>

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

TEST(Text, CaseIsFoldedForAsciiLettersOnly) {
    EXPECT_EQ(text::asciiLower("Content-LENGTH: 5"), "content-length: 5");
    // The bytes of "Ä" (C3 84) stay as they are whatever the locale says.
    EXPECT_EQ(text::asciiLower("\xC3\x84rger"), "\xC3\x84rger");
    const std::tuple<std::string_view, std::string_view, bool, bool> cases[] = {
        {"LocalHost", "localhost", true, true},
        {"https://x", "HTTPS://", false, true},
        {"http", "https", false, false},
        {"", "", true, true},
        {"\xC3\xA4", "\xC3\x84", false, false},
    };
    for (const auto& [a, b, equal, startsWith] : cases) {
        EXPECT_EQ(text::equalsIgnoringCase(a, b), equal) << a << " " << b;
        EXPECT_EQ(text::startsWithIgnoringCase(a, b), startsWith) << a << " " << b;
    }
}

TEST(Text, HtmlEscapeCoversTheFiveSpecialCharacters) {
    EXPECT_EQ(text::htmlEscape(R"(<a href="x">Tom & 'Jerry'</a>)"),
              "&lt;a href=&#34;x&#34;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
    EXPECT_EQ(text::htmlEscape("plain"), "plain");
}

TEST(ErrorWrap, KeepsCauseAndFormatsContext) {
    Error cause("no such file");
    Error wrapped = Error::wrap("failed to read file", cause);
    EXPECT_EQ(wrapped.message(), "failed to read file: no such file");
    ASSERT_NE(wrapped.cause(), nullptr);
    EXPECT_EQ(wrapped.root().message(), "no such file");
}

}  // namespace velmora
