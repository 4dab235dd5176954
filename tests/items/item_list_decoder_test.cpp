/*
 * Feeds JSON text to the item list decoder and checks either the decoded items or the error
 * message. Each call gets an arena of strings that is declared before the result and so outlives
 * it. The cases run from a list using every known member, through an empty one, to malformed and
 * extremely nested input, where the whole decode must fail with an error.
 */
#include "items/item_list_decoder.hpp"

#include <string>

#include <gtest/gtest.h>

namespace velmora::items {
namespace {

TEST(ItemListDecoderTest, ReadsMembersByNameAndSkipsTheRest) {
    std::deque<std::string> arena;
    auto items = decodeItemList(R"( [
        {"unknown": {"nested": [1, 2.5e3, {"x": null}], "s": "\"}"}, "name": "A\u00e9\"B\\",
         "itemId": 12, "quality": "Epic", "class": "Armor", "subclass": "Plate", "slot": "Head",
         "icon": "inv_helm", "itemLevel": 115, "requiredLevel": 70, "contentPhase": 2, "flag": true},
        {"itemId": 13, "name": null, "icon": "\ud83d\ude00"},
        {}
    ] )",
                                arena);
    ASSERT_TRUE(items) << items.error().message();
    ASSERT_EQ(items->size(), 3u);
    const Item& a = (*items)[0];
    EXPECT_EQ(a.ItemID, 12);
    EXPECT_EQ(a.Name, "A\xC3\xA9\"B\\");
    EXPECT_EQ(a.QualityStr, "Epic");
    EXPECT_EQ(a.Class, "Armor");
    EXPECT_EQ(a.Subclass, "Plate");
    EXPECT_EQ(a.Slot, "Head");
    EXPECT_EQ(a.Icon, "inv_helm");
    EXPECT_EQ(a.ItemLevel, 115);
    EXPECT_EQ(a.RequiredLevel, 70);
    EXPECT_EQ(a.ContentPhase, 2);
    // A null name reads as empty text, just like a missing one.
    EXPECT_EQ((*items)[1].Name, "");
    EXPECT_EQ((*items)[1].Icon, "\xF0\x9F\x98\x80");
    // An empty object still yields an item, with ID 0.
    EXPECT_EQ((*items)[2].ItemID, 0);
}

TEST(ItemListDecoderTest, EmptyListIsFine) {
    std::deque<std::string> arena;
    auto items = decodeItemList(" [ ] \n", arena);
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST(ItemListDecoderTest, RejectsMalformedInput) {
    // The rows go from broken list structure to wrong number and string values, missing
    // punctuation, bad values in skipped members and trailing text. 99999999999999999999 does not
    // fit into 64 bits and must fail rather than wrap.
    const char* inputs[] = {
        "",
        "{}",
        "[",
        "[{}",
        "[{},]",
        "[1]",
        R"([{"itemId": "12"}])",
        R"([{"itemId": 1.5}])",
        R"([{"itemId": 99999999999999999999}])",
        R"([{"name": 5}])",
        R"([{"name": "unterminated}])",
        R"([{"name": "bad \x escape"}])",
        R"([{"name": "short \u12"}])",
        "[{\"name\": \"raw \x01 control\"}]",
        R"([{"itemId" 1}])",
        R"([{"itemId": 1 "name": "x"}])",
        R"([{"extra": tru}])",
        R"([{"extra": -}])",
        R"([{"extra": 1.}])",
        R"([] trailing)",
    };
    for (const char* input : inputs) {
        std::deque<std::string> arena;
        auto items = decodeItemList(input, arena);
        ASSERT_FALSE(items) << input;
        EXPECT_NE(items.error().message().find("invalid item list at byte"), std::string::npos) << input;
    }
}

// The brackets are balanced and sit in a skipped member, so only the depth limit can reject them;
// it has to cover skipped values too.
TEST(ItemListDecoderTest, DeepNestingIsRejectedWithoutExhaustingTheStack) {
    std::string deep = R"([{"x": )" + std::string(100000, '[') + std::string(100000, ']') + "}]";
    std::deque<std::string> arena;
    auto items = decodeItemList(deep, arena);
    ASSERT_FALSE(items);
    EXPECT_NE(items.error().message().find("nesting too deep"), std::string::npos);
}

}  // namespace
}  // namespace velmora::items
