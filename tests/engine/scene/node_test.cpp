/*
 * Checks the rules of nodes and the tree that holds them: naming and lookup, callback order,
 * pausing, input, groups, deletion, kept transforms, scene factories and metadata. Callback order
 * is checked by building a small tree of recording nodes, driving it by hand with process_frame,
 * physics_step or input_event, and comparing the shared journal with an exact list. The deltas are
 * plain arguments, so no real time has to pass. A journal is declared before its tree, because
 * nodes still write exit lines to it while the tree is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "recording_node.h"

using kv::Node;
using kv::SceneTree;

namespace {
// Picks the lines that end in `what`, in journal order. The strict size test keeps the subtraction
// from wrapping and passes over a line that is nothing but the suffix: "A:ready" (7) against
// "ready" (5) compares from index 2.
std::vector<std::string> filtered(const Journal& j, const std::string& what) {
    std::vector<std::string> out;
    for (const auto& l : j.lines)
        if (l.size() > what.size() && l.compare(l.size() - what.size(), what.size(), what) == 0) out.push_back(l);
    return out;
}

// A and its child B, then C and D under the root, every one processed in both lists, with
// priorities that run them out of tree order: D, A, C, B in the frame and C, A, B, D in the step.
struct PriorityTree {
    // Stands before the tree so that it is destroyed after it. The tests unpack these members by
    // position with structured bindings, so a member added or moved means changing those lines
    // too.
    Journal j;
    SceneTree tree;
    Node* a = tree.root()->add_new_child<RecordingNode>("A", &j);
    Node* b = a->add_new_child<RecordingNode>("B", &j);
    Node* c = tree.root()->add_new_child<RecordingNode>("C", &j);
    Node* d = tree.root()->add_new_child<RecordingNode>("D", &j);

    PriorityTree() {
        for (Node* n : {a, b, c, d}) {
            n->set_process(true);
            n->set_physics_process(true);
        }
        // Lower values run first and equal ones fall back to tree order. Frame: D -5, A 0, C 0, B
        // 3. Step: C -1, then A, B and D at 0, since the two priorities are separate.
        d->set_process_priority(-5);
        b->set_process_priority(3);
        c->set_physics_priority(-1);
    }
};
} // namespace

TEST(Node, ClashingSiblingNamesGetTheFirstFreeSuffix) {
    Node parent("P");
    Node* a = parent.add_new_child<Node>("Car");
    Node* b = parent.add_new_child<Node>("Car");
    Node* c = parent.add_new_child<Node>("Car");
    Node* slash = parent.add_new_child<Node>("a/b");
    Node* empty = parent.add_new_child<Node>("");
    EXPECT_EQ(a->name(), "Car");
    EXPECT_EQ(b->name(), "Car2");
    EXPECT_EQ(c->name(), "Car3");
    // A slash separates the parts of a path, so it cannot stay in a name and turns into an
    // underscore; an empty name falls back to Node.
    EXPECT_EQ(slash->name(), "a_b");
    EXPECT_EQ(empty->name(), "Node");
    // Renaming goes through the same clash check. Car is a's, Car2 is b's own name at that moment
    // and is not handed back, Car3 is c's, so b ends as Car4.
    b->set_name("Car");
    EXPECT_EQ(b->name(), "Car4");
    a->set_name("Other");
    // The lookup by name must follow a rename: the old name finds nothing once no child bears it.
    EXPECT_EQ(parent.find_child("Car"), nullptr);
    EXPECT_EQ(parent.find_child("Other"), a);
    EXPECT_EQ(parent.find_child("Car4"), b);
}

TEST(Node, PathsAndLookupsFollowTheHierarchy) {
    SceneTree tree;
    Node* world = tree.root()->add_new_child<Node>("World");
    Node* car = world->add_new_child<Node>("PlayerCar");
    Node* wheel = car->add_new_child<Node>("Wheel");
    EXPECT_EQ(car->path(), "/root/World/PlayerCar");
    EXPECT_EQ(tree.root()->get_node("World/PlayerCar/Wheel"), wheel);
    // A path without a leading slash starts at the node asked. From Wheel the first .. is
    // PlayerCar, the second is World, and the last part steps down to PlayerCar again.
    EXPECT_EQ(wheel->get_node("../../PlayerCar"), car);
    EXPECT_EQ(wheel->get_node("/root/World"), world);
    EXPECT_EQ(wheel->get_node("."), wheel);
    // An absolute path begins with the root's own name, so another first part gives null, as do a
    // missing child and a step above the root.
    EXPECT_EQ(wheel->get_node("/other/World"), nullptr);
    EXPECT_EQ(tree.root()->get_node("World/Nope"), nullptr);
    EXPECT_EQ(tree.root()->get_node(".."), nullptr);
    // find_child looks at direct children unless its second argument asks for the whole subtree;
    // Wheel is three levels below the root.
    EXPECT_EQ(tree.root()->find_child("Wheel"), nullptr);
    EXPECT_EQ(tree.root()->find_child("Wheel", true), wheel);
    EXPECT_TRUE(world->is_ancestor_of(wheel));
    EXPECT_FALSE(wheel->is_ancestor_of(world));
}

TEST(Node, EnterIsParentFirstReadyIsChildrenFirstAndOnce) {
    Journal j;
    SceneTree tree;
    // The subtree is built while detached, so nothing is journaled until the one add_child below
    // brings in all four nodes.
    auto a = std::make_unique<RecordingNode>("A", &j);
    auto* b = a->add_new_child<RecordingNode>("B", &j);
    b->add_new_child<RecordingNode>("C", &j);
    a->add_new_child<RecordingNode>("D", &j);
    int ready_signals = 0;
    a->ready.connect([&] { ++ready_signals; });
    Node* a_ptr = tree.root()->add_child(std::move(a));
    // The enter calls are all made before the first ready. Ready then comes as each subtree is
    // complete: C, its parent B, D, and A last, so a node's _ready finds its children ready.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:enter", "B:enter", "C:enter", "D:enter", "C:ready", "B:ready",
                                                 "D:ready", "A:ready"}));
    j.lines.clear();
    // remove_child hands ownership back, and holding the pointer keeps the nodes alive for the
    // second entry. Exit runs in the exact reverse of enter, so children leave before their
    // parent.
    auto detached = tree.root()->remove_child(a_ptr);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"D:exit", "C:exit", "B:exit", "A:exit"}));
    EXPECT_FALSE(detached->is_inside_tree());
    j.lines.clear();
    tree.root()->add_child(std::move(detached));
    // Ready comes once in a node's life, not once per entry, so coming back adds no ready line and
    // the signal count stays at 1.
    EXPECT_EQ(filtered(j, "ready"), std::vector<std::string>{});
    EXPECT_EQ(ready_signals, 1);
}

TEST(Node, ProcessRunsByPriorityThenTreeOrder) {
    PriorityTree t;
    auto& [j, tree, a, b, c, d] = t;
    j.lines.clear();
    tree.process_frame(0.016, 0.016);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"D:process", "A:process", "C:process", "B:process"}));
    j.lines.clear();
    tree.physics_step(1.0 / 60);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"C:physics", "A:physics", "B:physics", "D:physics"}));
}

// Flags turned off and on again between frames, once the order is known, put each node back
// where a fresh walk of the tree would: by priority, then in tree order.
TEST(Node, FlagsTurnedOnAgainKeepPriorityThenTreeOrder) {
    PriorityTree t;
    auto& [j, tree, a, b, c, d] = t;
    tree.process_frame(0.016, 0.016);
    tree.physics_step(1.0 / 60);
    struct Case {
        std::vector<std::pair<Node*, bool>> process, physics; // flags set, in this order
        std::vector<std::string> runs;
    };
    // The cases share one tree and build on each other. Case 0 leaves A and D out of the frame and
    // B and C out of the step; case 1 turns them on in another order than they run and gets the
    // full order back; case 2 turns B off and on again with no frame between, and A likewise for
    // the step.
    const std::vector<Case> cases = {
        {{{a, false}, {d, false}}, {{c, false}, {b, false}}, {"C:process", "B:process", "A:physics", "D:physics"}},
        {{{d, true}, {a, true}},
         {{b, true}, {c, true}},
         {"D:process", "A:process", "C:process", "B:process", "C:physics", "A:physics", "B:physics", "D:physics"}},
        {{{b, false}, {b, true}, {c, false}},
         {{a, false}, {d, false}, {a, true}},
         {"D:process", "A:process", "B:process", "C:physics", "A:physics", "B:physics"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const auto& [n, on] : cases[i].process)
            n->set_process(on);
        for (const auto& [n, on] : cases[i].physics)
            n->set_physics_process(on);
        j.lines.clear();
        tree.process_frame(0.016, 0.016);
        tree.physics_step(1.0 / 60);
        EXPECT_EQ(j.lines, cases[i].runs) << "case " << i;
    }
}

// Nodes leaving the tree, listed or not, leave the others running in their order, and flags
// turned on after that still find their place by priority and tree order.
TEST(Node, NodesLeavingKeepTheOthersInTheirOrder) {
    Journal j;
    SceneTree tree;
    auto* a = tree.root()->add_new_child<RecordingNode>("A", &j);
    Node* quiet = a->add_new_child<Node>("Quiet"); // in no list
    auto* b = quiet->add_new_child<RecordingNode>("B", &j);
    auto* c = tree.root()->add_new_child<RecordingNode>("C", &j);
    auto* d = tree.root()->add_new_child<RecordingNode>("D", &j);
    Node* e = tree.root()->add_new_child<Node>("E");
    for (RecordingNode* n : {a, b, c, d})
        n->set_process(true);
    // C joins before A, so the last check tells tree order from joining order.
    c->add_to_group("g");
    a->add_to_group("g");
    tree.process_frame(0.016, 0.016);
    tree.root()->remove_child(e).reset(); // no list had it
    quiet->remove_child(b).reset();       // B runs: it goes from the list
    c->set_process(false);
    j.lines.clear();
    tree.process_frame(0.016, 0.016);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:process", "D:process"}));
    a->remove_child(quiet).reset();
    // C comes back after B and Quiet have been destroyed and must land between A and D, not at the
    // end of the list.
    c->set_process(true);
    j.lines.clear();
    tree.process_frame(0.016, 0.016);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:process", "C:process", "D:process"}));
    EXPECT_EQ(tree.nodes_in_group("g"), (std::vector<Node*>{a, c}));
}

// A node that enters in no list and no group takes its place in the tree's order only when it
// joins one, wherever it entered, also after it left and came back under another parent.
TEST(Node, QuietNodesTakeTheirPlaceWhenTheyJoinAListOrAGroup) {
    Journal j;
    SceneTree tree;
    auto* a = tree.root()->add_new_child<RecordingNode>("A", &j);
    auto* c = tree.root()->add_new_child<RecordingNode>("C", &j);
    auto* m = c->add_new_child<RecordingNode>("M", &j);
    for (RecordingNode* n : {a, c, m})
        n->set_process(true);
    tree.process_frame(0.016, 0.016);
    auto* b = a->add_new_child<RecordingNode>("B", &j);
    m->set_process(false);
    // Ownership passes straight from one parent to the other, so the pointer m stays valid.
    b->add_child(c->remove_child(m)); // M now stands before C
    j.lines.clear();
    tree.process_frame(0.016, 0.016);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:process", "C:process"}));
    // M last ran after C. Its place now has to come from where it stands, under A and B, and not
    // from its earlier entry.
    m->set_process(true);
    j.lines.clear();
    tree.process_frame(0.016, 0.016);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:process", "M:process", "C:process"}));
    // B joins the list after M did, yet runs before it, because a parent comes before its child in
    // tree order.
    b->set_process(true);
    j.lines.clear();
    tree.process_frame(0.016, 0.016);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:process", "B:process", "M:process", "C:process"}));
    auto* e = c->add_new_child<Node>("E");
    a->add_to_group("g");
    e->add_to_group("g");
    EXPECT_EQ(tree.nodes_in_group("g"), (std::vector<Node*>{a, e}));
}

TEST(Node, PauseModesDecideWhoRuns) {
    struct Case {
        kv::PauseMode parent, child;
        bool runs_unpaused, runs_paused;
    };
    using M = kv::PauseMode;
    // INHERIT takes the parent's mode, and where nothing up to the root sets one the node is
    // pausable, as the first row shows. A mode set on the child overrides the parent's: in the
    // last row a PAUSABLE child stops under an ALWAYS parent.
    const Case cases[] = {
        {M::INHERIT, M::INHERIT, true, false},     {M::INHERIT, M::PAUSABLE, true, false},
        {M::INHERIT, M::WHEN_PAUSED, false, true}, {M::INHERIT, M::ALWAYS, true, true},
        {M::ALWAYS, M::INHERIT, true, true},       {M::WHEN_PAUSED, M::INHERIT, false, true},
        {M::ALWAYS, M::PAUSABLE, true, false},
    };
    for (const Case& c : cases) {
        Journal j;
        SceneTree tree;
        Node* parent = tree.root()->add_new_child<Node>("P");
        parent->set_pause_mode(c.parent);
        auto* child = parent->add_new_child<RecordingNode>("C", &j);
        child->set_pause_mode(c.child);
        child->set_process(true);
        child->set_physics_process(true);
        child->set_process_input(true);
        j.lines.clear();
        tree.process_frame(0.01, 0.01);
        tree.physics_step(0.01);
        tree.input_event(kv::InputEvent::key(4, true));
        // A node that runs leaves four lines: process, physics, input and unhandled, the last
        // because nobody consumes the key. The clear above is needed for this count, as adding the
        // child wrote enter and ready lines.
        EXPECT_EQ(j.lines.size(), c.runs_unpaused ? 4u : 0u) << int(c.parent) << "/" << int(c.child);
        j.lines.clear();
        tree.set_paused(true);
        tree.process_frame(0.01, 0.01);
        tree.physics_step(0.01);
        tree.input_event(kv::InputEvent::key(4, true));
        EXPECT_EQ(j.lines.size(), c.runs_paused ? 4u : 0u) << int(c.parent) << "/" << int(c.child);
    }
}

TEST(Node, InputGoesDeepestLastChildFirstAndStopsOnceConsumed) {
    Journal j;
    SceneTree tree;
    auto* a = tree.root()->add_new_child<RecordingNode>("A", &j);
    auto* b = a->add_new_child<RecordingNode>("B", &j);
    auto* c = tree.root()->add_new_child<RecordingNode>("C", &j);
    for (auto* n : {a, b, c})
        n->set_process_input(true);
    j.lines.clear();
    tree.input_event(kv::InputEvent::key(4, true));
    // Input visits nodes in the reverse of tree order, so A, B, C becomes C, B, A. The whole input
    // pass ends before the unhandled pass begins.
    EXPECT_EQ(j.lines,
              (std::vector<std::string>{"C:input", "B:input", "A:input", "C:unhandled", "B:unhandled", "A:unhandled"}));
    j.lines.clear();
    // B consumes in the second pass, so A gets no unhandled call, while the input pass before it
    // still reaches all three.
    b->consume_unhandled = true;
    tree.input_event(kv::InputEvent::key(4, true));
    EXPECT_EQ(filtered(j, "unhandled"), (std::vector<std::string>{"C:unhandled", "B:unhandled"}));
    j.lines.clear();
    // Consuming in the first pass stops it there and skips the unhandled pass as well, which
    // leaves a single line.
    c->on_input = [](RecordingNode*, const kv::InputEvent& e) { e.consumed = true; };
    // A named event, since `consumed` is set on the caller's object through a const reference and
    // read back after the call.
    kv::InputEvent e = kv::InputEvent::key(4, true);
    tree.input_event(e);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"C:input"}));
    EXPECT_TRUE(e.consumed);
}

TEST(Node, GroupsListMembersInTreeOrder) {
    SceneTree tree;
    Node* a = tree.root()->add_new_child<Node>("A");
    Node* b = a->add_new_child<Node>("B");
    Node* c = tree.root()->add_new_child<Node>("C");
    // Members join in the order C, B, A, and A twice; the list gives them in tree order with A
    // once.
    c->add_to_group("lamps");
    b->add_to_group("lamps");
    a->add_to_group("lamps");
    a->add_to_group("lamps");
    EXPECT_EQ(tree.nodes_in_group("lamps"), (std::vector<Node*>{a, b, c}));
    EXPECT_EQ(tree.first_node_in_group("lamps"), a);
    a->remove_from_group("lamps");
    EXPECT_EQ(tree.nodes_in_group("lamps"), (std::vector<Node*>{b, c}));
    // Taking A out takes its child B along, so the tree's list drops B although B keeps its
    // membership.
    auto detached = tree.root()->remove_child(a);
    EXPECT_EQ(tree.nodes_in_group("lamps"), (std::vector<Node*>{c}));
    EXPECT_TRUE(b->is_in_group("lamps")); // membership travels with the node
    // A comes back as the root's last child, so B now stands after C. A itself left the group
    // earlier and is not listed.
    tree.root()->add_child(std::move(detached));
    EXPECT_EQ(tree.nodes_in_group("lamps"), (std::vector<Node*>{c, b}));
    EXPECT_TRUE(tree.nodes_in_group("nobody").empty());
    EXPECT_EQ(tree.first_node_in_group("nobody"), nullptr);

    // call_group skips members freed by an earlier call.
    std::vector<std::string> called;
    // C is called first and removes B. The returned owner is dropped, so B is destroyed while the
    // call is still going through the members, and its pointer dangles from there on.
    tree.call_group("lamps", [&](Node* n) {
        called.push_back(n->name());
        if (n == c) b->parent()->remove_child(b);
    });
    EXPECT_EQ(called, std::vector<std::string>{"C"});
}

TEST(Node, QueueFreeWaitsForTheEndOfTheFrameAfterDeferredCalls) {
    Journal j;
    SceneTree tree;
    auto* a = tree.root()->add_new_child<RecordingNode>("A", &j);
    auto* b = tree.root()->add_new_child<RecordingNode>("B", &j);
    a->set_process(true);
    b->set_process(true);
    bool deferred_saw_b = false;
    a->on_process = [&](RecordingNode*) {
        // Queueing leaves B alive and in the tree but ends its callbacks at once: the journal has
        // no B:process, though B has its flag set and comes after A.
        b->queue_free();
        EXPECT_TRUE(b->is_queued_for_deletion());
        EXPECT_TRUE(b->is_inside_tree());
        // Deferred calls run before queued nodes are deleted, so this lookup still finds B.
        tree.call_deferred([&] { deferred_saw_b = tree.root()->find_child("B") != nullptr; });
    };
    j.lines.clear();
    tree.process_frame(0.01, 0.01);
    EXPECT_TRUE(deferred_saw_b);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:process", "B:exit"}));
    EXPECT_EQ(tree.root()->find_child("B"), nullptr);
}

TEST(Node, NodeDestroyedDuringIterationIsNotCalledAgain) {
    Journal j;
    SceneTree tree;
    auto* a = tree.root()->add_new_child<RecordingNode>("A", &j);
    auto* b = tree.root()->add_new_child<RecordingNode>("B", &j);
    a->set_process(true);
    b->set_process(true);
    // B is in the step list too, so the physics_step after its death shows whether that list
    // dropped it.
    b->set_physics_process(true);
    // A destroys B outright (not queued) while the tree iterates.
    a->on_process = [&](RecordingNode*) {
        // Discarding the returned owner destroys B while it is next in line in the running frame.
        // The hook runs again in the second frame, so the pointer is cleared to keep it from being
        // used twice.
        if (b) tree.root()->remove_child(b);
        b = nullptr;
    };
    j.lines.clear();
    tree.process_frame(0.01, 0.01);
    tree.physics_step(0.01);
    tree.process_frame(0.01, 0.01);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A:process", "B:exit", "A:process"}));
}

TEST(Node, QueuedNodeGetsNoMoreCallbacksThisFrame) {
    Journal j;
    SceneTree tree;
    auto* a = tree.root()->add_new_child<RecordingNode>("A", &j);
    auto* child = a->add_new_child<RecordingNode>("Child", &j);
    child->set_physics_process(true);
    // Queueing A covers its subtree: Child has its physics flag set, yet the step writes no line
    // for it. Two requests still give one exit per node, child before parent.
    a->queue_free();
    a->queue_free(); // twice is once
    j.lines.clear();
    tree.physics_step(0.01);
    tree.process_frame(0.01, 0.01);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"Child:exit", "A:exit"}));
}

TEST(Node, RootCannotBeFreedAndBadChildrenAreRefused) {
    kv::LogCapture log;
    SceneTree tree;
    tree.root()->queue_free();
    // A frame has to pass, as deletion waits for its end; a root that had been queued would be
    // gone by the next check.
    tree.process_frame(0.01, 0.01);
    EXPECT_NE(tree.root(), nullptr);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "root"));
    EXPECT_EQ(tree.root()->add_child(nullptr), nullptr);
    // Lives on the stack, so remove_child must not hand out an owner for it; a node that is not a
    // child gives null.
    Node other("Other");
    EXPECT_EQ(tree.root()->remove_child(&other), nullptr);
}

TEST(Node, LifetimeEndsWhenTheNodeIsFreed) {
    SceneTree tree;
    kv::Signal<int> changed;
    int calls = 0;
    Node* listener = tree.root()->add_new_child<Node>("Listener");
    // The connection is tied to the node's lifetime object, so it ends with the node and the
    // listener needs no disconnect of its own.
    changed.connect(listener->lifetime(), [&](int) { ++calls; });
    changed.emit(1);
    listener->queue_free();
    changed.emit(2); // still alive until the end of the frame
    tree.process_frame(0.01, 0.01);
    changed.emit(3);
    // Emissions 1 and 2 are counted, the second because a queued node is still alive; 3 comes
    // after the frame has freed it.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(changed.connection_count(), 0u);
}

TEST(Node, ExitCallbacksRunWhenTheTreeGoesAway) {
    Journal j;
    {
        // The inner block ends the tree's life before the journal is read. Destroying a tree takes
        // its nodes out with their exit callbacks.
        SceneTree tree;
        tree.root()->add_new_child<RecordingNode>("A", &j);
        j.lines.clear();
    }
    EXPECT_EQ(j.lines, std::vector<std::string>{"A:exit"});
}

TEST(Node3D, GlobalTransformGoesThroughNode3DAncestorsOnly) {
    SceneTree tree;
    auto* base = tree.root()->add_new_child<kv::Node3D>("Base");
    base->set_position({10.f, 0.f, 0.f});
    base->set_yaw(float(M_PI / 2));
    Node* plain = base->add_new_child<Node>("Plain");
    auto* child = plain->add_new_child<kv::Node3D>("Child");
    // Base is turned a quarter about y, which takes this local (0, 0, -2) to (-2, 0, 0); added to
    // Base's x of 10 that gives x 8 and z 0. The plain node between them adds nothing.
    child->set_position({0.f, 0.f, -2.f});
    glm::vec3 g = child->global_position();
    EXPECT_NEAR(g.x, 8.f, 1e-5);
    EXPECT_NEAR(g.z, 0.f, 1e-5);
    EXPECT_NEAR(base->yaw(), float(M_PI / 2), 1e-6);
    glm::vec3 f = base->forward();
    EXPECT_NEAR(f.x, -1.f, 1e-6);
    EXPECT_NEAR(f.z, 0.f, 1e-6);
    // Setting a world position has to work back through Base's turn and offset to a local one, and
    // reading it must give the same point.
    child->set_global_position({1.f, 2.f, 3.f});
    g = child->global_position();
    EXPECT_NEAR(g.x, 1.f, 1e-5);
    EXPECT_NEAR(g.y, 2.f, 1e-5);
    EXPECT_NEAR(g.z, 3.f, 1e-5);
    EXPECT_TRUE(child->is_visible_in_tree());
    // Hiding an ancestor hides the child, through the plain node too, while the child's own flag
    // stays as it was.
    base->set_visible(false);
    EXPECT_FALSE(child->is_visible_in_tree());
    EXPECT_TRUE(child->visible());
}

// The kept global transforms against the product of the local ones, worked out afresh,
// after each move of a node or an ancestor and each change of parent, whatever was read in
// between (reading a child first works out its ancestors too).
TEST(Node3D, KeptGlobalTransformsFollowEveryMoveAndChangeOfParent) {
    // There is no SceneTree here: global transforms depend on parent links alone, so they also
    // hold outside a tree.
    Node root("Root");
    auto* a = root.add_new_child<kv::Node3D>("A");
    Node* plain = a->add_new_child<Node>("Plain");
    auto* b = plain->add_new_child<kv::Node3D>("B");
    auto* c = b->add_new_child<kv::Node3D>("C");
    auto* other = root.add_new_child<kv::Node3D>("Other");
    other->set_position({0.f, 5.f, 0.f});
    const std::vector<kv::Node3D*> all = {a, b, c, other};
    // Owns b, and c below it, after the last step. Without an owner both would be destroyed and
    // the pointers in `all` would dangle.
    std::unique_ptr<Node> detached;
    // Multiplies the local transforms from the node upwards, the parent on the left, passing over
    // parents that are not 3D. It reads no kept value, so a stale one cannot hide in both sides of
    // the comparison.
    auto fresh = [](const kv::Node3D* n) {
        glm::mat4 t = n->transform();
        for (const Node* p = n->parent(); p; p = p->parent())
            if (p->is_node_3d()) t = static_cast<const kv::Node3D*>(p)->transform() * t;
        return t;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"a moves",
         [&] {
             a->set_position({1.f, 0.f, 0.f});
         }},
        {"a turns", [&] { a->set_yaw(0.5f); }},
        {"b moves below a plain node", [&] { b->set_transform(glm::scale(glm::mat4(1.f), glm::vec3(2.f))); }},
        {"c placed in the world",
         [&] {
             c->set_global_position({3.f, 4.f, 5.f});
         }},
        {"a moves after c was read",
         [&] {
             a->set_position({-7.f, 0.f, 2.f});
         }},
        {"b goes under other, read on the way",
         [&] {
             // Reading c between the two parents makes it keep a transform made of b and c alone.
             // Joining other has to drop that, or c would miss other's offset of y 5.
             std::unique_ptr<Node> moving = plain->remove_child(b);
             (void)c->global_transform();
             other->add_child(std::move(moving));
         }},
        {"other moves",
         [&] {
             other->set_global_transform(glm::translate(glm::mat4(1.f), {0.f, 0.f, 9.f}));
         }},
        {"b leaves the tree", [&] { detached = other->remove_child(b); }},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // Read some nodes before the change so that their kept transforms are current.
        if (i % 2 == 0)
            (void)c->global_transform();
        else
            (void)a->global_transform();
        steps[i].act();
        for (const kv::Node3D* n : all) {
            const glm::mat4 want = fresh(n), got = n->global_transform();
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(got[col][row], want[col][row], 1e-4f) << steps[i].what << ": " << n->name();
        }
    }
    // A transform read twice with no change between is kept: its serial stays.
    const uint64_t serial = c->global_transform_serial();
    (void)c->global_transform();
    EXPECT_EQ(c->global_transform_serial(), serial);
    // b is c's parent, so c's global transform changes though its local one does not, and its
    // serial has to grow.
    b->set_position({1.f, 1.f, 1.f});
    (void)c->global_transform();
    EXPECT_GT(c->global_transform_serial(), serial);
}

TEST(SceneRegistry, RegistersInstantiatesAndRefusesBadPaths) {
    kv::SceneRegistry reg;
    EXPECT_TRUE(reg.register_scene("scenes/hud", [] { return std::make_unique<Node>("Hud"); }));
    // A path already taken is refused and the first factory stays, as the name Hud below shows. An
    // empty path and a null factory are refused as well.
    EXPECT_FALSE(reg.register_scene("scenes/hud", [] { return std::make_unique<Node>("Other"); }));
    EXPECT_FALSE(reg.register_scene("", [] { return std::make_unique<Node>(); }));
    EXPECT_FALSE(reg.register_scene("scenes/none", nullptr));
    EXPECT_TRUE(reg.has("scenes/hud"));
    auto a = reg.instantiate("scenes/hud");
    // The factory runs again for this call, so the two results are separate nodes, owned by the
    // caller.
    auto b = reg.instantiate("scenes/hud");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "Hud");
    EXPECT_NE(a.get(), b.get());
    // An unknown path gives null, and so does a known one once it is unregistered. A second
    // unregister finds nothing to take out and returns false.
    EXPECT_EQ(reg.instantiate("scenes/pause"), nullptr);
    EXPECT_TRUE(reg.unregister("scenes/hud"));
    EXPECT_FALSE(reg.unregister("scenes/hud"));
    EXPECT_EQ(reg.instantiate("scenes/hud"), nullptr);
}

TEST(Node, MetadataKeepsTypedValuesAndReadsNumbersEitherWay) {
    kv::Node n("View");
    EXPECT_FALSE(n.has_meta("ui_reference_height"));
    EXPECT_DOUBLE_EQ(n.get_meta_number("ui_reference_height", -1.0), -1.0);
    n.set_meta("ui_reference_height", 886.4);
    // Kept as an integer; get_meta_number converts it when read, 3 to 3.0. A missing key or a
    // string gives the fallback instead.
    n.set_meta("frames", int64_t{3});
    n.set_meta("kind", std::string("phone"));
    EXPECT_DOUBLE_EQ(n.get_meta_number("ui_reference_height"), 886.4);
    EXPECT_DOUBLE_EQ(n.get_meta_number("frames"), 3.0);
    EXPECT_DOUBLE_EQ(n.get_meta_number("kind", 7.0), 7.0); // not a number
    // get_meta returns a pointer, null for an unknown key, so the test stops here rather than read
    // through null below. std::get throws unless the value is held as a string.
    ASSERT_NE(n.get_meta("kind"), nullptr);
    EXPECT_EQ(std::get<std::string>(*n.get_meta("kind")), "phone");
    n.remove_meta("kind");
    EXPECT_EQ(n.get_meta("kind"), nullptr);
}
