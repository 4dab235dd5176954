#pragma once
// Crowd prices one player cannot poison: per item, each contributor's newest
// price counts once; the median across contributors is the answer, and a
// price far from the others (beyond a multiple of the median absolute
// deviation) is left out of every figure.

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::cloudservice {

struct AggregationRules {
    // A price is left out when its distance from the median exceeds this many
    // median absolute deviations ...
    double outlierMADs = 5.0;
    // ... and also exceeds this share of the median, so that near-equal
    // prices (deviation 0) never exclude a normal one.
    double minimumSpread = 0.10;
    // Fewer contributors than this leave no majority to judge by.
    int minimumForOutliers = 3;
};

struct ItemAggregate {
    int64_t minPrice = 0;
    int64_t maxPrice = 0;
    int64_t avgPrice = 0;
    int64_t medianPrice = 0;
    int64_t reports = 0;       // contributors with a price in the window
    int64_t contributors = 0;  // of those, the ones that count (outliers left out)
    int64_t newest = 0;        // scan time of the newest counted report
};

struct ContributorPrice {
    int64_t price = 0;
    int64_t scanTime = 0;
};

// `prices` holds one entry per contributor; it is reordered. Empty in, all
// zeros out.
ItemAggregate aggregate(std::span<ContributorPrice> prices, const AggregationRules& rules);

}  // namespace velmora::cloudservice
