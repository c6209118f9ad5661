/*
 * Exercises WorkerPool through its task handles: add a task, poll or wait for it, and let the wait
 * release the handle. Atomics hold tasks back or record their progress, so the checks do not
 * depend on how threads are scheduled.
 */
#include "engine/core/worker_pool.h"

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(WorkerPool, RunsATaskOffThreadAndReportsItsCompletion) {
    WorkerPool pool;
    std::atomic<bool> release{false};
    int value = 0; // written by the worker, read after the wait
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    const auto id = pool.add_task(
        [&] {
            // Holds the task open so that the caller can observe it as unfinished without relying
            // on timing.
            while (!release.load())
                std::this_thread::yield();
            worker = std::this_thread::get_id();
            value = 42;
        },
        "test task");
    ASSERT_GT(id, 0);
    EXPECT_FALSE(pool.is_task_completed(id)); // held until released
    release.store(true);
    while (!pool.is_task_completed(id))
        std::this_thread::yield();
    // Polling leaves the handle valid; the successful wait releases it, which is why the count
    // then drops to zero and a second wait fails.
    EXPECT_TRUE(pool.wait_for_task_completion(id));
    EXPECT_EQ(value, 42);
    EXPECT_NE(worker, caller);
    EXPECT_EQ(pool.task_count(), 0u);
    // A released handle is unknown.
    EXPECT_FALSE(pool.is_task_completed(id));
    EXPECT_FALSE(pool.wait_for_task_completion(id));
}

TEST(WorkerPool, WaitBlocksUntilTheTaskEndsAndReportsAThrowingTask) {
    WorkerPool pool;
    std::atomic<int> steps{0};
    const auto slow = pool.add_task(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            steps = 1;
        },
        "slow");
    // The exception must be caught on the worker, since one escaping a thread would end the
    // program. It shows up only as a false result from the wait.
    const auto bad = pool.add_task([] { throw std::runtime_error("boom"); }, "bad");
    EXPECT_NE(slow, bad);
    EXPECT_TRUE(pool.wait_for_task_completion(slow));
    EXPECT_EQ(steps.load(), 1);
    EXPECT_FALSE(pool.wait_for_task_completion(bad));
    // An empty callable is refused with -1, which cannot be mistaken for a handle, as those are
    // positive.
    EXPECT_EQ(pool.add_task(nullptr, "empty"), -1);
}

TEST(WorkerPool, DestructionWaitsForTasksStillHeld) {
    // Declared outside the block because the task writes to it while the pool is being destroyed.
    std::atomic<bool> ran{false};
    {
        WorkerPool pool;
        pool.add_task(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ran = true;
            },
            "left");
    }
    EXPECT_TRUE(ran.load());
}

} // namespace
} // namespace kv
