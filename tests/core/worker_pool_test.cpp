#include "core/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPoolTest, NeverRunsMoreJobsAtOnceThanItsBound) {
    WorkerPool pool(3);
    std::mutex mutex;
    std::condition_variable cv;
    int running = 0;
    int most = 0;
    bool release = false;
    std::atomic<int> done{0};
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(pool.submit([&] {
            std::unique_lock lock(mutex);
            most = std::max(most, ++running);
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            --running;
            ++done;
        }));
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return running == 3; }));
        release = true;
    }
    cv.notify_all();
    pool.finish();
    EXPECT_EQ(most, 3);
    EXPECT_EQ(done.load(), 10) << "finish runs the queued jobs to their end";
}

TEST(WorkerPoolTest, RefusesJobsOnceFinishing) {
    WorkerPool pool(2);
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.submit([&] { ++ran; }));
    pool.finish();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(pool.submit([&] { ++ran; }));
    pool.finish();
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace velmora
