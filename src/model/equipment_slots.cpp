/*
 * Keeps one fixed table from slot number to name, built on the first call, and answers single
 * lookups from it.
 */
#include "model/equipment_slots.hpp"

namespace velmora::model {

const std::map<int64_t, std::string_view>& equipmentSlotNames() {
    // The views point at string literals, so names handed out stay valid for the whole run.
    static const std::map<int64_t, std::string_view> names = {
        {1, "Head"},    {2, "Neck"},      {3, "Shoulder"}, {4, "Shirt"},     {5, "Chest"},
        {6, "Waist"},   {7, "Legs"},      {8, "Feet"},     {9, "Wrist"},     {10, "Hands"},
        {11, "Ring1"},  {12, "Ring2"},    {13, "Trinket1"}, {14, "Trinket2"}, {15, "Back"},
        {16, "MainHand"}, {17, "OffHand"}, {18, "Ranged"}, {19, "Tabard"},
    };
    return names;
}

std::string_view equipmentSlotName(int64_t slot) {
    const auto& names = equipmentSlotNames();
    auto it = names.find(slot);
    return it == names.end() ? std::string_view{} : it->second;
}

}  // namespace velmora::model
