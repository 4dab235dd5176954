/*
 * Twelve threads write to one SQLite file through two Database objects, six threads on each, so
 * both sharing one object and competing between connections are exercised. Each thread repeats a
 * round of writes and reads, notes failures in its own slot, and after the join the row counts are
 * checked through raw SQL. The counts show that no write was lost or doubled, and the chat
 * messages show that each thread's order was kept.
 */
#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "store_fixture.hpp"

namespace velmora::store::testing {
namespace {

// Page calls, watcher reloads, the sync and the sign-in callback all share one
// Database; a second program on the same file has a connection of its own.
TEST_F(StoreTest, ConcurrentWritersNeverSeeLocksOrInterleave) {
    open();
    auto second = Database::New(options());
    ASSERT_TRUE(second) << second.error().message();
    ASSERT_TRUE(db->CreateChatSession("chat", "t"));

    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    std::atomic<int> failures{0};
    // One slot per thread, so the threads can write their messages without a lock. A later failure
    // replaces an earlier one in the slot, while the atomic counter keeps the full number.
    std::vector<std::string> errors(kThreads * 2);
    std::vector<std::thread> threads;
    const std::vector<CharacterGold> characters = {{"A-Realm", 1}, {"B-Realm", 2}};
    for (int t = 0; t < kThreads * 2; ++t) {
        // Threads 0 to 5 use the fixture's object and threads 6 to 11 the second one.
        Database& target = t < kThreads ? *db : **second;
        threads.emplace_back([&, t] {
            auto note = [&](const Status& status) {
                if (status) return;
                ++failures;
                errors[t] = status.error().message();
            };
            for (int i = 0; i < kRounds; ++i) {
                note(target.SetSetting(fmt::format("key_{}_{}", t, i), "v"));
                note(target.SetSetting("api_key_shared", fmt::format("secret-{}-{}", t, i)));
                note(target.RecordGoldSnapshot(characters, t * 1000 + i));
                note(target.AddChatMessage("chat", "user", fmt::format("{}:{}", t, i), ""));
                note(target.CacheAccountData({i + 1, 2, 0}, fmt::format("{{\"t\":{},\"i\":{}}}", t, i)));
                auto history = target.GetGoldHistory(1);
                if (!history) note(fail(history.error()));
                // This thread has already written the key, so a value must exist, but it may be
                // any thread's latest one. Only the prefix can be checked.
                auto secret = target.GetSetting("api_key_shared");
                if (!secret) {
                    note(fail(secret.error()));
                } else if (!secret->starts_with("secret-")) {
                    note(fail("secret read back as " + *secret));
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& e : errors) EXPECT_EQ(e, "");
    ASSERT_EQ(failures.load(), 0);

    RawFile raw(dbFile());
    // 12 threads times 20 rounds gives 240 calls.
    const int calls = kThreads * 2 * kRounds;
    EXPECT_EQ(raw.integer("SELECT count(*) FROM gold_snapshots WHERE character = '_total_'"), calls);
    // The clock stands still: each character is recorded once, whichever call came first.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM gold_snapshots WHERE character != '_total_'"), 2);
    EXPECT_EQ(raw.integer("SELECT count(*) FROM chat_messages"), calls);
    // 240 distinct key_t_i settings plus the one shared key.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM settings"), calls + 1);
    // Each thread's messages come in the order it added them.
    auto messages = db->GetChatMessages("chat").value();
    // next[t] is the round expected next from thread t. Messages of different threads may mix
    // freely, but within one thread they must run 0, 1, 2 and so on.
    std::vector<int> next(kThreads * 2, 0);
    for (const auto& m : messages) {
        int t = std::stoi(m.Content.substr(0, m.Content.find(':')));
        int i = std::stoi(m.Content.substr(m.Content.find(':') + 1));
        EXPECT_EQ(i, next[t]++);
    }
}

}  // namespace
}  // namespace velmora::store::testing
