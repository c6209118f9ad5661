/*
 * Finds the box a model can occlude with by testing the surfaces of its drawn meshes one at a
 * time. Each surface goes through closed_box in the mesh's own space; the largest that passes is
 * then carried by the node's matrix into the caller's space as a centre and three half-axis
 * vectors. Nothing is kept between calls, so the result holds only for the transforms at the time
 * of the call.
 */
#include "src/world/model_occluders.h"

#include <array>
#include <cmath>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "src/world/drawn_meshes.h"

namespace korvane {

namespace {

constexpr float CORNER_EPS_M = 1e-4f;

bool near(float a, float b) { return std::fabs(a - b) <= CORNER_EPS_M; }

// The vertex index `k` of the surface's triangle list.
uint32_t vertex(const kv::Surface& s, size_t k) { return s.indices.empty() ? uint32_t(k) : s.indices[k]; }

} // namespace

std::optional<kv::Aabb> ModelOccluders::closed_box(const kv::Surface& s) {
    if (s.primitive != kv::PrimitiveType::TRIANGLES || s.positions.empty()) return std::nullopt;
    kv::Aabb box;
    for (const glm::vec3& p : s.positions)
        box.expand(p);
    const glm::vec3 size = box.size();
    // More than 0.1 m on each axis keeps the inset half extents in `of` positive. It also means no
    // coordinate is near both the min and the max, so a triangle cannot count for two opposite
    // faces. Written as a negated test, it rejects NaN sizes too.
    if (!(size.x > 2.f * INSET_M && size.y > 2.f * INSET_M && size.z > 2.f * INSET_M)) return std::nullopt;
    for (const glm::vec3& p : s.positions)
        for (int a = 0; a < 3; ++a)
            if (!near(p[a], box.min[a]) && !near(p[a], box.max[a])) return std::nullopt;
    // The faces each triangle lies on: -x, +x, -y, +y, -z, +z.
    std::array<int, 6> covered{};
    const size_t count = s.indices.empty() ? s.positions.size() : s.indices.size();
    for (size_t t = 0; t + 2 < count; t += 3) {
        const glm::vec3 &p = s.positions[vertex(s, t)], &q = s.positions[vertex(s, t + 1)],
                        &r = s.positions[vertex(s, t + 2)];
        for (int a = 0; a < 3; ++a) {
            if (near(p[a], box.min[a]) && near(q[a], box.min[a]) && near(r[a], box.min[a])) ++covered[2 * a];
            if (near(p[a], box.max[a]) && near(q[a], box.max[a]) && near(r[a], box.max[a])) ++covered[2 * a + 1];
        }
    }
    // A rectangular face takes two triangles. Index 2, the underside, is left out, so a box open
    // at the bottom still passes.
    for (int face : {0, 1, 3, 4, 5})
        if (covered[size_t(face)] < 2) return std::nullopt;
    return box;
}

std::optional<kv::OccluderBox> ModelOccluders::of(const kv::Node3D& root) { return of(root, root.transform()); }

std::optional<kv::OccluderBox> ModelOccluders::of(const kv::Node3D& root, const glm::mat4& to_space) {
    std::optional<kv::OccluderBox> best;
    float best_volume = 0.f;
    DrawnMeshes::each(root, to_space, [&](const kv::MeshInstance3D& mi, const glm::mat4& to) {
        for (size_t i = 0; i < mi.mesh()->surface_count(); ++i) {
            const auto m = mi.active_material(i);
            // A surface with no material counts as opaque.
            if (m && m->is_transparent()) continue;
            const std::optional<kv::Aabb> box = closed_box(mi.mesh()->surface(i));
            if (!box || box->size().y < MIN_HEIGHT_M) continue;
            const glm::vec3 half = box->size() * 0.5f - INSET_M;
            const float volume = half.x * half.y * half.z;
            // Starting from 0 and skipping ties, the first of several equal boxes wins.
            if (volume <= best_volume) continue;
            best_volume = volume;
            kv::OccluderBox o;
            o.center = glm::vec3(to * glm::vec4(box->center(), 1.f));
            // Each half axis keeps the rotation and scale of `to`: an 18 m wide box gives 9 - 0.05
            // = 8.95 along x before the matrix is applied.
            for (int a = 0; a < 3; ++a) {
                glm::vec3 axis(0.f);
                axis[a] = half[a];
                o.half[a] = glm::mat3(to) * axis;
            }
            // Unlike the half axes this is not inset: each column's length is the scale on that
            // axis, so 18 m at scale 2 reaches 18 m either side of the centre.
            glm::vec3 reach(0.f); // the whole box, in its own frame
            for (int a = 0; a < 3; ++a)
                reach[a] = box->size()[a] * 0.5f * glm::length(glm::mat3(to)[a]);
            o.solid = kv::Aabb{-reach, reach, true};
            best = o;
        }
    });
    return best;
}

} // namespace korvane
