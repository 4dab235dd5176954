/*
 * Feeds literal text to the checks and parsers that stand between a request and the service, and
 * compares the results, with no server or database running. The RequestsTest cases cover single
 * values such as factions and realms, then JSON bodies, which pass through parseBody before a
 * reader turns them into typed data. The WebTest cases cover path, form, cookie and output text,
 * and the hiding of passwords in database addresses. The cases share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "cloudservice/accounts/device_request.hpp"
#include "cloudservice/crowd/price_request.hpp"
#include "cloudservice/db/sql.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/web.hpp"
#include "cloudservice/knowledge/query_log_request.hpp"

namespace velmora::cloudservice {
namespace {

using nlohmann::json;

TEST(RequestsTest, FactionsAreCheckedAndWrittenOneWay) {
    EXPECT_EQ(checkFaction("alliance").value(), "Alliance");
    EXPECT_EQ(checkFaction(" HORDE ").value(), "Horde");
    EXPECT_EQ(checkFaction("Neutral").value(), "Neutral");
    EXPECT_FALSE(checkFaction("Scourge"));
    EXPECT_FALSE(checkFaction(""));
}

TEST(RequestsTest, RealmNames) {
    EXPECT_EQ(checkRealm("  Pyrewood Village ").value(), "Pyrewood Village");
    EXPECT_EQ(checkRealm("Nek'Rosh").value(), "Nek'Rosh");
    EXPECT_EQ(checkRealm("Мираж").value(), "Мираж");
    EXPECT_FALSE(checkRealm(""));
    // Sixty-five letters is too long for a realm, while the accepted names above include spaces,
    // an apostrophe and Cyrillic.
    EXPECT_FALSE(checkRealm(std::string(65, 'a')));
    // The byte 0xff never occurs in valid UTF-8, so this name fails on its encoding and not on its
    // length.
    EXPECT_FALSE(checkRealm("bad\xff"));
    EXPECT_FALSE(checkRealm("tab\there"));
}

TEST(RequestsTest, DeviceIdentifiers) {
    EXPECT_TRUE(validDeviceID("0b9b6f3e-9d5c-4c1e-8f1a-0123456789ab"));
    EXPECT_FALSE(validDeviceID(""));
    EXPECT_FALSE(validDeviceID("a/b"));
    EXPECT_FALSE(validDeviceID(std::string(65, 'a')));
}

TEST(RequestsTest, PriceSyncKeepsWhatTheProgramSends) {
    // Each item leaves out a different optional field: the first has no quantity, the second no
    // name. A price of 0 must not drop the item.
    auto body = parseBody(R"({"realm":"R","faction":"horde","scanTime":1700000000,
        "items":[{"itemId":2589,"name":"Linen Cloth","price":100},{"itemId":2592,"price":0,"quantity":3}]})");
    ASSERT_TRUE(body);
    auto scan = readPriceSync(*body, {});
    ASSERT_TRUE(scan) << scan.error().message;
    EXPECT_EQ(scan->Faction, "Horde");
    EXPECT_EQ(scan->ScanTime, 1700000000);
    ASSERT_EQ(scan->Items.size(), 2u);
    EXPECT_EQ(scan->Items[0].Name, "Linen Cloth");
    EXPECT_EQ(scan->Items[1].Quantity, 3);
}

TEST(RequestsTest, DepthIsCheckedOutsideStrings) {
    // The hundred brackets sit inside a string value, so the real nesting is one object deep. The
    // next two lines set the limit: 33 open arrays are refused and 32 accepted.
    EXPECT_TRUE(parseBody(R"({"a":")" + std::string(100, '[') + R"("})"));
    EXPECT_FALSE(parseBody(std::string(33, '[') + std::string(33, ']')));
    EXPECT_TRUE(parseBody(std::string(32, '[') + std::string(32, ']')));
}

TEST(RequestsTest, QueryLogKeepsLineBreaksButNotNul) {
    // In a raw literal the backslashes reach the JSON parser, which decodes them into a real line
    // break and a real NUL.
    auto body = parseBody(R"({"question":"a\nb\u0000c","response":"r","provider":"rag"})");
    auto entry = readQueryLog(*body, {});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Question, "a\nbc");
    EXPECT_FALSE(readQueryLog(*parseBody(R"({"response":"r"})"), {}));
}

TEST(WebTest, PathSegmentsKeepEncodedSlashes) {
    // Splitting has to come before decoding. Decoded first, the %2F would become a separator and
    // give seven segments instead of six.
    const auto segments = pathSegments("/api/analytics/crowd/prices/A%2FB%20C/Horde");
    ASSERT_EQ(segments.size(), 6u);
    EXPECT_EQ(segments[4], "A/B C");
    EXPECT_EQ(percentDecode("100%", false), "100%");
    // The second argument turns a plus into a space. The cut-off escape at the end stays as
    // written.
    EXPECT_EQ(percentDecode("a+b%2", true), "a b%2");
}

TEST(WebTest, FormsAndCookies) {
    // A repeated key keeps its first value, so the later email is ignored.
    auto fields = formFields("email=a%40b.org&password=p+w&x&email=second");
    EXPECT_EQ(fields["email"], "a@b.org");
    EXPECT_EQ(fields["password"], "p w");
    EXPECT_EQ(fields["x"], "");
    EXPECT_EQ(cookie("a=1; velmora_signin=xyz; b=2", "velmora_signin").value(), "xyz");
    EXPECT_FALSE(cookie("a=1", "velmora_signin"));
    EXPECT_EQ(htmlEscape(R"(<a href="x">'&'</a>)"), "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(isoTime(1700000000), "2023-11-14T22:13:20Z");
}

TEST(WebTest, DatabaseAddressesLoseTheirPasswords) {
    // A password can stand before the host or in the query, and both places are masked while the
    // rest stays readable.
    EXPECT_EQ(sql::redactedURL("postgresql://user:secret@db:5432/velmora"),
              "postgresql://user:***@db:5432/velmora");
    EXPECT_EQ(sql::redactedURL("postgresql://db/velmora?user=u&password=secret&sslmode=require"),
              "postgresql://db/velmora?user=u&password=***&sslmode=require");
    EXPECT_EQ(sql::redactedURL("sqlite:/var/lib/velmora.db"), "sqlite:/var/lib/velmora.db");
}

}  // namespace
}  // namespace velmora::cloudservice
