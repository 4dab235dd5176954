/*
 * Tests the two halves of progress reporting: turning byte counts into occasional percentages, and
 * passing records from a writer thread to a reader through a bounded queue. Closing the queue ends
 * the reader, while a stop request or abandoning it frees a blocked writer.
 */
#include <thread>

#include <gtest/gtest.h>

#include "updater/progress.hpp"

namespace velmora::updater {
namespace {

TEST(DownloadProgress, ReportsEveryTenPointsOfTheDownloadShare) {
    DownloadProgress progress(1'000'000);
    std::vector<std::pair<int, double>> reports;  // (piece, percent)
    for (int piece = 1; piece <= 10; ++piece) {
        if (auto percent = progress.add(100'000)) reports.emplace_back(piece, *percent);
    }
    ASSERT_EQ(reports.size(), 5u);
    // The figures follow 30 + 70 × share: piece 1 gives 37, too little to report, and piece 2
    // gives 44. Piece 3 gives 51, just 7 points on, so the next report is 58.
    const std::pair<int, double> expected[] = {{2, 44}, {4, 58}, {6, 72}, {8, 86}, {10, 100}};
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].first, expected[i].first);
        EXPECT_NEAR(reports[i].second, expected[i].second, 1e-9);
    }
}

TEST(DownloadProgress, ReportsAtMostSevenTimesAndNeverBeyondOneHundred) {
    DownloadProgress oneByte(1);
    // A single step may jump straight to 100, after which further bytes report nothing.
    EXPECT_EQ(oneByte.add(1), 100.0);
    EXPECT_EQ(oneByte.add(1000), std::nullopt);

    DownloadProgress small(7000);
    int reports = 0;
    for (int i = 0; i < 7000; ++i) {
        if (auto percent = small.add(1)) {
            ++reports;
            EXPECT_GE(*percent, 40.0);
            EXPECT_LE(*percent, 100.0);
        }
    }
    // One byte is worth 0.01 points, so the reports fall at 40, 50 and so on up to 100.
    EXPECT_EQ(reports, 7);

    // A total of 0 stands for an unknown size, from which no percentage can be formed.
    DownloadProgress unknown(0);
    EXPECT_EQ(unknown.add(100), std::nullopt);
}

TEST(ProgressQueue, DeliversInOrderAndEndsWhenClosed) {
    // Fifty records through ten places make the writer depend on the reader, and those still
    // queued at close() must be delivered too.
    ProgressQueue queue(10);
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) queue.push(UpdateProgress{"downloading", double(i), "", ""});
        queue.close();
    });
    int expected = 0;
    while (auto record = queue.pop()) EXPECT_EQ(record->Percent, expected++);
    writer.join();
    EXPECT_EQ(expected, 50);
}

TEST(ProgressQueue, AFullQueueReleasesTheWriterOnStopOrAbandon) {
    for (bool abandon : {false, true}) {
        ProgressQueue queue(1);
        std::stop_source stop;
        ASSERT_TRUE(queue.push(UpdateProgress{"downloading", 0, "", ""}, stop.get_token()));
        // The single place is taken, so this push cannot succeed. It returns false whether the
        // stop or abandon comes before it or while it waits.
        std::thread writer([&] { EXPECT_FALSE(queue.push(UpdateProgress{"downloading", 1, "", ""}, stop.get_token())); });
        if (abandon) {
            queue.abandon();
        } else {
            stop.request_stop();
        }
        writer.join();
    }
}

}  // namespace
}  // namespace velmora::updater
