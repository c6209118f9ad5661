/*
 * Drives the nodes from flat lists made by a depth-first walk, which is repeated only after a
 * change marks the order dirty. The callback loops run over copies of these lists and check each
 * entry again, because a callback may free, move or switch off other nodes. A frame runs node
 * callbacks, timers, waits, deferred calls and deletions, in that order. Waits are stored by the
 * awaiters at the end and resumed by physics_step() or process_frame().
 */
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree_impl.h"

namespace kv {

// --- private state ---

void SceneTree::Impl::rebuild_order() {
    order_dirty = false;
    ++order_walk;
    process_list.clear();
    physics_list.clear();
    input_list.clear();
    size_t index = 0;
    std::vector<Node*> stack{tree->root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->tree_index_ = index++;
        n->order_walk_ = order_walk;
        // Most nodes take part in none of the lists: only those that do pay for a token.
        if (n->process_ || n->physics_process_ || n->process_input_) {
            Entry e{n, n->lifetime_.token()};
            if (n->process_) process_list.push_back(e);
            if (n->physics_process_) physics_list.push_back(e);
            if (n->process_input_) input_list.push_back(e);
        }
        // Pushed last to first, so that the first child is popped next and its whole subtree is
        // numbered before its sibling.
        for (size_t i = n->children_.size(); i-- > 0;)
            stack.push_back(n->children_[i].get());
    }
    // The sort must be stable: the list arrives in tree order, which has to survive among equal
    // priorities. A, B, C with priorities 0, -1, 0 become B, A, C.
    std::stable_sort(process_list.begin(), process_list.end(), [](const Entry& a, const Entry& b) {
        return a.node->process_priority_ < b.node->process_priority_;
    });
    std::stable_sort(physics_list.begin(), physics_list.end(), [](const Entry& a, const Entry& b) {
        return a.node->physics_priority_ < b.node->physics_priority_;
    });
    // Reversing parent-first order puts every parent after its children: root, A, A1, B becomes B,
    // A1, A, root.
    std::reverse(input_list.begin(), input_list.end());
}

// Moves one node within its list after a change of flag or priority, which spares a full walk and
// sort.
void SceneTree::Impl::relist(Node* node, bool physics) {
    if (order_dirty) return; // the next walk lists it
    if (!placed(node)) {
        order_dirty = true;
        return;
    }
    std::vector<Entry>& list = physics ? physics_list : process_list;
    // Removed first in every case, so a node that only changed priority is not listed twice and
    // one switched off simply stays out.
    std::erase_if(list, [&](const Entry& e) { return e.node == node; });
    if (!(physics ? node->physics_process_ : node->process_)) return;
    // Where the walk would put it: by priority, then in tree order (the indices of the nodes the
    // walk placed keep their order, as nothing has moved since).
    auto before = [physics](const Node* a, const Node* b) {
        const int pa = physics ? a->physics_priority_ : a->process_priority_;
        const int pb = physics ? b->physics_priority_ : b->process_priority_;
        return pa != pb ? pa < pb : a->tree_index_ < b->tree_index_;
    };
    // Needs the list sorted by the same rule. Given (priority 0, index 2), (0, 7), (5, 1), a node
    // with priority 0 and index 4 goes in second.
    auto at = std::upper_bound(list.begin(), list.end(), node,
                               [&](const Node* n, const Entry& e) { return before(n, e.node); });
    list.insert(at, Entry{node, node->lifetime_.token()});
}

void SceneTree::Impl::group_remove(const std::string& group, Node* node) {
    auto it = groups.find(group);
    if (it == groups.end()) return;
    // The count rises only when the node really was a member. It is kept apart from the member
    // list and outlives it, so a group that empties and fills again never returns to an earlier
    // version.
    if (std::erase(it->second, node) > 0) ++group_versions[group];
    if (it->second.empty()) groups.erase(it);
}

void SceneTree::Impl::forget(Node* node) {
    for (const auto& g : node->groups_)
        group_remove(g, node);
    // The others keep their tree order without it (their indices only have a gap): the lists
    // are made anew only when it is in one of them.
    if (node->process_ || node->physics_process_ || node->process_input_) order_dirty = true;
    // Its tree_index_ no longer means anything; 0 says that no walk has placed it.
    node->order_walk_ = 0;
}

bool SceneTree::Impl::usable(const Entry& e) const {
    // The token must be tested first: once it has expired, e.node points to a destroyed node and
    // may not be read.
    return !e.token.expired() && e.node->tree_ == tree && !e.node->queued_or_inside_queued();
}

// --- tree ---

SceneTree::SceneTree() : impl_(std::make_unique<Impl>()) {
    impl_->tree = this;
    input_map_ = &InputMap::instance();
    registry_ = std::make_unique<SceneRegistry>();
    root_ = std::make_unique<Node>("root");
    root_->propagate_enter(this);
    root_->propagate_ready();
}

SceneTree::~SceneTree() {
    // Every node leaves the tree (exit callbacks run) before any is destroyed.
    root_->propagate_exit();
    // The nodes go while impl_ still exists. Deferred calls left by then, including those queued
    // by exit callbacks, are dropped without being run.
    root_.reset();
    impl_->deferred.clear();
}

void SceneTree::set_time_scale(double scale) {
    // A refused value leaves the former scale in place. Zero is accepted and brings the physics
    // rate down to 0.
    if (!std::isfinite(scale) || scale < 0.0) {
        log_warning(str_format("SceneTree: time scale %g refused (a finite number of at least 0 is expected)", scale));
        return;
    }
    time_scale_ = scale;
}

int SceneTree::physics_ticks_per_second() const {
    double rate = std::round(double(PHYSICS_TICKS_PER_SECOND) * time_scale_);
    // Capped before the cast, as a double too large for int has no defined result. With a base
    // rate of 60, a scale of 0.5 gives 30, and 0.001 gives 0.06, which rounds to 0.
    if (rate > 1e6) return 1000000;
    return int(rate);
}

void SceneTree::set_max_physics_steps_per_frame(int steps) { impl_->max_physics_steps_per_frame = std::max(1, steps); }

int SceneTree::max_physics_steps_per_frame() const { return impl_->max_physics_steps_per_frame; }

void SceneTree::set_paused(bool paused) { paused_ = paused; }

// --- stepping ---

void SceneTree::physics_step(double delta) {
    ++physics_frames_;
    physics_frame_started.emit();
    impl_->ensure_order();
    std::vector<Impl::Entry> list = impl_->physics_list;
    for (const auto& e : list) {
        // Checked at each node's turn and not when the list is copied, since an earlier callback
        // may have paused the tree, queued this node or switched it off.
        if (!impl_->usable(e) || !e.node->physics_process_ || !e.node->can_process()) continue;
        e.node->_physics_process(delta);
    }
    // Physics-frame waits due now, in the order they were made.
    std::vector<Impl::Wait> due;
    // Due waits are only collected here and resumed after the erase, because a resumed coroutine
    // may await again and push into this same vector. Waits whose coroutine is gone are dropped
    // unresumed.
    std::erase_if(impl_->physics_waits, [&](const Impl::Wait& w) {
        if (!*w.alive) return true;
        if (w.target > physics_frames_) return false;
        due.push_back(w);
        return true;
    });
    for (const auto& w : due)
        detail::resume_task(w.handle, w.alive);
}

void SceneTree::process_frame(double delta, double real_delta) {
    // A bad step counts as no time at all, so neither clock can run backwards or turn into NaN.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    if (!std::isfinite(real_delta) || real_delta < 0.0) real_delta = 0.0;
    ++frames_;
    // Game time stands still during a pause while real time goes on.
    if (!paused_) game_time_ += delta;
    real_time_ += real_delta;
    process_frame_started.emit();

    impl_->ensure_order();
    std::vector<Impl::Entry> list = impl_->process_list;
    for (const auto& e : list) {
        if (!impl_->usable(e) || !e.node->process_ || !e.node->can_process()) continue;
        e.node->_process(delta);
    }

    // Timers.
    std::vector<std::shared_ptr<SceneTreeTimer>> fired;
    for (auto& t : impl_->timers) {
        // A timer made during this frame, say by a _process callback in frame 10, starts counting
        // in frame 11, so it is not charged for time that passed before it existed.
        if (t.start_frame >= frames_) continue;
        SceneTreeTimer& timer = *t.timer;
        if (paused_ && !timer.process_always) continue;
        timer.time_left -= timer.ignore_time_scale ? real_delta : delta;
    }
    std::erase_if(impl_->timers, [&](const Impl::TimerEntry& t) {
        // Compared with a tolerance because repeated subtraction leaves rounding errors: taking
        // 0.1 from 1.0 ten times leaves about 1.4e-16, which a test against zero would hold over
        // for another frame.
        if (t.start_frame >= frames_ || t.timer->time_left > TIME_EPSILON_S) return false;
        t.timer->time_left = 0.0;
        fired.push_back(t.timer);
        return true;
    });
    // Emitted after the erase, so a handler may create timers freely; the shared pointers in fired
    // keep each timer alive until its signal has run.
    for (const auto& t : fired)
        t->timeout.emit();

    // Waits: frames, then seconds, each in the order they were made.
    std::vector<Impl::Wait> due;
    std::erase_if(impl_->frame_waits, [&](const Impl::Wait& w) {
        if (!*w.alive) return true;
        if (w.target > frames_) return false;
        due.push_back(w);
        return true;
    });
    std::erase_if(impl_->second_waits, [&](Impl::Wait& w) {
        if (!*w.alive) return true;
        if (w.start_frame >= frames_) return false;
        if (w.real) {
            w.left -= real_delta;
        } else {
            // Real waits always count down. Game waits do so during a pause only when the
            // coroutine's owner is still alive and its resolved mode is ALWAYS or WHEN_PAUSED;
            // without an owner they stand still.
            bool counts = !paused_;
            if (!counts) {
                const detail::TaskChain& chain = *w.handle.promise().chain;
                if (chain.owner && !chain.owner_token.expired()) {
                    PauseMode mode = chain.owner->effective_pause_mode();
                    counts = mode == PauseMode::ALWAYS || mode == PauseMode::WHEN_PAUSED;
                }
            }
            if (counts) w.left -= delta;
        }
        if (w.left > TIME_EPSILON_S) return false;
        due.push_back(w);
        return true;
    });
    for (const auto& w : due)
        detail::resume_task(w.handle, w.alive);

    // Deferred calls, including those queued while this pass runs.
    for (size_t i = 0; i < impl_->deferred.size(); ++i) {
        // Moved out before the call, because fn may queue more work and make the vector reallocate
        // under a function that is still running. The loop reads size() again each time, so such
        // additions run in this same pass.
        std::function<void()> fn = std::move(impl_->deferred[i]);
        if (fn) fn();
    }
    impl_->deferred.clear();

    // Queued nodes (freeing one may queue others from its exit callbacks).
    while (!impl_->free_queue.empty()) {
        // The queue is taken over whole, so exit callbacks can add to free_queue without
        // disturbing this loop; the outer loop then handles what they added.
        std::vector<Impl::Entry> batch = std::move(impl_->free_queue);
        impl_->free_queue.clear();
        for (const auto& e : batch) {
            // If a parent and its child are both queued and the parent comes first, it takes the
            // child with it, and the child's token has expired by the time its entry is reached. A
            // node without a parent, such as the root, is passed over.
            if (e.token.expired() || !e.node->queued_free_ || !e.node->parent_) continue;
            std::unique_ptr<Node> gone = e.node->parent_->remove_child(e.node);
        }
    }
    process_frame_finished.emit();
}

void SceneTree::input_event(const InputEvent& event) {
    impl_->ensure_order();
    // One copy serves both phases, so a node that enters the tree during _input does not get the
    // same event in _unhandled_input.
    std::vector<Impl::Entry> list = impl_->input_list;
    for (const auto& e : list) {
        if (event.consumed) return;
        if (!impl_->usable(e) || !e.node->process_input_ || !e.node->can_process()) continue;
        e.node->_input(event);
    }
    // The GUI comes between the phases: _input handlers can keep an event from it, and it can keep
    // one from _unhandled_input.
    if (gui_input_ && !event.consumed) gui_input_(event);
    for (const auto& e : list) {
        if (event.consumed) return;
        if (!impl_->usable(e) || !e.node->process_input_ || !e.node->can_process()) continue;
        e.node->_unhandled_input(event);
    }
}

void SceneTree::dispatch_input(const InputEvent& event) {
    // Emulated events bypass the input map, so one touch is not counted there a second time as a
    // mouse press.
    if (input_map_ && !event.emulated) input_map_->parse_event(event);
    input_event(event);
    // An emulated event never produces another one. For the rest, only code 0 is turned into a
    // mouse event, and this happens even if the touch itself was consumed.
    if (event.emulated || event.code != 0) return;
    if (event.type == InputEvent::Type::TOUCH) {
        InputEvent mouse = InputEvent::mouse_button(1, event.pressed, event.x, event.y);
        mouse.emulated = true;
        mouse.synthetic = event.synthetic;
        input_event(mouse);
    } else if (event.type == InputEvent::Type::DRAG) {
        InputEvent mouse = InputEvent::mouse_motion(event.x, event.y, event.dx, event.dy);
        mouse.emulated = true;
        mouse.synthetic = event.synthetic;
        input_event(mouse);
    }
}

// --- groups ---

uint64_t SceneTree::group_version(std::string_view group) const {
    auto it = impl_->group_versions.find(group);
    return it != impl_->group_versions.end() ? it->second : 0;
}

std::vector<Node*> SceneTree::nodes_in_group(std::string_view group) const {
    auto it = impl_->groups.find(group);
    if (it == impl_->groups.end()) return {};
    // The indices must be current before the sort reads them. The walk leaves the groups alone, so
    // the iterator stays valid.
    impl_->ensure_order();
    std::vector<Node*> out = it->second;
    std::sort(out.begin(), out.end(), [](const Node* a, const Node* b) { return a->tree_index_ < b->tree_index_; });
    return out;
}

Node* SceneTree::first_node_in_group(std::string_view group) const {
    auto it = impl_->groups.find(group);
    if (it == impl_->groups.end() || it->second.empty()) return nullptr;
    impl_->ensure_order();
    // One pass finds the lowest tree index, without the copy and sort of nodes_in_group().
    return *std::min_element(it->second.begin(), it->second.end(),
                             [](const Node* a, const Node* b) { return a->tree_index_ < b->tree_index_; });
}

void SceneTree::call_group(std::string_view group, const std::function<void(Node*)>& fn) const {
    std::vector<Impl::Entry> entries;
    // Tokens are taken for all members before the first call, while every pointer is still good.
    for (Node* n : nodes_in_group(group))
        entries.push_back({n, n->lifetime_.token()});
    for (const auto& e : entries) {
        // A call may free or move other members: skip those that left.
        if (e.token.expired() || e.node->tree_ != this || !e.node->is_in_group(group)) continue;
        fn(e.node);
    }
}

// --- deferred work ---

void SceneTree::call_deferred(std::function<void()> fn) {
    if (fn) impl_->deferred.push_back(std::move(fn));
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always, bool ignore_time_scale) {
    auto timer = std::make_shared<SceneTreeTimer>();
    // Negative values, negative infinity and NaN become 0, while positive infinity is kept and
    // never runs out.
    timer->time_left = std::isfinite(seconds) ? std::max(0.0, seconds) : (seconds > 0 ? seconds : 0.0);
    timer->process_always = process_always;
    timer->ignore_time_scale = ignore_time_scale;
    // The list shares ownership, so the timer fires even if the caller drops the returned pointer.
    impl_->timers.push_back({timer, frames_});
    return timer;
}

// --- waits ---

SceneTree::FrameAwait SceneTree::frames(int count) { return FrameAwait{this, count}; }
SceneTree::PhysicsFrameAwait SceneTree::physics_frames(int count) { return PhysicsFrameAwait{this, count}; }
SceneTree::SecondsAwait SceneTree::seconds(double game_seconds) { return SecondsAwait{this, game_seconds, false}; }
SceneTree::SecondsAwait SceneTree::real_seconds(double real_seconds) { return SecondsAwait{this, real_seconds, true}; }

void SceneTree::FrameAwait::await_suspend(Task::Handle h) {
    Impl::Wait w;
    w.handle = h;
    // The shared flag is copied so that the wait can later be checked without touching a coroutine
    // frame that may be gone.
    w.alive = h.promise().alive;
    // frames(1) awaited in frame 10 has target 11 and resumes in frame 11, after that frame's
    // _process callbacks and timers.
    w.target = tree->frames_ + uint64_t(count);
    tree->impl_->frame_waits.push_back(std::move(w));
}

void SceneTree::PhysicsFrameAwait::await_suspend(Task::Handle h) {
    Impl::Wait w;
    w.handle = h;
    w.alive = h.promise().alive;
    w.target = tree->physics_frames_ + uint64_t(count);
    tree->impl_->physics_waits.push_back(std::move(w));
}

void SceneTree::SecondsAwait::await_suspend(Task::Handle h) {
    Impl::Wait w;
    w.handle = h;
    w.alive = h.promise().alive;
    w.left = seconds;
    w.real = real;
    // Marks the frame of the await, which is not counted: a wait made in frame 10 first loses time
    // in frame 11.
    w.start_frame = tree->frames_;
    tree->impl_->second_waits.push_back(std::move(w));
}

// --- quitting ---

void SceneTree::quit(int exit_code) {
    // The first request wins; later calls cannot change the exit code.
    if (quit_requested_) return;
    quit_requested_ = true;
    exit_code_ = exit_code;
}

void SceneTree::stop(const std::string& reason) {
    if (quit_requested_) return;
    // Emitted before quitting, so a handler can set its own result: if it calls quit(3), the
    // quit(0) below does nothing and the code stays 3.
    stop_requested.emit(reason);
    quit(0);
}

} // namespace kv
