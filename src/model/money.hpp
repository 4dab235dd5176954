#pragma once
// Money is a signed count of copper: 1 gold = 100 silver = 10000 copper.

#include <cstdint>
#include <string>

namespace velmora::model {

// "123g 45s 67c", "45s 67c" or "67c". The parts truncate toward zero, so a
// negative amount shows negative parts ("-67c" for -1234567 is intended).
std::string formatMoney(int64_t copper);

}  // namespace velmora::model
