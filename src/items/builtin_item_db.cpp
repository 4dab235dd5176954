/*
 * Presents the JSON bytes between two external symbols as text and creates the process-wide item
 * database over them on the first call.
 */
#include "items/item_db.hpp"

extern "C" const char velmora_item_db_json_begin[];
extern "C" const char velmora_item_db_json_end[];

namespace velmora::items {

std::string_view builtInText() {
    return {velmora_item_db_json_begin, static_cast<size_t>(velmora_item_db_json_end - velmora_item_db_json_begin)};
}

ItemDatabase& builtIn() {
    static ItemDatabase database(builtInText());
    return database;
}

}  // namespace velmora::items
