/*
 * Drives a SceneTree by hand to check what runs in which frame: coroutines waiting on frames,
 * physics steps, seconds or signals, timers, deferred calls, time scale and quitting. A Task given
 * to a node's start runs up to its first wait and belongs to that node, so it dies with it.
 * Coroutines log to a Trace, and tests compare the lines with exact frame numbers. process_frame
 * takes the game delta first and the real one second, which lets a test scale time without a
 * clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/task.h"

using kv::Node;
using kv::SceneTree;
using kv::Task;

namespace {

constexpr double DT = 1.0 / 60.0;

// Each coroutine logs "label@frame" when it reaches a step.
struct Trace {
    std::vector<std::string> lines;
};

Task wait_frames(SceneTree* tree, Trace* t, int n) {
    t->lines.push_back("start@" + std::to_string(tree->frame_count()));
    co_await tree->frames(n);
    t->lines.push_back("resumed@" + std::to_string(tree->frame_count()));
    co_await tree->frames(1);
    t->lines.push_back("again@" + std::to_string(tree->frame_count()));
}

Task wait_physics(SceneTree* tree, Trace* t, int n) {
    co_await tree->physics_frames(n);
    t->lines.push_back("physics@" + std::to_string(tree->physics_frame_count()));
}

Task wait_seconds(SceneTree* tree, Trace* t, double s, bool real) {
    if (real)
        co_await tree->real_seconds(s);
    else
        co_await tree->seconds(s);
    t->lines.push_back("seconds@" + std::to_string(tree->frame_count()));
}

// Frame index at which a wait of `s` seconds resumes when every frame lasts `dt`.
uint64_t resume_frame(SceneTree& tree, Trace& t, int max_frames, double dt, double real_dt) {
    // Stops at the first line logged. The number after '@' counts from the tree's first frame and
    // not from this call, so frames run earlier are included; 0 means the wait did not end within
    // max_frames.
    for (int i = 0; i < max_frames && t.lines.empty(); ++i)
        tree.process_frame(dt, real_dt);
    if (t.lines.empty()) return 0;
    return std::stoull(t.lines.back().substr(t.lines.back().find('@') + 1));
}

} // namespace

TEST(SceneTree, FrameWaitResumesInTheNextPassAfterProcessCallbacks) {
    SceneTree tree;
    Trace t;
    struct Probe : Node {
        Trace* t;
        explicit Probe(Trace* tr) : Node("Probe"), t(tr) { set_process(true); }
        void _process(double) override { t->lines.push_back("process@" + std::to_string(tree()->frame_count())); }
    };
    auto* probe = tree.root()->add_new_child<Probe>(&t);
    tree.process_frame(DT, DT); // frame 1
    t.lines.clear();
    probe->set_process(false);
    // The body runs at once up to its first wait, which gives start@1. Two frames on is frame 3,
    // and the further wait of one ends in frame 4.
    probe->start(wait_frames(&tree, &t, 2)); // awaited between frame 1 and frame 2
    for (int i = 0; i < 5; ++i)
        tree.process_frame(DT, DT);
    EXPECT_EQ(t.lines, (std::vector<std::string>{"start@1", "resumed@3", "again@4"}));
    EXPECT_EQ(probe->running_tasks(), 0u);

    // Awaited from inside a process pass: frames(1) resumes in the next pass, after
    // that pass's process callbacks.
    t.lines.clear();
    probe->set_process(true);
    bool started = false;
    struct Starter : Node {
        std::function<void()> fn;
        Starter() : Node("Starter") { set_process(true); }
        void _process(double) override { fn(); }
    };
    auto* starter = tree.root()->add_new_child<Starter>();
    // Set before the next frame, because _process calls fn without a check and an empty
    // std::function throws.
    starter->fn = [&] {
        if (started) return;
        started = true;
        starter->start(wait_frames(&tree, &t, 1));
    };
    tree.process_frame(DT, DT); // frame 7
    tree.process_frame(DT, DT); // frame 8
    EXPECT_EQ(t.lines, (std::vector<std::string>{"process@7", "start@7", "process@8", "resumed@8"}));
}

TEST(SceneTree, PhysicsFrameWaitCountsPhysicsSteps) {
    SceneTree tree;
    Trace t;
    Node* n = tree.root()->add_new_child<Node>("N");
    // Takes three physics steps; the process_frame among them does not count as one.
    n->start(wait_physics(&tree, &t, 3));
    tree.physics_step(DT);
    tree.process_frame(DT, DT);
    tree.physics_step(DT);
    EXPECT_TRUE(t.lines.empty());
    tree.set_paused(true); // physics-frame waits count while paused
    tree.physics_step(DT);
    EXPECT_EQ(t.lines, std::vector<std::string>{"physics@3"});
}

TEST(SceneTree, WaitsDieWithTheirNodeWithoutResuming) {
    SceneTree tree;
    Trace t;
    // A local of a suspended coroutine lives as long as the coroutine frame, so this destructor
    // shows when that frame is destroyed.
    struct Guard {
        bool* destroyed;
        ~Guard() { *destroyed = true; }
    };
    bool destroyed = false;
    auto body = [](SceneTree* st, Trace* tr, bool* gone) -> Task {
        Guard g{gone};
        co_await st->frames(1);
        tr->lines.push_back("resumed");
    };
    Node* n = tree.root()->add_new_child<Node>("N");
    n->start(body(&tree, &t, &destroyed));
    n->start(wait_seconds(&tree, &t, 0.5, false));
    n->start(wait_physics(&tree, &t, 1));
    EXPECT_EQ(n->running_tasks(), 3u);
    n->queue_free();
    tree.process_frame(DT, DT); // the frame wait is due this very pass: the node still lives
    // Waits that are due resume before queued nodes are deleted, so one line comes through. The
    // 0.5 s wait and the physics wait die with the node.
    EXPECT_EQ(t.lines, std::vector<std::string>{"resumed"});
    t.lines.clear();

    Node* m = tree.root()->add_new_child<Node>("M");
    destroyed = false;
    m->start(body(&tree, &t, &destroyed));
    // Both this wait and the physics one would be due in the first round of the loop below, 0.01 s
    // being less than a frame of 1/60 s, so a leftover would show in the trace.
    m->start(wait_seconds(&tree, &t, 0.01, true));
    m->start(wait_physics(&tree, &t, 1));
    tree.root()->remove_child(m); // destroyed now
    EXPECT_TRUE(destroyed);
    for (int i = 0; i < 5; ++i) {
        tree.physics_step(DT);
        tree.process_frame(DT, DT);
    }
    EXPECT_TRUE(t.lines.empty());
}

TEST(SceneTree, NodeFreedByItsOwnCoroutineIsSafe) {
    SceneTree tree;
    Trace t;
    // Once remove_child has destroyed the node, the body runs on to its next co_await with its own
    // copies of st and tr, while self dangles. The wait it then enters is not resumed.
    auto body = [](SceneTree* st, Trace* tr) -> Task {
        co_await st->frames(1);
        Node* self = st->root()->find_child("Self");
        (void)st->root()->remove_child(self); // destroys the node running us
        tr->lines.push_back("still running");
        co_await st->frames(1);
        tr->lines.push_back("never");
    };
    Node* n = tree.root()->add_new_child<Node>("Self");
    n->start(body(&tree, &t));
    for (int i = 0; i < 4; ++i)
        tree.process_frame(DT, DT);
    EXPECT_EQ(t.lines, std::vector<std::string>{"still running"});
}

TEST(SceneTree, GameSecondsFollowTheTimeScaleDeltaAndStopWhilePaused) {
    // 0.5 s of game time at 1/60 s a frame: frame 30 (the wait starts counting with frame 1).
    {
        SceneTree tree;
        Trace t;
        tree.root()->start(wait_seconds(&tree, &t, 0.5, false));
        EXPECT_EQ(resume_frame(tree, t, 100, DT, DT), 30u);
    }
    // Doubled game delta (time scale 2): half the frames.
    {
        SceneTree tree;
        Trace t;
        tree.root()->start(wait_seconds(&tree, &t, 0.5, false));
        EXPECT_EQ(resume_frame(tree, t, 100, 2 * DT, DT), 15u);
    }
    // Paused: game seconds of a pausable node stand still; real seconds go on.
    {
        SceneTree tree;
        Trace game, real;
        tree.set_paused(true);
        tree.root()->start(wait_seconds(&tree, &game, 0.1, false));
        tree.root()->start(wait_seconds(&tree, &real, 0.1, true));
        for (int i = 0; i < 20; ++i)
            tree.process_frame(2 * DT, DT);
        EXPECT_TRUE(game.lines.empty());
        // Real seconds add up the second delta: 0.1 s at 1/60 s a frame is 6 frames, paused or
        // not.
        EXPECT_EQ(real.lines, std::vector<std::string>{"seconds@6"});
        tree.set_paused(false);
        // The 20 paused frames added nothing to the game wait. It needs 0.1 s at 1/30 s a frame,
        // which is 3 frames, and 20 + 3 = 23.
        EXPECT_EQ(resume_frame(tree, game, 100, 2 * DT, DT), 23u);
    }
    // A node that runs while paused keeps its game-second waits going.
    {
        SceneTree tree;
        Trace t;
        Node* menu = tree.root()->add_new_child<Node>("Menu");
        menu->set_pause_mode(kv::PauseMode::ALWAYS);
        tree.set_paused(true);
        menu->start(wait_seconds(&tree, &t, 0.1, false));
        EXPECT_EQ(resume_frame(tree, t, 100, DT, DT), 6u);
    }
}

TEST(SceneTree, TimersCountGameOrRealSecondsAndHonourPause) {
    struct Case {
        bool process_always, ignore_time_scale, paused;
        double game_dt;
        int fires_at; // frame, 0 = not within 40 frames
    };
    // 0.2 s is 12 frames of 1/60 s or 6 of 1/30 s; ignoring the time scale counts the real delta
    // and gives 12 again. It does not lift a pause, as the last row shows: that takes
    // process_always.
    const Case cases[] = {
        {true, false, false, DT, 12}, {true, false, false, 2 * DT, 6}, {true, true, false, 2 * DT, 12},
        {true, false, true, DT, 12},  {false, false, true, DT, 0},     {false, true, true, DT, 0},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        tree.set_paused(c.paused);
        auto timer = tree.create_timer(0.2, c.process_always, c.ignore_time_scale);
        int fired_at = 0, fires = 0;
        timer->timeout.connect([&] {
            fired_at = int(tree.frame_count());
            ++fires;
        });
        for (int i = 0; i < 40; ++i)
            tree.process_frame(c.game_dt, DT);
        EXPECT_EQ(fired_at, c.fires_at) << c.process_always << c.ignore_time_scale << c.paused;
        // 40 frames are about 0.67 s, room for three periods of 0.2 s, so a timer that repeated
        // would be caught here.
        EXPECT_LE(fires, 1);
    }
}

TEST(SceneTree, DeferredCallsRunOnceAtTheEndIncludingThoseQueuedMeanwhile) {
    SceneTree tree;
    std::vector<std::string> order;
    struct Proc : Node {
        std::vector<std::string>* order;
        explicit Proc(std::vector<std::string>* o) : Node("Proc"), order(o) { set_process(true); }
        void _process(double) override { order->push_back("process"); }
    };
    tree.root()->add_new_child<Proc>(&order);
    // Queued before the frame, yet it runs after the process callbacks and the timer. The call it
    // queues joins the same round, so "nested" comes before the second frame's "process".
    tree.call_deferred([&] {
        order.push_back("first");
        tree.call_deferred([&] { order.push_back("nested"); });
    });
    auto timer = tree.create_timer(0.0);
    timer->timeout.connect([&] { order.push_back("timer"); });
    tree.process_frame(DT, DT);
    tree.process_frame(DT, DT);
    EXPECT_EQ(order, (std::vector<std::string>{"process", "timer", "first", "nested", "process"}));
}

TEST(SceneTree, UntilResumesOnTheNextEmissionWithItsArguments) {
    SceneTree tree;
    kv::Signal<int, std::string> changed;
    kv::Signal<double> one;
    kv::Signal<> bare;
    std::vector<std::string> seen;
    // Captures live in the lambda object and not in the coroutine frame, so `body` has to outlive
    // the task.
    auto body = [&]() -> Task {
        auto [n, text] = co_await kv::until(changed);
        seen.push_back(std::to_string(n) + text);
        double d = co_await kv::until(one);
        seen.push_back(std::to_string(int(d)));
        co_await kv::until(bare);
        seen.push_back("bare");
    };
    Node* n = tree.root()->add_new_child<Node>("N");
    // Runs to the first until, which connects to `changed`. An emission that is waited for resumes
    // the body inside emit, so this test needs no frame.
    n->start(body());
    one.emit(9); // not waited on yet
    changed.emit(1, "a");
    changed.emit(2, "b"); // one-shot: already moved on
    one.emit(7);
    bare.emit();
    bare.emit();
    EXPECT_EQ(seen, (std::vector<std::string>{"1a", "7", "bare"}));
    EXPECT_EQ(n->running_tasks(), 0u);
    EXPECT_EQ(changed.connection_count(), 0u);
}

TEST(SceneTree, UntilIsSafeWhenTheNodeOrTheSignalDiesFirst) {
    SceneTree tree;
    int resumed = 0;
    auto body = [&](kv::Signal<>& s) -> Task {
        co_await kv::until(s);
        ++resumed;
    };
    kv::Signal<> lasting;
    Node* n = tree.root()->add_new_child<Node>("N");
    n->start(body(lasting));
    EXPECT_EQ(lasting.connection_count(), 1u);
    // Destroying the node destroys the waiting coroutine, which takes its connection out of the
    // signal.
    tree.root()->remove_child(n);
    EXPECT_EQ(lasting.connection_count(), 0u);
    lasting.emit();

    Node* m = tree.root()->add_new_child<Node>("M");
    {
        // Here the signal dies first: the task stays suspended and counted, with nothing left to
        // wake it, until its node is removed.
        kv::Signal<> brief;
        m->start(body(brief));
    }
    EXPECT_EQ(m->running_tasks(), 1u);
    tree.root()->remove_child(m);
    EXPECT_EQ(resumed, 0);
}

TEST(SceneTree, AwaitedTaskRunsToItsEndBeforeTheOuterGoesOn) {
    SceneTree tree;
    Trace t;
    auto inner = [](SceneTree* st, Trace* tr) -> Task {
        tr->lines.push_back("inner@" + std::to_string(st->frame_count()));
        co_await st->frames(2);
        tr->lines.push_back("inner done@" + std::to_string(st->frame_count()));
    };
    auto outer = [&](SceneTree* st, Trace* tr) -> Task {
        // The inner wait of 2 starts at frame 0 and ends in frame 2, and the outer goes on in that
        // same pass.
        co_await inner(st, tr);
        tr->lines.push_back("outer@" + std::to_string(st->frame_count()));
    };
    tree.root()->start(outer(&tree, &t));
    for (int i = 0; i < 4; ++i)
        tree.process_frame(DT, DT);
    EXPECT_EQ(t.lines, (std::vector<std::string>{"inner@0", "inner done@2", "outer@2"}));
    EXPECT_EQ(tree.root()->running_tasks(), 0u);
}

TEST(SceneTree, TimeScaleAndQuit) {
    kv::LogCapture log;
    SceneTree tree;
    EXPECT_EQ(tree.physics_ticks_per_second(), 60);
    tree.set_time_scale(2.5);
    // The tick rate grows with the scale, 60 * 2.5 = 150, so a step still covers 1/60 s of game
    // time.
    EXPECT_EQ(tree.physics_ticks_per_second(), 150);
    // A negative scale and a NaN are refused with one warning each, and 2.5 stays in force.
    tree.set_time_scale(-1.0);
    tree.set_time_scale(std::nan(""));
    EXPECT_DOUBLE_EQ(tree.time_scale(), 2.5);
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 2);
    EXPECT_FALSE(tree.quit_requested());
    tree.quit(4);
    // The first exit code stands; a later call does not replace it.
    tree.quit(0);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 4);
}
