#pragma once
// SurfaceMerger: many surfaces drawn as few. Surfaces given to it are moved into one space
// and gathered: those of a flat-coloured material (an opaque StandardMaterial without
// textures or billboarding) by material kind, that is every setting but the albedo colour
// alike, with the albedo baked into vertex colours and drawn with one white material of the
// kind; every other surface with the others of its own material. A model made of many
// palette colours then draws in one call per kind instead of one per colour.
//
// The kind materials are process-wide (one per kind, shared by every merge) and are never
// changed after they are made: main thread only.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace kv {

class Material;
class StandardMaterial;

class SurfaceMerger {
public:
    // Whether surfaces drawn with `m` may be merged with others of its kind.
    static bool can_merge(const Material* m);
    // Every setting of a flat-coloured material but its albedo colour is the same.
    static bool same_kind(const StandardMaterial& a, const StandardMaterial& b);
    // The shared material of `m`'s kind: its settings, a white albedo (its opacity kept) and
    // vertex colours as albedo; named "merged_" and the name of the first material of the kind met.
    static std::shared_ptr<StandardMaterial> kind_material(const StandardMaterial& m);

    // Adds `s` drawn with `material` (null: the surface's own), placed by `transform`. With
    // `merge` false the surface stays with its own material even when it could merge.
    // Empty surfaces are left out.
    void add(const Surface& s, std::shared_ptr<Material> material, const glm::mat4& transform = glm::mat4(1.f),
             bool merge = true);
    // The surfaces added, in order of first use of each group: one per kind and primitive,
    // one per other material and primitive. A kind met in one surface only keeps that
    // surface as it was, with its own material.
    std::shared_ptr<Mesh> build(const std::string& name) const;
    // How many surfaces were added, and how many `build` gives.
    size_t added_count() const { return added_; }
    size_t group_count() const { return groups_.size(); }

private:
    struct Group {
        std::shared_ptr<Material> material;
        bool kind = false;
        Surface surface;
        int sources = 0;
        Surface first;                          // the first surface as added, with its transform
        std::shared_ptr<Material> own_material; // the first surface's material
    };
    std::vector<Group> groups_;
    size_t added_ = 0;
};

} // namespace kv
