/*
 * Searches a node tree depth first for crowds, told by name and type together; dropping them uses
 * the same search.
 */
#include "src/world/district/chunk_crowds.h"

#include "engine/render/multi_mesh_instance_3d.h"

namespace korvane {

namespace {

void collect(kv::Node& node, std::vector<kv::Node*>& out) {
    for (const auto& c : node.children()) {
        if (ChunkCrowds::is_crowd(*c))
            out.push_back(c.get());
        else
            collect(*c, out);
    }
}

} // namespace

bool ChunkCrowds::is_crowd(const kv::Node& node) {
    if (node.name() != "Crowd") return false;
    if (dynamic_cast<const kv::MultiMeshInstance3D*>(&node)) return true;
    // The first child alone decides; an empty node does not count.
    return node.child_count() > 0 && dynamic_cast<const kv::MultiMeshInstance3D*>(node.child(0));
}

std::vector<kv::Node*> ChunkCrowds::find(kv::Node& root) {
    std::vector<kv::Node*> out;
    collect(root, out);
    return out;
}

int ChunkCrowds::drop(kv::Node* root) {
    if (!root) return 0;
    // Gathered before any removal, so no child list changes while it is walked; no result lies
    // inside another, so freeing one leaves the rest valid.
    const std::vector<kv::Node*> found = find(*root);
    for (kv::Node* n : found)
        n->parent()->remove_child(n).reset();
    return int(found.size());
}

} // namespace korvane
