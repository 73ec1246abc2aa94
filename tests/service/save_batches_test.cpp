/*
 * Checks that saves made by several threads at once share batches without any being lost,
 * reordered or mixed up. A test arms a gate and starts as many threads as the gate expects saves;
 * the gate holds the storage's next batch until those saves are queued. After the joins the test
 * compares the number of batches and each account's saves, oldest first. The gate must be armed
 * before the threads start, and it may not expect more saves than there are threads, because a
 * thread waits for its save's outcome before it makes another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "service_process.h"
#include "storage/sqlite/sqlite_connection.h"
#include "storage/sqlite/sqlite_storage.h"

namespace glimmerfen::testing {
namespace {

using service::sqlite_storage;
using json = nlohmann::ordered_json;

constexpr std::int64_t NOW = 1'767'225'600;

// Once armed, holds the next batch until `expected` saves are queued, so that they are written
// together however the threads happen to be scheduled.
class batch_gate {
  public:
    // The first hook counts a queued save, the second runs before a batch is written. Both keep a
    // pointer to this gate, so it has to outlive the storage they are given to.
    service::save_queue_hooks hooks() {
        return {[this](std::size_t) { count_arrival(); }, [this] { hold_batch(); }};
    }
    // Counting starts again from zero here, so saves made earlier in a test do not open the gate
    // too soon.
    void hold_next_batch_until(std::size_t expected) {
        std::lock_guard lock(mutex_);
        expected_ = expected;
        arrived_ = 0;
        armed_ = true;
    }

  private:
    void count_arrival() {
        std::lock_guard lock(mutex_);
        ++arrived_;
        all_arrived_.notify_all();
    }
    // Batches pass straight through while the gate is not armed, and one batch is held for each
    // arming.
    void hold_batch() {
        std::unique_lock lock(mutex_);
        if (armed_) {
            // The wait gives up the mutex, without which count_arrival could never get in to raise
            // the count. Saves that arrived before the wait began count too, as the condition is
            // tested first.
            all_arrived_.wait(lock, [this] { return arrived_ >= expected_; });
            armed_ = false;
        }
    }

    std::mutex mutex_;
    std::condition_variable all_arrived_;
    std::size_t expected_ = 0;
    std::size_t arrived_ = 0;
    bool armed_ = false;
};

class SaveBatchesTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order: the storage goes first, while the gate its hooks
    // point to and the directory with its database still exist.
    batch_gate gate;
    temp_dir dir;
    std::unique_ptr<sqlite_storage> store =
        std::make_unique<sqlite_storage>((dir.path() / "glimmerfen.db").string(), gate.hooks());

    std::int64_t add_player(int number) {
        auto email = "player" + std::to_string(number) + "@example.com";
        store->seed_players({{email, email, 0}}, NOW);
        return store->find_account(email)->id;
    }
    static std::string record(std::int64_t bubbles) {
        return json{{"bubbleCount", std::to_string(bubbles)}, {"padding", std::string(3000, 'x')}}
            .dump();
    }
    // The account's saves oldest first, as bubble counts: its versions, then its save.
    std::vector<std::int64_t> history(std::int64_t account_id) {
        // Versions come newest first, so each goes in at the front: versions 2 and 1 with a
        // current save of 3 give 1, 2, 3.
        std::vector<std::int64_t> bubbles;
        for (const auto& version : store->save_versions(account_id)) {
            bubbles.insert(bubbles.begin(), version.bubbles);
        }
        // value() throws for an account without a save, so this is for accounts that have saved at
        // least once.
        auto current = json::parse(store->get_save(account_id).value());
        bubbles.push_back(std::stoll(current["bubbleCount"].get<std::string>()));
        return bubbles;
    }
};

TEST_F(SaveBatchesTest, SavesArrivingTogetherLandWithEveryVersionInArrivalOrder) {
    constexpr int THREADS = 8;
    constexpr int SAVES_EACH = 5;  // two threads an account: 10 saves, within the kept versions
    std::vector<std::int64_t> accounts;
    for (int account = 0; account < THREADS / 2; ++account) {
        accounts.push_back(add_player(account));
    }
    // Each of the eight threads can have one save waiting at a time, so eight is the most that can
    // be queued together; a larger number would hang the test.
    gate.hold_next_batch_until(THREADS);

    std::vector<std::thread> threads;
    for (int thread = 0; thread < THREADS; ++thread) {
        // The thread number is copied because the loop changes it while the threads run; the rest
        // can be shared by reference, as all threads are joined before it goes out of scope.
        threads.emplace_back([&, thread] {
            for (int save = 0; save < SAVES_EACH; ++save) {
                // Threads 0 and 1 save to account 0, threads 6 and 7 to account 3. The value names
                // its writer: thread 3 saves 300 to 304.
                store->put_save(accounts[thread / 2], record(100 * thread + save), NOW + save);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    // At worst the first eight saves take one batch and the other 32 one each: 40 - 8 + 1 = 33.
    EXPECT_LE(store->save_batches(), static_cast<std::uint64_t>(THREADS * SAVES_EACH - THREADS + 1))
        << "the first eight saves were queued together and should share a batch";
    for (int account = 0; account < THREADS / 2; ++account) {
        auto saved = history(accounts[account]);
        // Ten saves leave nine versions and the current save.
        ASSERT_EQ(saved.size(), 2u * SAVES_EACH)
            << "every save lands and every replaced one is kept";
        // Each thread's saves appear in the order it made them, between the other thread's.
        for (int thread : {2 * account, 2 * account + 1}) {
            // Two threads may interleave in many ways, so each one's saves are picked out by
            // value, 304 / 100 being 3, and their order is checked alone.
            std::vector<std::int64_t> own;
            std::copy_if(saved.begin(), saved.end(), std::back_inserter(own),
                         [&](std::int64_t bubbles) { return bubbles / 100 == thread; });
            std::vector<std::int64_t> expected;
            for (int save = 0; save < SAVES_EACH; ++save) {
                expected.push_back(100 * thread + save);
            }
            EXPECT_EQ(own, expected) << "account " << account << ", thread " << thread;
        }
    }
}

TEST_F(SaveBatchesTest, SavesQueuedWhileTheStorageIsBusyShareOneCommit) {
    constexpr int THREADS = 6;
    std::vector<std::int64_t> accounts;
    for (int account = 0; account < THREADS; ++account) {
        accounts.push_back(add_player(account));
    }
    gate.hold_next_batch_until(THREADS);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < THREADS; ++thread) {
        threads.emplace_back(
            [&, thread] { store->put_save(accounts[thread], record(thread), NOW); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Six saves held until all were queued, so exactly one batch is expected; a second would mean
    // one of them was left out.
    EXPECT_EQ(store->save_batches(), 1u);
    for (int account = 0; account < THREADS; ++account) {
        EXPECT_EQ(history(accounts[account]), std::vector<std::int64_t>{account});
    }
}

// The failing save gets as far as keeping the save it replaces as a version before the database
// refuses it; nothing of it may stay, and nothing of the others may go.
TEST_F(SaveBatchesTest, ASaveThatFailsInABatchFailsAloneAndItsCallerIsTold) {
    constexpr int THREADS = 5;
    constexpr int FAILING = 2;
    std::vector<std::int64_t> accounts;
    for (int account = 0; account < THREADS; ++account) {
        accounts.push_back(add_player(account));
        // These first saves run before the gate is armed. The trigger below fires on an update, so
        // each account needs a row to replace.
        store->put_save(accounts[account], record(1000 + account), NOW);
    }
    // The trigger belongs to the database's schema, so it also applies to the connection the
    // storage already has open. ABORT undoes just the refused statement and leaves the transaction
    // open, so the version written before it does not vanish by itself.
    service::sqlite_connection((dir.path() / "glimmerfen.db").string())
        .execute_script(
            "CREATE TRIGGER refuse_marked BEFORE UPDATE ON saves "
            "WHEN NEW.game_state LIKE '%refuse me%' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto batches_before = store->save_batches();
    gate.hold_next_batch_until(THREADS);

    // Each thread writes its own element, so no lock is needed.
    std::vector<std::string> errors(THREADS);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < THREADS; ++thread) {
        threads.emplace_back([&, thread] {
            auto text = record(thread);
            if (thread == FAILING) {
                text = json{{"bubbleCount", "7"}, {"note", "refuse me"}}.dump();
            }
            // An exception that left the thread's function would end the whole test program, so
            // the error is carried out as text.
            try {
                store->put_save(accounts[thread], text, NOW + 1);
            } catch (const service::sqlite_error& error) {
                errors[thread] = error.what();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(store->save_batches(), batches_before + 1) << "all five were one batch";
    for (int account = 0; account < THREADS; ++account) {
        if (account == FAILING) {
            EXPECT_NE(errors[account].find("refused"), std::string::npos)
                << "its caller gets the database's error: " << errors[account];
            // For account 2 that is 1002 alone: no version, and the old save still current.
            EXPECT_EQ(history(accounts[account]), std::vector<std::int64_t>{1000 + account})
                << "neither the save nor a version of the one it would have replaced stays";
        } else {
            EXPECT_EQ(errors[account], "") << "account " << account;
            // Account 3, for example, has 1003 as its version and 3 as its save.
            EXPECT_EQ(history(accounts[account]),
                      (std::vector<std::int64_t>{1000 + account, account}))
                << "the save and the version it replaced both stay";
        }
    }
}

}  // namespace
}  // namespace glimmerfen::testing
