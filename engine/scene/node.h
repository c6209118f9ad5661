#pragma once
// Node: the unit of the scene tree. A node owns its children, belongs to groups,
// receives per-frame and fixed-rate callbacks ordered by priority, obeys the tree's
// pause through its pause mode, and is freed at the end of the frame by queue_free.
//
// Names: an empty name becomes "Node" and '/' becomes '_' (paths use '/'); a name that
// clashes with a sibling's gets the first free numeric suffix ("Car", "Car2", "Car3").
// Tree order is depth-first, parent before children, children in their order.
// A node queued for deletion gets no further callbacks; it is freed at the end of the
// frame, after the deferred calls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/lifetime.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/scene/task.h"

namespace kv {

class SceneTree;

enum class PauseMode {
    INHERIT,     // as the parent (the root counts as PAUSABLE)
    PAUSABLE,    // stops while the tree is paused
    WHEN_PAUSED, // runs only while the tree is paused
    ALWAYS,      // runs paused or not
};

class Node {
public:
    explicit Node(std::string name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- identity and hierarchy ---
    const std::string& name() const { return name_; }
    void set_name(std::string name);
    Node* parent() const { return parent_; }
    // A Node3D (or a subclass): lets transform walks skip a dynamic_cast per ancestor.
    bool is_node_3d() const { return is_node_3d_; }
    uint8_t render_kind() const { return render_kind_; }
    // Takes ownership; a clashing name among siblings gets a numeric suffix.
    Node* add_child(std::unique_ptr<Node> child);
    template <class T, class... A> T* add_new_child(A&&... args) {
        return static_cast<T*>(add_child(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Detaches and hands back ownership (the node leaves the tree).
    std::unique_ptr<Node> remove_child(Node* child);
    // The stamp of the last change of structure inside this node's subtree (a child gained
    // or lost below it, a node below destroyed or shown or hidden), from a count of the
    // process that every such change and every new node moves on, so unique to the node from
    // its making: a walk of the subtree may be kept while it stays the same.
    uint64_t subtree_version() const { return subtree_version_; }
    // A change of the structure at this node: stamps it and every ancestor.
    void note_subtree_change();
    // Nodes alive in the process, inside a tree or not.
    static int64_t live_count() { return live_count_.load(std::memory_order_relaxed); }
    size_t child_count() const { return children_.size(); }
    Node* child(size_t index) const { return children_[index].get(); }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    Node* find_child(std::string_view name, bool recursive = false) const;
    // Relative path of child names separated by '/', ".." for the parent, "." for this node;
    // a path starting with '/' starts at the top of the tree ("/root/World").
    Node* get_node(std::string_view path) const;
    template <class T> T* find_child_as(std::string_view name, bool recursive = false) const {
        return dynamic_cast<T*>(find_child(name, recursive));
    }
    // Path from the root, "/root/World/PlayerCar" (from the topmost ancestor outside a tree).
    std::string path() const;
    // True when `other` is this node or one of its descendants.
    bool is_ancestor_of(const Node* other) const;

    // --- groups ---
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& groups() const { return groups_; }

    // --- tree ---
    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }
    bool is_ready() const { return ready_; }
    // Frees the node (and its children) at the end of the current frame.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_free_; }

    // --- callbacks ---
    void set_process(bool enabled);
    bool is_processing() const { return process_; }
    void set_physics_process(bool enabled);
    bool is_physics_processing() const { return physics_process_; }
    // Input phases reach nodes that set this (both _input and _unhandled_input).
    void set_process_input(bool enabled);
    bool is_processing_input() const { return process_input_; }
    // Lower priorities run first; equal priorities run in tree order.
    void set_process_priority(int priority);
    int process_priority() const { return process_priority_; }
    void set_physics_priority(int priority);
    int physics_priority() const { return physics_priority_; }

    // --- pause ---
    void set_pause_mode(PauseMode mode) { pause_mode_ = mode; }
    PauseMode pause_mode() const { return pause_mode_; }
    // Whether callbacks run now, given the tree's pause state and the inherited mode.
    bool can_process() const;
    // The mode after resolving INHERIT through the ancestors (PAUSABLE at the top).
    PauseMode effective_pause_mode() const;

    // --- waits ---
    // Runs a coroutine owned by this node: it is destroyed with the node, never resumed after.
    void start(Task task);
    size_t running_tasks() const;

    // Connections made with this lifetime die with the node.
    const Lifetime& lifetime() const { return lifetime_; }

    // --- metadata: named values that other parts and test tools read off a node ---
    using MetaValue = std::variant<bool, int64_t, double, std::string>;
    void set_meta(const std::string& key, MetaValue value) { meta_[key] = std::move(value); }
    bool has_meta(std::string_view key) const { return meta_.find(key) != meta_.end(); }
    // Null when the node has no value under that key.
    const MetaValue* get_meta(std::string_view key) const {
        auto it = meta_.find(key);
        return it != meta_.end() ? &it->second : nullptr;
    }
    // A number stored as a double or an integer, or `fallback`.
    double get_meta_number(std::string_view key, double fallback = 0.0) const;
    void remove_meta(std::string_view key) {
        if (auto it = meta_.find(key); it != meta_.end()) meta_.erase(it);
    }

    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> ready;

protected:
    // Called in tree order (parent before children) when the node enters a tree.
    virtual void _enter_tree() {}
    // Called once, children first, after the node and its subtree entered the tree.
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double /*delta*/) {}
    virtual void _physics_process(double /*delta*/) {}
    // Input phases: input, then unhandled. Nodes are visited in reverse tree order (the
    // last, deepest child first, a parent after its children); once a handler sets
    // event.consumed, no further node of either phase sees the event.
    virtual void _input(const InputEvent& /*event*/) {}
    virtual void _unhandled_input(const InputEvent& /*event*/) {}

    bool is_node_3d_ = false; // set by Node3D's constructor
    // What kind of drawable, light, camera or view the node is (engine/render/render_kind.h;
    // 0: none): set by those classes' constructors, read by the renderer's walk.
    uint8_t render_kind_ = 0;
    // A Node3D's cached global transform is out of date. Cleared only by working it out,
    // which works out every ancestor's first: so below a stale node every Node3D is stale.
    mutable bool global_stale_ = true;
    // Marks every Node3D from this node down as stale, stopping at those already stale.
    void mark_global_transforms_stale();

private:
    // The last stamp given (subtree_version).
    inline static uint64_t structure_version_ = 1;
    inline static std::atomic<int64_t> live_count_{0};
    friend class SceneTree;
    friend void detail::resume_task(Task::Handle, std::shared_ptr<bool>);
    void propagate_enter(SceneTree* tree);
    void propagate_ready();
    void propagate_exit();
    void reap_tasks();
    std::string unique_child_name(const std::string& wanted, const Node* except) const;
    bool queued_or_inside_queued() const;

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    struct NameIndex; // child names -> child, and the next suffix to try per name
    std::unique_ptr<NameIndex> names_;
    std::vector<std::string> groups_;
    std::vector<std::unique_ptr<TaskHandle>> tasks_;
    bool ready_ = false;
    bool queued_free_ = false;
    bool process_ = false;
    bool physics_process_ = false;
    bool process_input_ = false;
    int process_priority_ = 0;
    int physics_priority_ = 0;
    PauseMode pause_mode_ = PauseMode::INHERIT;
    size_t tree_index_ = 0;   // position in tree order, refreshed by the tree when needed
    uint64_t order_walk_ = 0; // the tree's walk that gave tree_index_ (0: none since it entered)
    uint64_t subtree_version_ = 0;
    std::map<std::string, MetaValue, std::less<>> meta_;
    Lifetime lifetime_;
};

} // namespace kv
