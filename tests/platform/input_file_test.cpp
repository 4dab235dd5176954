// Reading a file front to back, and pages of memory that grow and are given back.

#include <string>

#include <gtest/gtest.h>

#include "platform/input_file.hpp"
#include "platform/page_buffer.hpp"
#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

// Opens files and reads them in pieces until a read returns zero bytes, and checks a memory buffer
// that grows by whole pages and gives its leading pages back. Failures arrive as messages that
// name the step, the path and the system's reason. Both types are moved in the tests, and the new
// owner must carry on where the old one stood.
TEST(InputFile, OpensOnlyWhatCanBeRead) {
    velmora::testing::TempDir dir;
    const auto file = dir.write("f.lua", "VelmoraDB = {}");
    const auto missing = dir.path() / "missing.lua";
    struct Case {
        std::filesystem::path path;
        std::string error;  // empty: opens
    };
    // A directory fails with "read", not "open": the system lets a directory be opened for reading
    // and refuses only the read. InputFile::open therefore has to find this out before it returns.
    const Case cases[] = {
        {file, ""},
        {missing, "open " + missing.string() + ": No such file or directory"},
        {dir.path(), "read " + dir.path().string() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        auto opened = InputFile::open(c.path);
        EXPECT_EQ(opened ? std::string() : opened.error().message(), c.error) << c.path;
    }
}

TEST(InputFile, ReadsToTheEndInPieces) {
    velmora::testing::TempDir dir;
    const std::string content(10'000, 'x');
    auto file = InputFile::open(dir.write("f.lua", content));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->sizeAtOpening(), content.size());
    InputFile moved = std::move(*file);
    std::string read;
    // Smaller than the content and no divisor of it, so 10,000 bytes take at least four reads, one
    // of them short, before the 0 that marks the end.
    char piece[3000];
    for (;;) {
        auto n = moved.read(piece, sizeof piece);
        ASSERT_TRUE(n.has_value()) << n.error().message();
        if (*n == 0) break;
        read.append(piece, *n);
    }
    EXPECT_EQ(read, content);
}

TEST(PageBuffer, GrowsKeepingItsBytesAndGivesWholePagesBack) {
    const size_t page = PageBuffer::pageSize();
    PageBuffer buffer;
    // Reserving nothing still yields one page, and page + 1 bytes round up to two. With 4096-byte
    // pages, 4097 becomes 8192.
    ASSERT_TRUE(buffer.reserve(0));
    EXPECT_EQ(buffer.capacity(), page);
    ASSERT_TRUE(buffer.reserve(page + 1));
    EXPECT_EQ(buffer.capacity(), 2 * page);
    for (size_t i = 0; i < buffer.capacity(); ++i) buffer.data()[i] = 'a';
    ASSERT_TRUE(buffer.reserve(8 * page));
    EXPECT_EQ(buffer.data()[2 * page - 1], 'a');

    PageBuffer owner = std::move(buffer);
    EXPECT_EQ(buffer.data(), nullptr);
    owner.releaseBefore(page - 1);  // less than a page: nothing
    EXPECT_EQ(owner.released(), 0u);
    // The bound is rounded down to a page, so one and a half pages release one. Offsets do not
    // shift: the released page reads as zeros and the next still starts at data()[page].
    owner.releaseBefore(page + page / 2);
    EXPECT_EQ(owner.released(), page);
    EXPECT_EQ(owner.data()[0], '\0');
    EXPECT_EQ(owner.data()[page], 'a');
    owner.releaseBefore(100 * page);  // as far as the memory goes
    EXPECT_EQ(owner.released(), owner.capacity());
}

}  // namespace
}  // namespace velmora::platform
