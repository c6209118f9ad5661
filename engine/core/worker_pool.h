#pragma once
// Runs callables off the calling thread and lets that thread ask whether each one has
// completed and wait for it. Every task gets a worker thread of its own, started when the
// task is added and joined when it is waited for; a finished task keeps its slot until
// then. No locks: one atomic flag per task publishes its completion.
//
// Owner-thread only: add, poll and wait from the thread that owns the pool. The pool's
// destructor waits for every task still held.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace kv {

class WorkerPool {
public:
    using TaskId = int64_t;

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts fn on a new worker thread named after the description (first 15 bytes).
    // Returns the task's handle (1, 2, ...), or -1 for an empty callable or when no
    // thread could be started (fn does not run then).
    TaskId add_task(std::function<void()> fn, const std::string& description);
    // True once the task's callable has returned (or thrown); false for an unknown handle.
    bool is_task_completed(TaskId id) const;
    // Blocks until the task has completed and releases it. True when its callable
    // returned normally; false when it threw or the handle is unknown (already waited for).
    bool wait_for_task_completion(TaskId id);
    // Tasks added and not yet waited for.
    size_t task_count() const { return tasks_.size(); }

private:
    struct Task {
        std::thread thread;
        std::atomic<bool> done{false};
        bool failed = false; // written by the worker before `done`, read after the join
    };

    std::unordered_map<TaskId, std::unique_ptr<Task>> tasks_;
    TaskId next_id_ = 1;
};

} // namespace kv
