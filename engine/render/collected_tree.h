#pragma once
// Private to the GL backend: the node lists of one tree it draws (the main world or an
// offscreen view) and the storage of its views' items, kept from frame to frame. The tree
// is walked again only where its structure changed: every subtree of enough nodes keeps
// its own lists, appended as they are while its Node::subtree_version stays, so a chunk
// streaming into a district walks that chunk and the path down to it, not the district.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_frame.h"

namespace kv {

class Node;

namespace detail {

class CollectedTree {
public:
    // Subtrees of at least this many nodes keep their lists.
    static constexpr int64_t GROUP_NODES = 24;

    // The tree's frame below `root`, the same node at every call (a tree is collected by
    // its root): its lists up to date, what its last view worked out cleared. `frame` is
    // the renderer's frame number.
    GlFrame& update(Node* root, uint64_t frame);
    GlFrame& frame() { return frame_; }
    uint64_t last_frame() const { return last_frame_; }
    // Nodes the last update visited one by one (0 when the tree had not changed).
    int64_t nodes_walked() const { return walked_; }
    // Subtrees keeping their lists.
    size_t group_count() const { return groups_.size(); }

private:
    struct Group {
        uint64_t version = 0;
        uint64_t used = 0; // the walk that last reached it
        int64_t nodes = 0;
        NodeLists lists;
        std::vector<const Node*> inner; // the groups directly inside it
    };
    // Lists `n` (not the root) and its subtree into `out`; the groups it holds or uses go
    // to `inner`. The subtree's node count.
    int64_t walk(Node* n, NodeLists& out, std::vector<const Node*>& inner);
    void mark_used(const Node* key);

    GlFrame frame_;
    uint64_t root_version_ = 0;
    uint64_t last_frame_ = 0;
    uint64_t walk_no_ = 0;
    int64_t walked_ = 0;
    std::unordered_map<const Node*, Group> groups_;
};

} // namespace detail

} // namespace kv
