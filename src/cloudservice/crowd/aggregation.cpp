/*
 * Reduces one item's prices, one per contributor, to a single set of figures. It sorts them, takes
 * a first median, derives from it the distance a price may lie away, and computes the results from
 * the prices within that distance. The sorted order is relied on throughout, for the medians as
 * well as the lowest and highest price.
 */
#include "cloudservice/crowd/aggregation.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::cloudservice {
namespace {

// Median of sorted values; the mean of the middle two (rounded down) for an
// even count.
int64_t sortedMedian(std::span<const int64_t> sorted) {
    const size_t n = sorted.size();
    if (n == 0) return 0;
    if (n % 2 == 1) return sorted[n / 2];
    const int64_t a = sorted[n / 2 - 1];
    const int64_t b = sorted[n / 2];
    // Halving the difference avoids the overflow that a + b could cause with large prices. For 100
    // and 103 the result is 101.
    return a + (b - a) / 2;
}

}  // namespace

ItemAggregate aggregate(std::span<ContributorPrice> prices, const AggregationRules& rules) {
    ItemAggregate out;
    out.reports = static_cast<int64_t>(prices.size());
    if (prices.empty()) return out;

    std::sort(prices.begin(), prices.end(),
              [](const ContributorPrice& a, const ContributorPrice& b) { return a.price < b.price; });
    std::vector<int64_t> values;
    values.reserve(prices.size());
    for (const auto& p : prices) values.push_back(p.price);
    const int64_t median = sortedMedian(values);

    // With too few contributors the bound stays infinite, and every price is kept.
    double bound = INFINITY;
    if (static_cast<int>(prices.size()) >= rules.minimumForOutliers) {
        std::vector<int64_t> deviations;
        deviations.reserve(values.size());
        for (int64_t v : values) deviations.push_back(v > median ? v - median : median - v);
        std::sort(deviations.begin(), deviations.end());
        const double mad = static_cast<double>(sortedMedian(deviations));
        // The larger limit wins. Prices 100, 100, 102, 104 and 1000 have median 102 and median
        // deviation 2; with the default rules the limits are 10 and 10.2, so only 1000 is dropped.
        bound = std::max(rules.outlierMADs * mad, rules.minimumSpread * static_cast<double>(median));
    }

    std::vector<int64_t> kept;
    kept.reserve(values.size());
    long double sum = 0;
    for (const auto& p : prices) {
        const double distance = std::fabs(static_cast<double>(p.price) - static_cast<double>(median));
        if (distance > bound) continue;
        kept.push_back(p.price);
        sum += static_cast<long double>(p.price);
        // Taken from kept prices only, so an outlier cannot make the answer look fresher.
        out.newest = std::max(out.newest, p.scanTime);
    }
    // The values nearest the median are always within the bound; should
    // rounding ever say otherwise, every price counts.
    if (kept.empty()) {
        kept = values;
        sum = 0;
        for (int64_t v : values) sum += static_cast<long double>(v);
        for (const auto& p : prices) out.newest = std::max(out.newest, p.scanTime);
    }
    out.contributors = static_cast<int64_t>(kept.size());
    // `kept` was filled in sorted order, so its ends are the lowest and highest price.
    out.minPrice = kept.front();
    out.maxPrice = kept.back();
    // Computed again without the outliers, so it can differ from the first median: 100, 100, 102
    // and 104 give 101, and their average of 101.5 rounds to 102.
    out.medianPrice = sortedMedian(kept);
    out.avgPrice = static_cast<int64_t>(std::llround(sum / static_cast<long double>(kept.size())));
    return out;
}

}  // namespace velmora::cloudservice
