#pragma once
// The game's item list, decoded once on first use and read-only afterwards.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::items {

// One entry of the list. The texts point into the list's own storage, which
// lives as long as the ItemDatabase (for builtIn(): the whole process).
struct Item {
    int64_t ItemID = 0;
    std::string_view Name;
    std::string_view Icon;
    std::string_view QualityStr;
    std::string_view Class;
    std::string_view Subclass;
    std::string_view Slot;
    int64_t ItemLevel = 0;
    int64_t RequiredLevel = 0;
    int64_t ContentPhase = 0;

    // 0 Poor … 5 Legendary; anything else (Heirloom, empty) counts as 1.
    int64_t Quality() const;
};

class ItemDatabase {
public:
    // `json` must outlive the database (the built-in list is static data).
    explicit ItemDatabase(std::string_view json);
    ~ItemDatabase();
    ItemDatabase(const ItemDatabase&) = delete;
    ItemDatabase& operator=(const ItemDatabase&) = delete;

    // Decodes the list when that has not happened yet; concurrent first callers
    // wait for the one decode. A decode failure is logged and never retried.
    void Init();

    std::optional<Item> Get(int64_t itemId);

    // Fills the given fields that still hold a placeholder (name "" or
    // "Unknown"; category "", "Unknown" or "Other"; empty subcategory and icon;
    // quality 0) from the list. A null pointer leaves that field out. Answers
    // whether the ID is known.
    bool Enrich(int64_t itemId, std::string* name, std::string* category, std::string* subCategory,
                std::string* icon, int64_t* quality);

    // Number of distinct items (after Init).
    size_t size();

private:
    struct Index;
    const Item* find(int64_t itemId);

    std::string_view json_;
    std::once_flag once_;
    std::unique_ptr<Index> index_;
};

// The list built into the executable.
ItemDatabase& builtIn();
// Its JSON text (for measuring the decode).
std::string_view builtInText();

}  // namespace velmora::items
