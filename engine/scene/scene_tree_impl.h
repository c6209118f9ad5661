#pragma once
// Private state of SceneTree, shared with Node (only node.cpp and scene_tree.cpp include this).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_tree.h"
#include "engine/scene/task.h"

namespace kv {

struct SceneTree::Impl {
    // A node seen by an iteration; the token tells whether it still exists.
    struct Entry {
        Node* node = nullptr;
        std::weak_ptr<void> token;
    };
    struct Wait {
        Task::Handle handle;
        std::shared_ptr<bool> alive;
        uint64_t target = 0;      // frame or physics frame to resume in
        double left = 0.0;        // seconds still to wait
        bool real = false;        // real seconds
        uint64_t start_frame = 0; // counting starts with the pass after this frame
    };
    struct TimerEntry {
        std::shared_ptr<SceneTreeTimer> timer;
        uint64_t start_frame = 0;
    };

    SceneTree* tree = nullptr;
    // Whether the lists and the indices must be made anew by a walk of the tree. A node that
    // enters in no list and no group (most of them) leaves them as they are, without an index of
    // its own: it is walked when it joins one (or a flag or a group of a node the walk did not
    // place asks for one).
    bool order_dirty = true;
    uint64_t order_walk = 0; // walks of the tree so far
    bool placed(const Node* node) const { return node->order_walk_ == order_walk; }
    std::vector<Entry> process_list, physics_list, input_list; // sorted, see rebuild_order()
    std::map<std::string, std::vector<Node*>, std::less<>> groups;
    // Bumped at every join and leave of a group; kept when the group empties.
    std::map<std::string, uint64_t, std::less<>> group_versions;
    std::vector<std::function<void()>> deferred;
    std::vector<Entry> free_queue;
    std::vector<Wait> frame_waits, physics_waits, second_waits;
    std::vector<TimerEntry> timers;
    int max_physics_steps_per_frame = 8;

    void rebuild_order();
    void ensure_order() {
        if (order_dirty) rebuild_order();
    }
    // A node's process (or, with `physics`, physics process) flag changed: the list gains or
    // loses it where a rebuild would, without walking the tree (nothing when one is due).
    void relist(Node* node, bool physics);
    void group_add(const std::string& group, Node* node) {
        groups[group].push_back(node);
        ++group_versions[group];
        if (!placed(node)) order_dirty = true; // groups list their members in tree order
    }
    void group_remove(const std::string& group, Node* node);
    // Drops every reference the tree keeps to a node that leaves or dies.
    void forget(Node* node);
    bool usable(const Entry& e) const;
};

} // namespace kv
