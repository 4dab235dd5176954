#pragma once
// Decoder for the item list: a JSON array of flat item objects. Written for
// this one shape so that the 7 MB built-in list decodes in milliseconds.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "items/item_db.hpp"

namespace velmora::items {

// Texts without escapes point into `json`; unescaped copies go to `arena`,
// whose elements never move. Members are read by name, unknown members (of
// any JSON type) are skipped, null leaves a field empty.
Result<std::vector<Item>> decodeItemList(std::string_view json, std::deque<std::string>& arena);

}  // namespace velmora::items
