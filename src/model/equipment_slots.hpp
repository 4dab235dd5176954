#pragma once
// The game's inventory slot numbers (keys of Character::Equipment) and their names.

#include <cstdint>
#include <map>
#include <string_view>

namespace velmora::model {

// 1 "Head" ... 19 "Tabard".
const std::map<int64_t, std::string_view>& equipmentSlotNames();

// The slot's name, or an empty view for a number the table lacks.
std::string_view equipmentSlotName(int64_t slot);

}  // namespace velmora::model
