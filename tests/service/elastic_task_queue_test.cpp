/*
 * Checks how the queue adds workers under load and retires them when idle. The jobs block until a
 * flag is set, so a test decides how many workers are busy and when they become free.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "http/elastic_task_queue.h"

namespace glimmerfen::service {
namespace {

using namespace std::chrono_literals;

// Jobs that each hold their worker until released, as slow connections do.
struct held_jobs {
    // Counts jobs started and never goes down, so later batches add to earlier ones.
    std::atomic<int> running{0};
    std::atomic<int> done{0};
    std::atomic<bool> release{false};

    // The job captures this, so the object must outlive the queue's use of it; the tests declare
    // it before the queue.
    std::function<void()> job() {
        return [this] {
            ++running;
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
            ++done;
        };
    }

    bool wait_for_running(int count) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (running < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        // Equality also fails the wait when more jobs than expected have started.
        return running == count;
    }
};

TEST(ElasticTaskQueueTest, StartsWorkersWhileAllAreBusyUpToTheMost) {
    held_jobs jobs;
    elastic_task_queue queue(2, 30, 60s);
    for (int i = 0; i < 40; ++i) {
        queue.enqueue(jobs.job());
    }
    EXPECT_TRUE(jobs.wait_for_running(30)) << "every job gets a worker until the most";
    // Gives a 31st job time to start wrongly before the count is checked again.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(jobs.running, 30) << "the rest wait";
    jobs.release = true;
    queue.shutdown();
    EXPECT_EQ(jobs.done, 40) << "waiting jobs still run before shutdown ends";
}

TEST(ElasticTaskQueueTest, ExtraWorkersLeaveAfterIdling) {
    held_jobs jobs;
    elastic_task_queue queue(2, 30, 50ms);
    for (int i = 0; i < 10; ++i) {
        queue.enqueue(jobs.job());
    }
    ASSERT_TRUE(jobs.wait_for_running(10));
    jobs.release = true;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (queue.workers() > 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(queue.workers(), 2u);

    // Must be reset before the new jobs are queued, or they would finish at once and need no extra
    // workers.
    jobs.release = false;
    for (int i = 0; i < 5; ++i) {
        queue.enqueue(jobs.job());
    }
    // 10 earlier starts plus 5 new ones make 15; with just the two remaining workers the count
    // would stop at 12.
    EXPECT_TRUE(jobs.wait_for_running(15)) << "and come back when needed";
    jobs.release = true;
}

}  // namespace
}  // namespace glimmerfen::service
