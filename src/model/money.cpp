/*
 * Splits copper into gold, silver and rest, and prints from the largest positive part down.
 */
#include "model/money.hpp"

#include <fmt/format.h>

namespace velmora::model {

std::string formatMoney(int64_t copper) {
    const int64_t gold = copper / 10000;
    const int64_t silver = (copper % 10000) / 100;
    const int64_t rest = copper % 100;
    // Zero parts after gold still show: 20005 gives "2g 0s 5c".
    if (gold > 0) return fmt::format("{}g {}s {}c", gold, silver, rest);
    if (silver > 0) return fmt::format("{}s {}c", silver, rest);
    return fmt::format("{}c", rest);
}

}  // namespace velmora::model
