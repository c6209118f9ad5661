#pragma once
// Coroutine waits owned by a node. A function returning Task is a coroutine that
// starts when handed to Node::start and runs until its first co_await; awaiting
// parks it until the tree resumes it (frames, physics frames, game or real seconds,
// a signal). Destroying the owner destroys the coroutine without resuming it; a
// finished coroutine is dropped by its owner.
//
//   kv::Task EntryScript::hold() {
//       co_await tree()->real_seconds(2.0);
//       co_await kv::until(some_signal);   // resumes on the next emission
//       co_await settle();                 // another Task: runs to its end, then we go on
//       tree()->quit(0);
//   }
//   ... start(hold());
//
// Resuming rules (see SceneTree for the waits themselves):
// - until(signal) resumes inside the signal's next emission. If the coroutine dies
//   first, the connection dies with it; if the signal dies first, the coroutine simply
//   stays parked until its owner goes.
// - co_await on a Task runs the inner task at once, with the same owner, and goes on
//   when it finishes.
// - A node destroyed by its own running coroutine is not torn down under the
//   coroutine's feet: the coroutine frame is destroyed at its next suspension.

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/lifetime.h"
#include "engine/core/signal.h"

namespace kv {

class Node;

namespace detail {
// Shared by every frame of one started task (the outer coroutine and the tasks it awaits).
struct TaskChain {
    Node* owner = nullptr;
    std::weak_ptr<void> owner_token; // expires with the owner
    bool running = false;
    bool orphaned = false;        // the owner died while the chain was running
    std::coroutine_handle<> root; // set when orphaned: destroyed at the next suspension
    std::shared_ptr<bool> root_alive;
};
} // namespace detail

class Task {
public:
    struct promise_type {
        struct FinalAwait {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                if (next) return next;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwait final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // False once the frame is destroyed (waits hold a copy and skip dead frames).
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        std::shared_ptr<detail::TaskChain> chain = std::make_shared<detail::TaskChain>();
        std::coroutine_handle<> continuation; // the awaiting task, for an inner task
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    Handle release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }
    bool valid() const { return bool(handle_); }

    // Awaiting a task runs it to its end as part of the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept;
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Owns the outer frame of a started task (held by its node).
class TaskHandle {
public:
    explicit TaskHandle(Task::Handle h) : handle_(h), alive_(h.promise().alive), chain_(h.promise().chain) {}
    ~TaskHandle();
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    bool done() const { return !handle_ || handle_.done(); }
    Task::Handle handle() const { return handle_; }

private:
    Task::Handle handle_;
    std::shared_ptr<bool> alive_;
    std::shared_ptr<detail::TaskChain> chain_;
};

namespace detail {
// Destroys a frame and marks it dead for every wait that still holds it.
void destroy_frame(std::coroutine_handle<> h, std::shared_ptr<bool> alive);
// Resumes a parked coroutine unless its frame is gone; afterwards drops finished tasks
// of the owner, or destroys the chain if its owner died meanwhile.
void resume_task(Task::Handle h, std::shared_ptr<bool> alive);

template <class... Args> struct SignalResult { using type = std::tuple<std::decay_t<Args>...>; };
template <class A> struct SignalResult<A> { using type = std::decay_t<A>; };
template <> struct SignalResult<> { using type = void; };
} // namespace detail

// co_await until(signal): resumes at the next emission. The result is nothing for
// Signal<>, the argument for a one-argument signal, a tuple of them otherwise.
template <class... Args> class UntilAwait {
public:
    using Result = typename detail::SignalResult<Args...>::type;

    explicit UntilAwait(Signal<Args...>& signal) : signal_(&signal) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        std::shared_ptr<bool> alive = h.promise().alive;
        auto* self = this;
        // The connection lives as long as this awaiter, which lives in the coroutine frame.
        auto conn = std::make_shared<Connection>();
        *conn = signal_->connect(life_, [h, alive, self, conn](Args... args) {
            conn->disconnect();
            if (!*alive) return;
            if constexpr (!std::is_void_v<Result>) {
                if constexpr (sizeof...(Args) == 1)
                    self->result_.emplace(std::forward<Args>(args)...);
                else
                    self->result_.emplace(std::make_tuple(args...));
            }
            detail::resume_task(h, alive);
        });
    }
    Result await_resume() {
        if constexpr (!std::is_void_v<Result>) return std::move(*result_);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, char, Result>;
    Signal<Args...>* signal_;
    Lifetime life_;
    std::optional<Stored> result_;
};

template <class... Args> UntilAwait<Args...> until(Signal<Args...>& signal) { return UntilAwait<Args...>(signal); }

} // namespace kv
