#include "savedvars/value.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace velmora::savedvars {

static_assert(std::is_trivially_copyable_v<Entry> && std::is_trivially_destructible_v<Entry>,
              "the arena never runs destructors");

namespace {
constexpr size_t kBlockBytes = size_t{256} << 10;
}

void* TreeArena::allocate(size_t bytes, size_t alignment) {
    const size_t padding = (alignment - reinterpret_cast<uintptr_t>(cursor_) % alignment) % alignment;
    if (cursor_ == nullptr || padding + bytes > left_) {
        // Big requests get a block of their own so the current one stays usable.
        if (bytes > kBlockBytes / 4) {
            blocks_.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(bytes), bytes});
            allocated_ += bytes;
            used_ += bytes;
            return blocks_.back().bytes.get();
        }
        if (spare_.bytes) {
            blocks_.push_back(std::move(spare_));
            spare_ = Block{};
        } else {
            blocks_.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(kBlockBytes), kBlockBytes});
        }
        allocated_ += kBlockBytes;
        cursor_ = blocks_.back().bytes.get();
        left_ = kBlockBytes;
        return allocate(bytes, alignment);
    }
    std::byte* out = cursor_ + padding;
    cursor_ = out + bytes;
    left_ -= padding + bytes;
    used_ += padding + bytes;
    return out;
}

void TreeArena::rewind(const Mark& mark) {
    while (blocks_.size() > mark.blocks) {
        if (blocks_.back().size == kBlockBytes && !spare_.bytes) spare_ = std::move(blocks_.back());
        blocks_.pop_back();
    }
    cursor_ = mark.cursor;
    left_ = mark.left;
    allocated_ = mark.allocated;
    used_ = mark.used;
}

Table TreeArena::copyTable(std::span<const Entry> entries) {
    if (entries.empty()) return {};
    auto* out = static_cast<Entry*>(allocate(entries.size_bytes(), alignof(Entry)));
    std::uninitialized_copy(entries.begin(), entries.end(), out);
    return Table(out, entries.size());
}

std::string_view TreeArena::copyString(std::string_view text) {
    if (text.empty()) return {};
    auto* out = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(out, text.data(), text.size());
    return std::string_view(out, text.size());
}

Value TreeBuilder::endTable() {
    const size_t start = starts_.back();
    starts_.pop_back();
    const Table table = arena_.copyTable(std::span<const Entry>(pending_).subspan(start));
    pending_.resize(start);
    return Value::table(table);
}

}  // namespace velmora::savedvars
