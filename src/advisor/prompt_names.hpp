#pragma once
// Names from outside the program on their way into a prompt. Item names of
// the crowd come from other players (the last upload names an item for
// everyone), so a name could carry instructions to the model: the built-in
// item list names every item it knows, and anything else is cut to a plain,
// short, single-line text.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::items {
class ItemDatabase;
}

namespace velmora::advisor {

inline constexpr size_t kOutsideNameLimit = 60;

// Letters (any script), digits, blanks and simple punctuation (' - , . : ( ) & / !),
// at most `limit` characters; line breaks, quotes, brackets and the like go.
std::string plainText(std::string_view text, size_t limit = kOutsideNameLimit);

// The item list's name for `id`; `outsideName`, made plain, only for an ID
// the list does not know (and "Item #<id>" when nothing is left of it).
std::string promptItemName(items::ItemDatabase* items, int64_t id, std::string_view outsideName);

}  // namespace velmora::advisor
