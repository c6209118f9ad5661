/*
 * Resumes and destroys the frames of owned coroutines. A wait holds a frame's handle with its
 * shared alive flag, and resume_task checks that flag before it touches the frame. Tasks that
 * await one another share one chain, whose running and orphaned marks put off destroying a frame
 * that is still executing until it suspends.
 */
#include "engine/scene/task.h"

#include <exception>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace kv {

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log_error(str_format("Task: a coroutine stopped on an exception: %s", e.what()));
    } catch (...) {
        log_error("Task: a coroutine stopped on an unknown exception");
    }
}

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (handle_) detail::destroy_frame(handle_, handle_.promise().alive);
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Task::~Task() {
    if (handle_) detail::destroy_frame(handle_, handle_.promise().alive);
}

std::coroutine_handle<> Task::await_suspend(Handle outer) noexcept {
    // The inner task joins the outer's chain before it starts, so its own waits resume under the
    // same owner and orphaned mark.
    promise_type& p = handle_.promise();
    p.chain = outer.promise().chain;
    p.continuation = outer;
    return handle_;
}

TaskHandle::~TaskHandle() {
    if (!handle_) return;
    if (chain_->running) {
        // Destroyed from inside its own coroutine: the frame goes at its next suspension.
        chain_->orphaned = true;
        chain_->root = handle_;
        chain_->root_alive = alive_;
        return;
    }
    detail::destroy_frame(handle_, alive_);
}

namespace detail {

void destroy_frame(std::coroutine_handle<> h, std::shared_ptr<bool> alive) {
    if (!h || !alive || !*alive) return;
    *alive = false;
    h.destroy();
}

void resume_task(Task::Handle h, std::shared_ptr<bool> alive) {
    if (!alive || !*alive || h.done()) return;
    // An inner frame can be gone when resume() returns, because the outer task goes on and drops
    // it, so the chain is held here.
    std::shared_ptr<TaskChain> chain = h.promise().chain;
    if (chain->orphaned) return;
    bool was_running = chain->running;
    chain->running = true;
    h.resume();
    chain->running = was_running;
    // A nested resume leaves the cleanup to the outermost one, as the chain still has a frame
    // executing below it.
    if (was_running) return;
    if (chain->orphaned) {
        std::coroutine_handle<> root = chain->root;
        std::shared_ptr<bool> root_alive = std::move(chain->root_alive);
        chain->root = nullptr;
        destroy_frame(root, std::move(root_alive));
        return;
    }
    if (chain->owner && !chain->owner_token.expired()) chain->owner->reap_tasks();
}

} // namespace detail

} // namespace kv
