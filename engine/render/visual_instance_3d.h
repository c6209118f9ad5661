#pragma once
// What every drawable 3D node shares: shadow casting, draw distance, culling margin,
// and a material for the whole node.

#include <memory>

#include "engine/render/aabb.h"
#include "engine/render/material.h"
#include "engine/scene/node_3d.h"

namespace kv {

// OFF: never in the shadow map. ON: drawn and in the shadow map.
// SHADOWS_ONLY: only in the shadow map, never seen.
enum class ShadowCasting { OFF, ON, SHADOWS_ONLY };

class VisualInstance3D : public Node3D {
public:
    explicit VisualInstance3D(std::string name) : Node3D(std::move(name)) {}

    ShadowCasting cast_shadow = ShadowCasting::ON;
    // Drawn only while the camera is nearer than end + margin to the node's bounds centre (0: no limit),
    // and no nearer than begin (0: no limit).
    float visibility_range_end_m = 0.f;
    float visibility_range_end_margin_m = 0.f;
    float visibility_range_begin_m = 0.f;
    // The node whose origin both limits are measured from, in place of the bounds centre (null:
    // the centre): the parts of one thing drawn near and its stand-in drawn far then change over
    // at the same distance. It must outlive this node (an ancestor does).
    const Node3D* visibility_range_from = nullptr;
    // Grows the bounds used for frustum culling (for geometry that a shader moves).
    float extra_cull_margin_m = 0.f;
    // A material for every surface, over per-surface and mesh materials.
    std::shared_ptr<Material> material_override;

    // Bounds in the node's own space.
    virtual Aabb local_aabb() const = 0;
    // Bounds in the world: local_aabb() moved by the global transform, kept until either
    // changes (not grown by extra_cull_margin_m).
    Aabb world_aabb() const;
    // Inside the draw distance seen from `camera_position`.
    bool within_visibility_range(const glm::vec3& camera_position) const;
    // The same with the bounds centre already worked out (used without visibility_range_from).
    bool within_visibility_range(const glm::vec3& camera_position, const glm::vec3& centre) const;
    // True once the node has kept its place in the world and its geometry (what its bounds
    // depend on) through STILL_CALLS calls in a row; any change starts the count again. The
    // renderer asks once a frame, to keep what still casters put in the shadow map.
    static constexpr int STILL_CALLS = 8;
    bool stayed_still() const;

protected:
    // What local_aabb() depends on, compared by world_aabb() to keep its box: a node whose
    // bounds can change without a change of these returns `cacheable` false.
    struct BoundsKey {
        const void* source = nullptr;
        const void* mesh = nullptr;
        uint64_t source_version = 0, mesh_version = 0, count = 0;
        bool cacheable = false;
        bool operator==(const BoundsKey&) const = default;
    };
    virtual BoundsKey bounds_key() const { return {}; }

private:
    mutable Aabb world_box_;
    mutable BoundsKey world_key_;
    mutable uint64_t world_serial_ = 0;
    mutable BoundsKey still_key_;
    mutable glm::mat4 still_transform_{0.f};
    mutable int still_calls_ = 0;
};

} // namespace kv
