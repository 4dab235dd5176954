/*
 * Checks that an account's total is rebuilt from its characters' money and that accounts compare
 * by content.
 */
#include <gtest/gtest.h>

#include "model/account.hpp"

namespace velmora::model {
namespace {

// Keys run c0, c1 and so on, so equal lists give equal keys.
AccountData withMoney(std::initializer_list<int64_t> amounts) {
    AccountData account;
    int n = 0;
    for (int64_t money : amounts) {
        Character c;
        c.Money = money;
        account.Characters["c" + std::to_string(n++)] = std::make_shared<const Character>(c);
    }
    return account;
}

TEST(Totals, SumsEveryCharactersMoney) {
    auto account = withMoney({100, 250, 0});
    // The stale 99 must be replaced, not added to: the result is 350, not 449.
    account.TotalGold = 99;
    account.CalculateTotals();
    EXPECT_EQ(account.TotalGold, 350);

    AccountData empty;
    empty.TotalGold = 5;
    empty.CalculateTotals();
    EXPECT_EQ(empty.TotalGold, 0);
}

TEST(Totals, SaturatesInsteadOfOverflowing) {
    // INT64_MAX + 5 would overflow, so the sum stops at the limit.
    auto high = withMoney({INT64_MAX, 5});
    high.CalculateTotals();
    EXPECT_EQ(high.TotalGold, INT64_MAX);
    auto low = withMoney({INT64_MIN, -5});
    low.CalculateTotals();
    EXPECT_EQ(low.TotalGold, INT64_MIN);
}

TEST(Totals, EqualityComparesCharactersByValue) {
    auto a = withMoney({1, 2});
    auto b = withMoney({1, 2});
    // Each account holds its own pointers, so comparing addresses would fail here.
    EXPECT_EQ(a, b);
    auto c = withMoney({1, 3});
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace velmora::model
