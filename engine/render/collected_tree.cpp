#include "engine/render/collected_tree.h"

#include "engine/render/render_kind.h"
#include "engine/render/viewport.h"
#include "engine/scene/node_3d.h"

namespace kv::detail {

GlFrame& CollectedTree::update(Node* root, uint64_t frame) {
    last_frame_ = frame;
    walked_ = 0;
    if (root->subtree_version() != root_version_) {
        ++walk_no_;
        frame_.clear_lists();
        std::vector<const Node*> inner;
        if (!root->is_node_3d() || static_cast<Node3D*>(root)->visible()) {
            list_node(root, frame_);
            ++walked_;
            for (const auto& child : root->children())
                walk(child.get(), frame_, inner);
        }
        // Groups no walk reached are gone from the tree, or changed and walked afresh.
        std::erase_if(groups_, [this](const auto& g) { return g.second.used != walk_no_; });
        root_version_ = root->subtree_version();
    }
    // What the view works out is made anew each frame, in the storage of the last.
    frame_.begin_view();
    // Which camera is current and which environment is set may change without a change
    // of the tree.
    pick_camera_and_environment(frame_);
    return frame_;
}

int64_t CollectedTree::walk(Node* n, NodeLists& out, std::vector<const Node*>& inner) {
    // Offscreen views are listed and not entered; invisible 3D branches are skipped.
    if (n->render_kind() == render_kind::VIEWPORT) {
        out.viewports.push_back(static_cast<Viewport*>(n));
        return 1;
    }
    if (n->is_node_3d() && !static_cast<Node3D*>(n)->visible()) return 1;
    if (n->child_count() > 0) {
        if (auto it = groups_.find(n); it != groups_.end() && it->second.version == n->subtree_version()) {
            out.append(it->second.lists);
            mark_used(n);
            inner.push_back(n);
            return it->second.nodes;
        }
    }
    const NodeLists::Marks from = out.marks();
    list_node(n, out);
    ++walked_;
    int64_t nodes = 1;
    std::vector<const Node*> held;
    for (const auto& child : n->children())
        nodes += walk(child.get(), out, held);
    if (nodes >= GROUP_NODES) {
        Group& g = groups_[n];
        g.version = n->subtree_version();
        g.used = walk_no_;
        g.nodes = nodes;
        g.lists.assign_from(out, from);
        g.inner = std::move(held);
        inner.push_back(n);
    } else {
        inner.insert(inner.end(), held.begin(), held.end());
    }
    return nodes;
}

void CollectedTree::mark_used(const Node* key) {
    auto it = groups_.find(key);
    if (it == groups_.end()) return;
    it->second.used = walk_no_;
    for (const Node* in : it->second.inner)
        mark_used(in);
}

} // namespace kv::detail
