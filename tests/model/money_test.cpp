/*
 * Checks that copper amounts are formatted as gold, silver and copper text, and that equipment
 * slot ids map to names.
 */
#include <gtest/gtest.h>

#include "model/account.hpp"
#include "model/equipment_slots.hpp"

namespace velmora::model {
namespace {

// One gold is 10000 copper and one silver is 100. For 1234567, 123 gold leave 4567, which is 45
// silver and 67 copper. Once a larger unit is shown, the smaller ones stay even at zero, as in "1g
// 0s 0c".
TEST(Money, FormatsGoldSilverAndCopper) {
    const struct {
        int64_t copper;
        const char* text;
    } cases[] = {
        {0, "0c"},          {67, "67c"},          {99, "99c"},
        {100, "1s 0c"},     {4567, "45s 67c"},    {9999, "99s 99c"},
        {10000, "1g 0s 0c"}, {1234567, "123g 45s 67c"}, {10001, "1g 0s 1c"},
        // Parts truncate toward zero, so negative amounts fall through to copper.
        {-67, "-67c"},      {-1234567, "-67c"},
        {INT64_MAX, "922337203685477g 58s 7c"}, {INT64_MIN, "-8c"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMoney(c.copper), c.text) << c.copper;
}

TEST(Money, CharacterAndAccountStrings) {
    Character character;
    character.Money = 1234567;
    EXPECT_EQ(character.GoldString(), "123g 45s 67c");
    AccountData account;
    account.TotalGold = 4567;
    EXPECT_EQ(account.TotalGoldString(), "45s 67c");
}

TEST(EquipmentSlots, NamesEveryGameSlot) {
    const auto& names = equipmentSlotNames();
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(equipmentSlotName(1), "Head");
    EXPECT_EQ(equipmentSlotName(11), "Ring1");
    EXPECT_EQ(equipmentSlotName(16), "MainHand");
    EXPECT_EQ(equipmentSlotName(19), "Tabard");
    // Ids run from 1 to 19, so 0 and 20 test both edges; they give an empty name.
    EXPECT_EQ(equipmentSlotName(0), "");
    EXPECT_EQ(equipmentSlotName(20), "");
}

}  // namespace
}  // namespace velmora::model
