// The conversion as another reader (one that builds the tree from the file
// text) uses it: repeated keys, entries in source order.
#include <gtest/gtest.h>

#include "savedvars/convert.hpp"
#include "savedvars/value.hpp"

namespace velmora::savedvars {
namespace {

Value str(std::string_view s) { return Value::string(s); }

// Entries go to the innermost open table, and they keep the order in which they were added, which
// is why the checks can use indexes.
TEST(ValueTree, BuilderNestsTablesDepthFirst) {
    TreeArena arena;
    TreeBuilder b(arena);
    b.beginTable();
    b.add(str("lastSync"), Value::number(5));
    b.beginTable();
    b.add(Value::number(1), str("x"));
    // endTable returns the finished table without attaching it; the add that follows places it in
    // the parent, which is the current table again.
    const Value inner = b.endTable();
    b.add(str("list"), inner);
    const Value root = b.endTable();
    EXPECT_EQ(b.depth(), 0u);
    ASSERT_TRUE(root.isTable());
    ASSERT_EQ(root.asTable().size(), 2u);
    EXPECT_EQ(root.asTable()[0].key.asString(), "lastSync");
    EXPECT_EQ(root.asTable()[1].value.asTable()[0].value.asString(), "x");
    EXPECT_EQ(arena.copyString("abc"), "abc");
}

// For a repeated key the later entry wins, even when its type differs, just as in a Lua table
// constructor.
TEST(ValueTree, RepeatedKeysBehaveLikeATableConstructor) {
    TreeArena arena;
    TreeBuilder b(arena);
    b.beginTable();  // VelmoraDB
    b.beginTable();  // characters
    b.beginTable();  // one character
    b.add(str("name"), str("First"));
    b.add(str("name"), str("Last"));
    b.beginTable();
    b.add(str("name"), str("Guild"));
    const Value guild = b.endTable();
    b.add(str("guild"), guild);
    b.add(str("guild"), Value::number(1));  // the later, non-table value wins: no guild
    // Text is no amount, but the 7 after it replaces it. As K is the only character, TotalGold is
    // 7 too.
    b.add(str("money"), str("lots"));
    b.add(str("money"), Value::number(7));
    const Value character = b.endTable();
    b.add(str("K"), character);
    const Value characters = b.endTable();
    b.add(str("characters"), characters);
    b.add(str("addonVersion"), str("1.0"));
    // An entry with an unexpected key and value type must not make the conversion fail.
    b.add(Value::boolean(true), Value::other());
    const Value root = b.endTable();

    auto account = convertVelmoraDB(root);
    ASSERT_TRUE(account.has_value());
    const auto& k = *account->Characters.at("K");
    EXPECT_EQ(k.Name, "Last");
    EXPECT_FALSE(k.Guild.has_value());
    EXPECT_EQ(k.Money, 7);
    EXPECT_EQ(account->AddonVersion, "1.0");
    EXPECT_EQ(account->TotalGold, 7);
}

// A default Value stands for a global that is not set, so it gets a different message from a value
// of the wrong type. An empty table is a valid root.
TEST(ValueTree, RootMustBeATable) {
    EXPECT_EQ(convertVelmoraDB(Value()).error().message(), "VelmoraDB not found in file");
    EXPECT_EQ(convertVelmoraDB(Value::number(5)).error().message(), "VelmoraDB is not a table");
    EXPECT_TRUE(convertVelmoraDB(Value::table()).has_value());
}

}  // namespace
}  // namespace velmora::savedvars
