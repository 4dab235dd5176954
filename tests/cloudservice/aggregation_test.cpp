/*
 * Checks how a list of prices is reduced to median, range, average and counts once outliers are
 * dropped. A table runs price lists through the default rules; two further tests cover the time of
 * the newest counted price and a wider outlier bound.
 */
#include "cloudservice/crowd/aggregation.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::cloudservice {
namespace {

// One price list and its expected result; reports counts the prices given, contributors those left
// after outliers are dropped.
struct Row {
    const char* what;
    std::vector<int64_t> prices;
    int64_t median, min, max, avg, reports, contributors;
};

TEST(AggregationTest, MedianWithOutliersLeftOut) {
    // In "one poisoned high" the median is 110 and the deviations are 10, 0 and 99890, so 100000
    // goes, and 100 and 110 give 105. The median rounds down but the average to the nearest: 3020
    // / 3 gives 1007.
    const Row rows[] = {
        {"nothing", {}, 0, 0, 0, 0, 0, 0},
        {"one", {500}, 500, 500, 500, 500, 1, 1},
        {"two far apart: no majority to judge by", {100, 100000}, 50050, 100, 100000, 50050, 2, 2},
        {"one poisoned high", {100, 110, 100000}, 105, 100, 110, 105, 3, 2},
        {"one poisoned low", {1, 1000, 1010, 990}, 1000, 990, 1010, 1000, 4, 3},
        {"equal prices keep a near one", {100, 100, 100, 105}, 100, 100, 105, 101, 4, 4},
        {"equal prices drop a far one", {100, 100, 100, 200}, 100, 100, 100, 100, 4, 3},
        {"spread evenly: nothing dropped", {100, 200, 300, 400, 500}, 300, 100, 500, 300, 5, 5},
        {"two poisoners of five", {1000, 1000, 1020, 50, 900000}, 1000, 1000, 1020, 1007, 5, 3},
        {"even count median rounds down", {100, 101}, 100, 100, 101, 101, 2, 2},
        {"zero deviation", {7, 7, 7}, 7, 7, 7, 7, 3, 3},
    };
    for (const auto& row : rows) {
        std::vector<ContributorPrice> prices;
        int64_t t = 1000;
        for (int64_t p : row.prices) prices.push_back({p, t++});
        const ItemAggregate a = aggregate(prices, AggregationRules{});
        EXPECT_EQ(a.medianPrice, row.median) << row.what;
        EXPECT_EQ(a.minPrice, row.min) << row.what;
        EXPECT_EQ(a.maxPrice, row.max) << row.what;
        EXPECT_EQ(a.avgPrice, row.avg) << row.what;
        EXPECT_EQ(a.reports, row.reports) << row.what;
        EXPECT_EQ(a.contributors, row.contributors) << row.what;
    }
}

TEST(AggregationTest, NewestIsTheNewestCountedReport) {
    std::vector<ContributorPrice> prices{{100, 10}, {110, 20}, {100000, 99}};
    EXPECT_EQ(aggregate(prices, {}).newest, 20);
}

TEST(AggregationTest, ALooserBoundKeepsMore) {
    std::vector<ContributorPrice> prices{{100, 1}, {110, 2}, {180, 3}};
    EXPECT_EQ(aggregate(prices, {}).contributors, 2);
    AggregationRules loose;
    // 180 lies 70 from the median 110, and the median deviation is 10. That is seven deviations:
    // dropped by default, kept by a bound of ten.
    loose.outlierMADs = 10;
    std::vector<ContributorPrice> again{{100, 1}, {110, 2}, {180, 3}};
    EXPECT_EQ(aggregate(again, loose).contributors, 3);
}

}  // namespace
}  // namespace velmora::cloudservice
