/*
 * Gives each callable a thread and a heap-allocated task record, held in a map from handle to
 * record until the owner waits for it. The worker lambda writes to its own record and leaves the
 * map alone, so the map needs no lock.
 */
#include "engine/core/worker_pool.h"

#include <pthread.h>

#include <system_error>
#include <utility>

namespace kv {

WorkerPool::~WorkerPool() {
    for (auto& [id, task] : tasks_)
        if (task->thread.joinable()) task->thread.join();
}

WorkerPool::TaskId WorkerPool::add_task(std::function<void()> fn, const std::string& description) {
    if (!fn) return -1;
    auto task = std::make_unique<Task>();
    // The worker keeps this raw pointer: moving the unique_ptr into the map, or a later rehash,
    // leaves the Task where it is.
    Task* t = task.get();
    try {
        t->thread = std::thread([t, fn = std::move(fn)] {
            try {
                fn();
            } catch (...) {
                t->failed = true;
            }
            // Stored after failed is settled; pairs with the acquire load in is_task_completed.
            t->done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return -1;
    }
    // Linux limits thread names to 15 bytes plus the terminator.
    pthread_setname_np(t->thread.native_handle(), description.substr(0, 15).c_str());
    const TaskId id = next_id_++;
    tasks_.emplace(id, std::move(task));
    return id;
}

bool WorkerPool::is_task_completed(TaskId id) const {
    const auto it = tasks_.find(id);
    return it != tasks_.end() && it->second->done.load(std::memory_order_acquire);
}

bool WorkerPool::wait_for_task_completion(TaskId id) {
    const auto it = tasks_.find(id);
    if (it == tasks_.end()) return false;
    std::unique_ptr<Task> task = std::move(it->second);
    tasks_.erase(it);
    if (task->thread.joinable()) task->thread.join();
    return !task->failed;
}

} // namespace kv
