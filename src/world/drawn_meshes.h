#pragma once
// DrawnMeshes: the mesh nodes a placed model draws in view, with their transforms: those with a
// mesh, not only casting a shadow, under no hidden node. What the town's cells merge of a model
// and the box it hides the rest of the view with are both taken from this walk.

#include <type_traits>

#include <glm/glm.hpp>

#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node_3d.h"

namespace korvane {

class DrawnMeshes {
public:
    DrawnMeshes() = delete;

    // Calls fn(mesh node, its transform to the space `node` stands in) for each below `node`
    // (itself included), in tree order. `N` is a node type, const for a walk that changes none.
    template <class N, class Fn> static void each(N& node, const glm::mat4& to_space, const Fn& fn) {
        constexpr bool READ_ONLY = std::is_const_v<N>;
        using Node = std::conditional_t<READ_ONLY, const kv::Node, kv::Node>;
        using Node3D = std::conditional_t<READ_ONLY, const kv::Node3D, kv::Node3D>;
        using MeshNode = std::conditional_t<READ_ONLY, const kv::MeshInstance3D, kv::MeshInstance3D>;
        auto* n3 = dynamic_cast<Node3D*>(&node);
        if (n3 && !n3->visible()) return;
        auto* mi = dynamic_cast<MeshNode*>(&node);
        if (mi && mi->mesh() && mi->cast_shadow != kv::ShadowCasting::SHADOWS_ONLY) fn(*mi, to_space);
        for (const auto& c : node.children()) {
            auto* child = dynamic_cast<Node3D*>(c.get());
            each(static_cast<Node&>(*c), child ? to_space * child->transform() : to_space, fn);
        }
    }
};

} // namespace korvane
