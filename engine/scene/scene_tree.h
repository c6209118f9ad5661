#pragma once
// SceneTree: the root node, groups, deferred calls, pause, frame and physics counters,
// timers, waits and quitting with an exit code. The main loop (engine/app) and the
// tests step it: physics_step() at the fixed rate, then process_frame() once a frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/scene/node.h"

namespace kv {

class SceneRegistry;

// A one-shot timer made by SceneTree::create_timer; `timeout` fires once.
class SceneTreeTimer {
public:
    double time_left = 0.0;
    bool process_always = true;     // counts down while the tree is paused too
    bool ignore_time_scale = false; // counts real seconds
    Signal<> timeout;
};

class SceneTree {
public:
    static constexpr int PHYSICS_TICKS_PER_SECOND = 60;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() { return root_.get(); }

    // --- stepping (main loop and tests) ---
    // One fixed physics step of `delta` game seconds (1/60 s).
    void physics_step(double delta);
    // One process frame: `delta` game seconds, `real_delta` real seconds. Runs the
    // process callbacks, advances timers and waits, then the deferred calls, then frees
    // queued nodes, in that order.
    void process_frame(double delta, double real_delta);
    // Input phases over the tree: _input for every node, then _unhandled_input.
    void input_event(const InputEvent& event);

    // --- time and counters ---
    uint64_t frame_count() const { return frames_; }
    uint64_t physics_frame_count() const { return physics_frames_; }
    double game_time() const { return game_time_; }
    double real_time() const { return real_time_; }
    double time_scale() const { return time_scale_; }
    void set_time_scale(double scale);

    // --- pause ---
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // --- groups ---
    std::vector<Node*> nodes_in_group(std::string_view group) const;
    Node* first_node_in_group(std::string_view group) const;
    // Calls `fn` on every node of the group, in tree order.
    void call_group(std::string_view group, const std::function<void(Node*)>& fn) const;

    // --- deferred work ---
    // Runs once at the end of the current frame (calls queued by a deferred call run in the same pass).
    void call_deferred(std::function<void()> fn);
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true,
                                                 bool ignore_time_scale = false);

    // --- waits for coroutines (co_await tree->frames(2)) ---
    struct FrameAwait;
    struct PhysicsFrameAwait;
    struct SecondsAwait;
    FrameAwait frames(int count);
    PhysicsFrameAwait physics_frames(int count);
    SecondsAwait seconds(double game_seconds);      // pauses with the tree, follows the time scale
    SecondsAwait real_seconds(double real_seconds); // ignores time scale and pause

    // --- quitting ---
    void quit(int exit_code = 0);
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    SceneRegistry& registry() { return *registry_; }

    Signal<> process_frame_started;
    Signal<> physics_frame_started;
    Signal<Node*> node_added;
    Signal<Node*> node_removed;

private:
    friend class Node;
    // (implementation state: see scene_tree.cpp)
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Node> root_;
    std::unique_ptr<SceneRegistry> registry_;
    uint64_t frames_ = 0;
    uint64_t physics_frames_ = 0;
    double game_time_ = 0.0;
    double real_time_ = 0.0;
    double time_scale_ = 1.0;
    bool paused_ = false;
    bool quit_requested_ = false;
    int exit_code_ = 0;
};

} // namespace kv
