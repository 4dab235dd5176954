// The per-user lock and hand-over socket of the window mode, in one process:
// a second open of the lock file conflicts exactly as a second process would.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/single_instance.hpp"
#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using velmora::testing::TempDir;

// Folds two outcomes into nullptr: an error, which is also recorded as a test failure with its
// message, and a successful claim that carries no lock because somebody else holds it. Callers
// check for null before they use the result.
std::unique_ptr<InstanceLock> claimOrFail(const std::filesystem::path& folder) {
    auto claimed = claimInstance(folder);
    EXPECT_TRUE(claimed) << claimed.error().message();
    return claimed ? std::move(*claimed) : nullptr;
}

TEST(SingleInstance, ASecondStartFindsTheFirstAndIsShownItsWindow) {
    TempDir dir;
    const auto folder = dir.path() / "run" / "velmora";
    auto first = claimOrFail(folder);
    ASSERT_NE(first, nullptr);
    // The mask drops the set-id and sticky bits, so only the nine access bits are compared: the
    // folder must be 0700.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    std::atomic<int> shown = 0;
    first->onSecondStart([&] { ++shown; });
    auto second = claimInstance(folder);
    // Success with a null pointer means that another holder has the lock; an error is kept for a
    // folder that cannot be used.
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(*second, nullptr) << "the lock is held";
    // The count is read right after the call returns, without waiting, so the callback must have
    // run before success is reported. The second pass shows that the holder goes on answering
    // after the first hand-over.
    for (int i = 1; i <= 2; ++i) {
        auto handed = showRunningInstance(folder);
        ASSERT_TRUE(handed) << handed.error().message();
        EXPECT_EQ(shown.load(), i);
    }
}

TEST(SingleInstance, AStartDuringTheFirstOnesStartUpWaitsForIt) {
    TempDir dir;
    auto first = claimOrFail(dir.path());
    ASSERT_NE(first, nullptr);
    std::atomic<int> shown = 0;
    // Runs on its own thread because the call blocks until the callback below is registered. The
    // 10 s limit leaves ample room for the 300 ms pause.
    auto handed = std::async(std::launch::async, [&] { return showRunningInstance(dir.path(), 10s); });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(shown.load(), 0);
    first->onSecondStart([&] { ++shown; });
    auto answer = handed.get();
    EXPECT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(shown.load(), 1);
}

TEST(SingleInstance, ACopyThatDoesNotAnswerIsReportedNotWaitedForever) {
    TempDir dir;
    auto first = claimOrFail(dir.path());
    ASSERT_NE(first, nullptr);
    first->onSecondStart([] {});
    // The lock is still held here, but nobody answers any more, so the hand-over must give up at
    // its 500 ms limit.
    first->stopListening();
    auto handed = showRunningInstance(dir.path(), 500ms);
    ASSERT_FALSE(handed);
    EXPECT_THAT(handed.error().message(), HasSubstr("did not answer"));
}

TEST(SingleInstance, TheLockIsFreeOnceTheHolderGoesEvenWithAStaleSocket) {
    TempDir dir;
    claimOrFail(dir.path()).reset();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "instance.sock"));

    // What a crashed copy leaves: a socket file nobody listens on.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (dir.path() / "instance.sock").string();
    std::strcpy(address.sun_path, path.c_str());
    // Binding creates the socket file and closing the descriptor does not remove it, so the file
    // stays behind.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);

    auto next = claimOrFail(dir.path());
    ASSERT_NE(next, nullptr);
    std::atomic<int> shown = 0;
    next->onSecondStart([&] { ++shown; });
    EXPECT_TRUE(showRunningInstance(dir.path()));
    EXPECT_EQ(shown.load(), 1);
}

TEST(SingleInstance, FoldersItCannotUseGiveClearErrors) {
    TempDir dir;
    dir.write("taken", "a file where the folder should be");
    auto claimed = claimInstance(dir.path() / "taken" / "velmora");
    ASSERT_FALSE(claimed);
    EXPECT_THAT(claimed.error().message(), HasSubstr("cannot create"));

    EXPECT_FALSE(claimInstance({}));

    // Too long a path for a socket: the lock still works, the hand-over says why not.
    const auto deep = dir.path() / std::string(120, 'x');
    // A 120-character name is valid for a folder, but it alone exceeds the 108 bytes Linux allows
    // for a socket path.
    auto holder = claimOrFail(deep);
    ASSERT_NE(holder, nullptr);
    auto handed = showRunningInstance(deep, 200ms);
    ASSERT_FALSE(handed);
    EXPECT_THAT(handed.error().message(), HasSubstr("too long"));
}

}  // namespace
}  // namespace velmora::platform
