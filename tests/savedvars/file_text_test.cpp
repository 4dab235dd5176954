// Reading a file into memory of its own, and giving that memory back.

#include <csignal>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>

#include "savedvars/file_text.hpp"
#include "support/temp_dir.hpp"

namespace velmora::savedvars {
namespace {

// Byte i depends on i and on the number of its 4096-byte block, so neighbouring blocks differ:
// byte 0 is 'a', byte 4096 is 'a' + 28673 % 26 = 'v'. A block that is dropped, doubled or swapped
// with its neighbour therefore shows in a comparison.
std::string pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return text;
}

TEST(FileText, ReadsEveryByteWhateverTheSize) {
    velmora::testing::TempDir dir;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Zero covers the empty file, the sizes around one page catch rounding that is off by one, and
    // 3 MiB spans many pages.
    for (size_t size : {size_t{0}, size_t{1}, page - 1, page, page + 1, size_t{3} << 20}) {
        const std::string content = pattern(size);
        auto text = readFileText(dir.write("f.lua", content), uint64_t{1} << 30);
        ASSERT_TRUE(text.has_value()) << size;
        EXPECT_TRUE(text->view() == content) << size;
    }
}

TEST(FileText, FailsWithTheCause) {
    velmora::testing::TempDir dir;
    const auto file = dir.write("f.lua", "VelmoraDB = {}");
    const auto missing = dir.path() / "missing.lua";
    EXPECT_EQ(readFileText(missing, 100).error().message(), "open " + missing.string() + ": No such file or directory");
    // Opening a directory for reading succeeds and only reading it fails, so the message begins
    // with "read", not "open".
    EXPECT_EQ(readFileText(dir.path(), 100).error().message(), "read " + dir.path().string() + ": Is a directory");
    EXPECT_EQ(readFileText(file, 5).error().message(), "read " + file.string() + ": file is larger than 5 bytes");
    // The text is exactly 14 bytes long, so the limit is inclusive.
    EXPECT_TRUE(readFileText(file, 14).has_value());
}

// A pipe has no size up front, like a file that grows while it is read.
TEST(FileText, ReadsTextThatArrivesBeyondTheSizeSeenAtOpening) {
    velmora::testing::TempDir dir;
    const auto fifo = dir.path() / "growing.lua";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string content = pattern(300000);
    // The writer learns that the reader gave up from a failing write.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    for (uint64_t maxBytes : {uint64_t{1} << 20, uint64_t{100000}}) {
        // Opening a FIFO blocks until its other end is opened too, so the writer needs a thread of
        // its own.
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            for (size_t at = 0; at < content.size();) {
                const ssize_t n = write(fd, content.data() + at, std::min<size_t>(7000, content.size() - at));
                if (n <= 0) break;  // the reader refused the rest
                at += static_cast<size_t>(n);
            }
            close(fd);
        });
        auto text = readFileText(fifo, maxBytes);
        // Join before any ASSERT can return from the test: destroying a thread that is still
        // joinable ends the process.
        writer.join();
        if (maxBytes > content.size()) {
            ASSERT_TRUE(text.has_value()) << text.error().message();
            EXPECT_TRUE(text->view() == content);
        } else {
            ASSERT_FALSE(text.has_value());
            EXPECT_EQ(text.error().message(), "read " + fifo.string() + ": file is larger than 100000 bytes");
        }
    }
    std::signal(SIGPIPE, previous);
}

TEST(FileText, ReleaseGivesWholePagesBackAndKeepsTheRest) {
    velmora::testing::TempDir dir;
    const std::string content = pattern(size_t{4} << 20);
    auto text = readFileText(dir.write("f.lua", content), uint64_t{1} << 30);
    ASSERT_TRUE(text.has_value());
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto resident = [&](size_t offset) {
        unsigned char state = 0;
        // mincore takes only page-aligned addresses, so the offset is rounded down to its page.
        // This also relies on the text starting on a page boundary.
        auto* at = const_cast<char*>(text->view().data()) + offset / page * page;
        EXPECT_EQ(mincore(at, page, &state), 0);
        return (state & 1) != 0;
    };

    text->release(1000);  // too little to be worth a system call
    EXPECT_FALSE(text->released());
    EXPECT_TRUE(resident(0));

    const size_t offset = (size_t{5} << 19) + 123;  // 2.5 MiB and a bit
    text->release(offset);
    EXPECT_TRUE(text->released());
    EXPECT_FALSE(resident(0));
    // With 4096-byte pages this lies in page 639, the last one wholly below the offset.
    EXPECT_FALSE(resident(offset - page - 1));
    // The offset falls inside page 640, so that page must survive from its first byte. Offsets
    // into the view still count from the start of the text after a release.
    EXPECT_TRUE(text->view().substr(offset / page * page) == std::string_view(content).substr(offset / page * page));

    text->release(content.size() + 100);  // the end of the text, as far as it goes
    EXPECT_FALSE(resident(content.size() - 1 - page));
}

}  // namespace
}  // namespace velmora::savedvars
