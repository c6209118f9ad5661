#pragma once
// SceneTree: the root node, groups, deferred calls, pause, frame and physics counters,
// timers, waits and quitting with an exit code. The main loop (engine/app) and the
// tests step it: physics_step() at the fixed rate, then process_frame() once a frame.
//
// Frame rules:
// - frame_count() is the number of process passes begun: inside the Nth pass it is N.
// - process_frame: process callbacks (lower priority first, ties in tree order), then
//   timers, then waits, then the deferred calls, then the queued nodes are freed.
// - frames(n) resumes in the pass whose frame_count() is frame_count() at the co_await
//   plus n: awaited during pass N (or in the physics steps, input or setup before pass
//   N+1), frames(1) resumes during pass N+1, after its process callbacks.
// - physics_frames(n) likewise counts physics steps, resuming after the physics callbacks.
//   Frame and physics-frame waits count while the tree is paused.
// - seconds(s) counts the game delta of each pass after the co_await; it stops while
//   the tree is paused unless its node runs while paused (ALWAYS or WHEN_PAUSED).
//   real_seconds(s) counts real deltas and ignores the time scale and the pause.
//   A wait of at most 1e-6 s does not suspend.
// - Timers count from the pass after their creation, in the same way.
// - game_time() advances with the game delta while the tree is not paused; real_time()
//   with every real delta.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/scene/node.h"
#include "engine/scene/task.h"
#include "engine/scene/window_notice.h"

namespace kv {

class SceneRegistry;
class InputMap;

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
    static constexpr double TIME_EPSILON_S = 1e-6;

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
    // Input phases over the tree: _input for every node, then the GUI phase (the handler
    // set below: the interface's controls), then _unhandled_input; a consumed event stops.
    void input_event(const InputEvent& event);
    // The entry of every input event, from a device or injected (tests, the harness): the
    // input map's states, then the phases above. A touch of the first finger is then also
    // delivered, flagged `emulated`, as the matching left-button or motion mouse event
    // (emulated events change no action state).
    void dispatch_input(const InputEvent& event);
    // The input map dispatch_input updates (InputMap::instance() unless set; null: none).
    void set_input_map(InputMap* map) { input_map_ = map; }
    InputMap* input_map() const { return input_map_; }
    // The GUI phase of input_event (one handler; an empty function removes it).
    void set_gui_input_handler(std::function<void(const InputEvent&)> handler) { gui_input_ = std::move(handler); }

    // --- time and counters ---
    uint64_t frame_count() const { return frames_; }
    uint64_t physics_frame_count() const { return physics_frames_; }
    double game_time() const { return game_time_; }
    double real_time() const { return real_time_; }
    double time_scale() const { return time_scale_; }
    // Game time runs `scale` times faster than real time (0 freezes it); negative or
    // non-finite values are refused with a warning.
    void set_time_scale(double scale);
    // Fixed steps per real second: round(60 x time scale); each step is 1/60 s of game time.
    int physics_ticks_per_second() const;
    // Most physics steps the main loop runs in one frame (at least what a 1/60 s frame
    // needs at the current rate): the rest of a long frame is dropped. Default 8.
    void set_max_physics_steps_per_frame(int steps);
    int max_physics_steps_per_frame() const;

    // --- pause ---
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // --- groups ---
    std::vector<Node*> nodes_in_group(std::string_view group) const;
    // Grows at every node that joins or leaves the group (0 for a group never used), so a
    // watcher can tell that the membership changed even when the count did not.
    uint64_t group_version(std::string_view group) const;
    Node* first_node_in_group(std::string_view group) const;
    // Calls `fn` on every node of the group, in tree order.
    void call_group(std::string_view group, const std::function<void(Node*)>& fn) const;

    // --- deferred work ---
    // Runs once at the end of the current frame (calls queued by a deferred call run in the same pass).
    void call_deferred(std::function<void()> fn);
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true,
                                                 bool ignore_time_scale = false);

    // --- waits for coroutines (co_await tree->frames(2)) ---
    struct FrameAwait {
        SceneTree* tree;
        int count;
        bool await_ready() const noexcept { return count <= 0; }
        void await_suspend(Task::Handle h);
        void await_resume() const noexcept {}
    };
    struct PhysicsFrameAwait {
        SceneTree* tree;
        int count;
        bool await_ready() const noexcept { return count <= 0; }
        void await_suspend(Task::Handle h);
        void await_resume() const noexcept {}
    };
    struct SecondsAwait {
        SceneTree* tree;
        double seconds;
        bool real;
        bool await_ready() const noexcept { return !(seconds > TIME_EPSILON_S); }
        void await_suspend(Task::Handle h);
        void await_resume() const noexcept {}
    };
    FrameAwait frames(int count);
    PhysicsFrameAwait physics_frames(int count);
    SecondsAwait seconds(double game_seconds);      // pauses with the tree, follows the time scale
    SecondsAwait real_seconds(double real_seconds); // ignores time scale and pause

    // --- quitting ---
    // Asks the main loop to stop after this frame; the first request's code is kept.
    void quit(int exit_code = 0);
    bool quit_requested() const { return quit_requested_; }
    // Stops the run from outside the game (a frame limit ran out, the window was closed):
    // emits stop_requested(reason) first, so that a node can quit with a code of its own,
    // then quits with 0 (a code asked for before is kept).
    void stop(const std::string& reason);
    int exit_code() const { return exit_code_; }

    SceneRegistry& registry() { return *registry_; }

    Signal<> process_frame_started;
    // At the very end of process_frame, after the deferred calls and the freeing (the
    // interface lays itself out here, once a frame).
    Signal<> process_frame_finished;
    Signal<> physics_frame_started;
    Signal<Node*> node_added;
    Signal<Node*> node_removed;
    Signal<std::string> stop_requested;
    // The window's and the system's notices (focus lost, go back, close), as the main loop
    // receives them.
    Signal<WindowNotice> window_notice;

private:
    friend class Node;
    // (implementation state: see scene_tree.cpp)
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Node> root_;
    std::unique_ptr<SceneRegistry> registry_;
    std::function<void(const InputEvent&)> gui_input_;
    InputMap* input_map_ = nullptr;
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
