/*
 * Checks mesh data on the CPU, with nothing drawn: the shapes the builders make, merging and
 * storing surfaces, bounds that follow edits, and gradient images. The builders run through one
 * parameterized test fed by a table of expected triangle counts and bounds, while the other tests
 * stand alone and build what they need. Their expected values are worked out by hand from the
 * sizes given, or, for world bounds, recomputed from the raw positions after each change. The GPU
 * handle test does only the bookkeeping, with made-up object ids in a context of its own that it
 * must end after its last handle is gone.
 */
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/gpu_handle.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"

namespace {

// One row of the builder table: `triangles`, `min` and `max` are the exact results expected, so a
// change to a builder's tessellation or centring has to be matched here.
struct BuilderCase {
    const char* name;
    // Held as a function so that the mesh is built when its test runs, not while the table is
    // being registered.
    std::function<std::shared_ptr<kv::Mesh>()> build;
    size_t triangles;
    glm::vec3 min, max;
};

class MeshBuilders : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(MeshBuilders, BoundsCountsAndOutwardFacingTriangles) {
    const BuilderCase& c = GetParam();
    auto mesh = c.build();
    // Asserted rather than expected, since the reference to surface 0 just below needs it to
    // exist.
    ASSERT_EQ(mesh->surface_count(), 1u);
    const kv::Surface& s = mesh->surface(0);
    EXPECT_TRUE(s.is_consistent());
    EXPECT_EQ(s.normals.size(), s.positions.size());
    EXPECT_EQ(s.uvs.size(), s.positions.size());
    EXPECT_EQ(mesh->triangle_count(), c.triangles);
    kv::Aabb box = mesh->aabb();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box.min[k], c.min[k], 1e-4f) << k;
        EXPECT_NEAR(box.max[k], c.max[k], 1e-4f) << k;
    }
    // Counter-clockwise seen from outside: each face normal agrees with its vertex normals.
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        // `t + 2 < size` in the loop keeps a trailing partial triangle, or an empty index list,
        // from reading past the end; `size - 2` would wrap around on an empty list.
        glm::vec3 a = s.positions[s.indices[t]], b = s.positions[s.indices[t + 1]], d = s.positions[s.indices[t + 2]];
        glm::vec3 n = glm::cross(b - a, d - a);
        // The cross product's length is twice the triangle's area. A triangle with no area has no
        // direction to compare, so it is passed over instead of failing on a dot product of zero.
        if (glm::length(n) < 1e-9f) continue;
        // The sum of the three normals is enough, as only the sign of the dot product counts; on
        // curved shapes no single one need match the flat face.
        glm::vec3 vn = s.normals[s.indices[t]] + s.normals[s.indices[t + 1]] + s.normals[s.indices[t + 2]];
        EXPECT_GT(glm::dot(n, vn), 0.f) << c.name << " triangle " << t / 3;
    }
}

// The counts follow from the cuts: the open cylinder has 32 sides * 2 = 64 triangles, the capped
// one 40 * 2 + 2 * 40 = 160, the cone with one cap 8 * 2 + 8 = 24, the torus 48 * 8 * 2 = 768. The
// torus's height comes from its two radii: (6 - 5.45) / 2 = 0.275. The lambda at the end turns
// each row's name into the test's name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshBuilders,
    ::testing::Values(
        BuilderCase{"box",
                    [] {
                        return kv::Mesh::box({2, 4, 6});
                    },
                    12,
                    {-1, -2, -3},
                    {1, 2, 3}},
        // open cylinder of the beacon column: 32 sides, one ring, no caps
        BuilderCase{"open_cylinder",
                    [] { return kv::Mesh::cylinder(6, 6, 50, 32, 1, false, false); },
                    64,
                    {-6, -25, -6},
                    {6, 25, 6}},
        BuilderCase{"capped_cylinder",
                    [] { return kv::Mesh::cylinder(6, 6, 0.02f, 40, 1); },
                    160,
                    {-6, -0.01f, -6},
                    {6, 0.01f, 6}},
        BuilderCase{"cone",
                    [] { return kv::Mesh::cylinder(0.2f, 0.27f, 1.2f, 8, 1, true, false); },
                    24,
                    {-0.27f, -0.6f, -0.27f},
                    {0.27f, 0.6f, 0.27f}},
        BuilderCase{"plane",
                    [] {
                        return kv::Mesh::plane({17, 17});
                    },
                    2,
                    {-8.5f, 0, -8.5f},
                    {8.5f, 0, 8.5f}},
        BuilderCase{"plane_cut",
                    [] {
                        // The last two numbers are extra cuts, not cells: 3 and 1 give 4 * 2 cells
                        // of two triangles each, 16 in all.
                        return kv::Mesh::plane({4, 2}, 3, 1);
                    },
                    16,
                    {-2, 0, -1},
                    {2, 0, 1}},
        BuilderCase{"quad",
                    [] {
                        return kv::Mesh::quad({4.6f, 4.6f});
                    },
                    2,
                    {-2.3f, -2.3f, 0},
                    {2.3f, 2.3f, 0}},
        BuilderCase{"sphere",
                    [] { return kv::Mesh::sphere(0.15f, 0.3f, 8, 4); },
                    48,
                    {-0.15f, -0.15f, -0.15f},
                    {0.15f, 0.15f, 0.15f}},
        BuilderCase{"capsule",
                    [] { return kv::Mesh::capsule(0.23f, 1.2f, 8, 2); },
                    64,
                    {-0.23f, -0.6f, -0.23f},
                    {0.23f, 0.6f, 0.23f}},
        BuilderCase{
            "torus", [] { return kv::Mesh::torus(5.45f, 6.f, 48, 8); }, 768, {-6, -0.275f, -6}, {6, 0.275f, 6}}),
    [](const ::testing::TestParamInfo<BuilderCase>& param_info) { return std::string(param_info.param.name); });

TEST(MeshSurface, AppendOffsetsIndicesAndTransformsPositions) {
    kv::Surface body = kv::Mesh::box_surface({1, 1, 1});
    kv::Surface head = kv::Mesh::sphere_surface(0.5f, 1.f, 8, 4);
    // Taken before the append, which changes the size.
    size_t body_vertices = body.positions.size();
    body.append(head, glm::translate(glm::mat4(1.f), {0, 2, 0}));
    EXPECT_TRUE(body.is_consistent());
    EXPECT_EQ(body.positions.size(), body_vertices + head.positions.size());
    // The sphere's top is at 0.5 and moves up by 2, to 2.5; without the transform the highest
    // point would stay at 0.5.
    EXPECT_NEAR(body.aabb().max.y, 2.5f, 1e-5f);
    EXPECT_EQ(body.triangle_count(), 12u + head.triangle_count());
}

TEST(MeshSurface, AppendIntoAnEmptySurfaceKeepsEveryAttribute) {
    kv::Surface head = kv::Mesh::sphere_surface(0.5f, 1.f, 8, 4);
    // A colour for each vertex, as a shorter array would not match the positions.
    head.colors.assign(head.positions.size(), glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
    kv::Surface merged;
    merged.append(head, glm::mat4(1.f));
    EXPECT_TRUE(merged.is_consistent());
    EXPECT_EQ(merged.normals.size(), head.positions.size());
    EXPECT_EQ(merged.uvs.size(), head.positions.size());
    // Asserted so that `colors[0]` is not read from an empty array.
    ASSERT_EQ(merged.colors.size(), head.positions.size());
    EXPECT_FLOAT_EQ(merged.colors[0].y, 0.4f);
}

// A list of surfaces that grows (a mesh's, a chunk's road cells) moves them: each keeps the
// storage of its arrays instead of being copied into new ones.
TEST(MeshSurface, AGrowingListMovesSurfacesWithoutCopyingTheirArrays) {
    // A growing std::vector moves its elements only if their move constructor cannot throw;
    // otherwise it copies any type that can be copied. A member added to Surface without such a
    // move would bring the copies back.
    EXPECT_TRUE(std::is_nothrow_move_constructible_v<kv::Surface>);
    // No reserve here: the list has to outgrow its storage several times for the test to mean
    // anything.
    std::vector<kv::Surface> list;
    std::vector<const glm::vec3*> storage;
    for (int i = 0; i < 9; ++i) {
        kv::Surface s = kv::Mesh::box_surface({1.f, float(i + 1), 1.f});
        // The address is noted before the push, which leaves `s` empty.
        storage.push_back(s.positions.data());
        list.push_back(std::move(s));
    }
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].positions.data(), storage[i]) << "surface " << i;
        // Each box has its own height, so a mixed-up order shows too: surface 3 is 4 high and
        // reaches 2.
        EXPECT_FLOAT_EQ(list[i].aabb().max.y, float(i + 1) / 2.f);
    }
}

// A mesh keeps its surfaces for its whole life: none of the room left spare while building
// the arrays stays with them.
TEST(MeshSurface, AMeshKeepsItsSurfacesArraysAtTheirSizes) {
    kv::Surface s;
    s.positions.reserve(4096);
    s.normals.reserve(4096);
    s.uvs.reserve(4096);
    s.uv2s.reserve(4096);
    s.colors.reserve(4096);
    s.indices.reserve(4096);
    for (int i = 0; i < 3; ++i) {
        s.positions.emplace_back(float(i), 0.f, 0.f);
        s.normals.emplace_back(0.f, 1.f, 0.f);
        s.uvs.emplace_back(float(i), 0.f);
        s.uv2s.emplace_back(0.f, float(i));
        s.colors.emplace_back(1.f);
        // The indices run 2, 1, 0, so the check of `indices[0]` at the end tells kept contents
        // from a fresh 0, 1, 2.
        s.indices.push_back(uint32_t(2 - i));
    }
    kv::Mesh mesh;
    // Moved in with room for 4096 elements in each array, so the spare room does reach the mesh
    // and has to be dropped there.
    mesh.add_surface(std::move(s));
    const kv::Surface& kept = mesh.surface(0);
    EXPECT_EQ(kept.positions.capacity(), 3u);
    EXPECT_EQ(kept.normals.capacity(), 3u);
    EXPECT_EQ(kept.uvs.capacity(), 3u);
    EXPECT_EQ(kept.uv2s.capacity(), 3u);
    EXPECT_EQ(kept.colors.capacity(), 3u);
    EXPECT_EQ(kept.indices.capacity(), 3u);
    EXPECT_TRUE(kept.is_consistent());
    EXPECT_FLOAT_EQ(kept.positions[2].x, 2.f);
    EXPECT_EQ(kept.indices[0], 2u);
}

// GPU objects belong to the resource that moved: the handle left behind releases none of them.
TEST(GpuHandleMove, TheObjectsGoWithTheMovedHandle) {
    // Object 7 passes from `first` to `moved` to `older` to `taken`, while object 9 is released
    // when `older` is assigned over. The three inner handles then die holding nothing, so the
    // first list has 9 alone, and 7 follows only when `taken` goes.
    const uint64_t context = kv::gpu_context_begin();
    {
        kv::GpuHandle taken;
        {
            kv::GpuHandle first;
            first.in(context).objects.push_back({kv::GpuKind::BUFFER, 7, 64});
            kv::GpuHandle moved(std::move(first));
            kv::GpuHandle older;
            older.in(context).objects.push_back({kv::GpuKind::BUFFER, 9, 32});
            older = std::move(moved); // what it held before is released
            taken = std::move(older);
        }
        const std::vector<kv::GpuObject> released = kv::gpu_take_released(context);
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(released[0].id, 9u);
        ASSERT_EQ(taken.in(context).objects.size(), 1u);
        EXPECT_EQ(taken.in(context).objects[0].id, 7u);
    }
    // Just one object again: taking the list the first time emptied it, so 9 is not handed out
    // twice.
    const std::vector<kv::GpuObject> released = kv::gpu_take_released(context);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].id, 7u);
    kv::gpu_context_end(context);
}

// The unit box reaches 0.5 around each instance, so the ones at x = -10 and z = 20 give -10.5 and
// 20.5. Drawing only the first two leaves out instance 2, and the far z falls back to 0.5.
TEST(MultiMeshBounds, CoverEveryDrawnInstanceAndFollowChanges) {
    kv::MultiMesh mm;
    mm.mesh = kv::Mesh::box({1, 1, 1});
    mm.set_instance_count(3);
    mm.set_instance_transform(0, glm::translate(glm::mat4(1.f), {-10, 0, 0}));
    mm.set_instance_transform(2, glm::translate(glm::mat4(1.f), {0, 0, 20}));
    EXPECT_NEAR(mm.aabb().min.x, -10.5f, 1e-5f);
    EXPECT_NEAR(mm.aabb().max.z, 20.5f, 1e-5f);
    // A plain field with no setter to announce the change: the bounds have to notice the new count
    // when next asked.
    mm.visible_instance_count = 2;
    EXPECT_NEAR(mm.aabb().max.z, 0.5f, 1e-5f);
}

// Bounds worked out afresh from the positions, against the kept ones, after each change of
// a node, an ancestor, a mesh (through edit_surface) or a multimesh.
TEST(WorldBounds, KeptBoundsFollowEveryChangeOfNodeMeshAndInstances) {
    // The steps build on each other and run in order. Bounds are read after every one, so each
    // change meets bounds already worked out for the state before it, and stale ones would show.
    kv::Node3D parent("Parent");
    auto* single = parent.add_new_child<kv::MeshInstance3D>("Single", kv::Mesh::box({2, 2, 2}));
    auto mm = std::make_shared<kv::MultiMesh>();
    mm->mesh = kv::Mesh::box({1, 1, 1});
    mm->set_instance_count(2);
    auto* many = parent.add_new_child<kv::MultiMeshInstance3D>("Many", mm);
    auto mesh_box = [](const kv::Mesh& m, const glm::mat4& t) {
        kv::Aabb b;
        for (size_t i = 0; i < m.surface_count(); ++i)
            for (const glm::vec3& p : m.surface(i).positions)
                b.expand(glm::vec3(t * glm::vec4(p, 1.f)));
        return b;
    };
    auto fresh = [&](const kv::VisualInstance3D* n) {
        // The parent is the root here, so these two transforms make up the whole world transform.
        const glm::mat4 g = parent.transform() * n->transform();
        if (n == single) return mesh_box(*single->mesh(), g);
        kv::Aabb b;
        for (size_t i = 0; i < mm->drawn_count(); ++i)
            b.merge(mesh_box(*mm->mesh, g * mm->instance_transform(i)));
        return b;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The first step changes nothing and gets the bounds worked out once before the real changes
    // begin.
    const std::vector<Step> steps = {
        {"nothing yet", [] {}},
        {"the parent moves",
         [&] {
             parent.set_position({10.f, 0.f, 0.f});
         }},
        {"the node turns", [&] { single->set_yaw(0.7f); }},
        {"a surface is edited",
         [&] {
             // The position is written after `edit_surface` has returned, so the call itself has
             // to count as the change.
             single->mesh()->edit_surface(0).positions[0] = {0.f, 9.f, 0.f};
         }},
        {"another mesh",
         [&] {
             single->set_mesh(kv::Mesh::box({6, 1, 1}));
         }},
        {"a surface is added",
         [&] {
             // The added box is 30 high and centred, so the top rises from 0.5 to 15.
             single->mesh()->add_surface(kv::Mesh::box_surface({1, 30, 1}));
         }},
        {"an instance moves",
         [&] {
             mm->set_instance_transform(1, glm::translate(glm::mat4(1.f), {0, 0, -40}));
         }},
        {"fewer instances drawn", [&] { mm->visible_instance_count = 1; }},
        {"the multimesh's mesh is swapped",
         [&] {
             // Another plain field: the swap is made without any call on the multimesh or its
             // node.
             mm->mesh = kv::Mesh::box({8, 8, 8});
         }},
    };
    for (const Step& step : steps) {
        step.act();
        // Both nodes are checked after every step, so a change to one that disturbs the other is
        // caught as well. The casts give the list a single element type.
        for (const kv::VisualInstance3D* n :
             {static_cast<const kv::VisualInstance3D*>(single), static_cast<const kv::VisualInstance3D*>(many)}) {
            const kv::Aabb want = fresh(n), got = n->world_aabb();
            // Bounds that are not valid have no corners worth comparing, so the test stops here.
            ASSERT_TRUE(got.valid) << step.what;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got.min[k], want.min[k], 1e-4f) << step.what << ": " << n->name();
                EXPECT_NEAR(got.max[k], want.max[k], 1e-4f) << step.what << ": " << n->name();
            }
        }
    }
}

TEST(RadialGradient, CentreEdgeAndCornersFollowTheStops) {
    // The light-pool gradient: 0: 1.0, 0.2: 0.68, 0.55: 0.24, 1.0: 0.0.
    std::vector<kv::GradientStop> stops = {{0.f, glm::vec4(1.f)},
                                           {0.2f, glm::vec4(0.68f, 0.68f, 0.68f, 1.f)},
                                           {0.55f, glm::vec4(0.24f, 0.24f, 0.24f, 1.f)},
                                           {1.f, glm::vec4(0.f, 0.f, 0.f, 1.f)}};
    kv::Image img = kv::make_radial_gradient(128, stops);
    EXPECT_GE(img.pixel(64, 64).r, 250);
    EXPECT_EQ(img.pixel(0, 0), glm::u8vec4(0, 0, 0, 255)); // corner beyond the last stop
    EXPECT_LE(img.pixel(0, 64).r, 3);                      // middle of an edge: stop 1
    // 13 pixels of the 64 from centre to edge is 0.203, just past the stop at 0.2; the tolerance
    // of 6 covers that and the rounding to bytes.
    EXPECT_NEAR(img.pixel(64 + 13, 64).r, 0.68 * 255, 6);  // 0.2 of the way
    // 0.375 lies halfway between the stops at 0.2 and 0.55: (0.68 + 0.24) / 2 = 0.46.
    EXPECT_NEAR(kv::sample_gradient(stops, 0.375f).r, 0.46f, 1e-4f);
}

} // namespace
