#pragma once
// Synchronous signals. Slots run in connection order. During an emission a slot may
// connect (the new slot runs from the next emission on), disconnect any slot (it does
// not run if it has not run yet), or destroy the signal's owner (the emission stops).

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/lifetime.h"

namespace kv {

namespace detail {
struct SlotState {
    bool alive = true;
    bool has_owner = false;
    std::weak_ptr<void> owner;
    bool owner_alive() const { return !has_owner || !owner.expired(); }
};
} // namespace detail

class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotState> slot) : slot_(std::move(slot)) {}
    void disconnect() {
        if (auto s = slot_.lock()) s->alive = false;
    }
    bool connected() const {
        auto s = slot_.lock();
        return s && s->alive && s->owner_alive();
    }

private:
    std::weak_ptr<detail::SlotState> slot_;
};

// Disconnects when it goes out of scope.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(c) {}
    ScopedConnection(ScopedConnection&& o) noexcept : c_(o.c_) { o.c_ = Connection(); }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.disconnect();
            c_ = o.c_;
            o.c_ = Connection();
        }
        return *this;
    }
    ~ScopedConnection() { c_.disconnect(); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    Connection c_;
};

template <class... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() { *alive_ = false; }

    Connection connect(Slot fn) { return add(std::move(fn), nullptr); }
    // The connection dies with `owner`.
    Connection connect(const Lifetime& owner, Slot fn) { return add(std::move(fn), &owner); }

    void emit(Args... args) {
        std::shared_ptr<bool> alive = alive_;
        ++emitting_;
        // Only the slots connected before this emission began run.
        size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            // Copy the entry: a slot may connect and reallocate the vector.
            Entry e = entries_[i];
            if (!e.state->alive || !e.state->owner_alive()) continue;
            e.fn(args...);
            if (!*alive) return; // the signal's owner was destroyed by the slot
        }
        --emitting_;
        if (emitting_ == 0) prune();
    }

    void operator()(Args... args) { emit(std::forward<Args>(args)...); }

    // Live connections (dead and owner-expired ones are not counted).
    size_t connection_count() const {
        size_t n = 0;
        for (const auto& e : entries_)
            if (e.state->alive && e.state->owner_alive()) ++n;
        return n;
    }
    void disconnect_all() {
        for (auto& e : entries_)
            e.state->alive = false;
        if (emitting_ == 0) entries_.clear();
    }

private:
    struct Entry {
        std::shared_ptr<detail::SlotState> state;
        Slot fn;
    };

    Connection add(Slot fn, const Lifetime* owner) {
        if (emitting_ == 0) prune();
        auto state = std::make_shared<detail::SlotState>();
        if (owner) {
            state->has_owner = true;
            state->owner = owner->token();
        }
        entries_.push_back({state, std::move(fn)});
        return Connection(state);
    }

    void prune() {
        std::erase_if(entries_, [](const Entry& e) { return !e.state->alive || !e.state->owner_alive(); });
    }

    std::vector<Entry> entries_;
    int emitting_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kv
