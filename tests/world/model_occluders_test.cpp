/*
 * Checks which surfaces ModelOccluders::of accepts as a solid box and what occluder it derives
 * from them. The meshes are built in memory from box_faces, which can leave out chosen faces of a
 * box. The first test looks only at whether a result comes back. The second follows one solid
 * through a turned and moved node and compares the centre, half-axes and local bounds.
 */
#include "src/world/model_occluders.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"

namespace korvane {
namespace {

// A box's surface with its faces kept where `keep(face)` (0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z).
template <class Keep> kv::Surface box_faces(const glm::vec3& size, Keep keep) {
    const kv::Surface whole = kv::Mesh::box(size)->surface(0);
    kv::Surface out;
    for (size_t t = 0; t + 2 < whole.indices.size(); t += 3) {
        // The first corner's normal stands for the whole triangle. A normal of (0, -1, 0) gives
        // axis 1 and a negative sign, so 2 * 1 + 0 = face 2, the bottom.
        const glm::vec3 n = whole.normals[whole.indices[t]];
        const int axis = std::abs(n.x) > 0.5f ? 0 : std::abs(n.y) > 0.5f ? 1 : 2;
        if (!keep(2 * axis + (n[axis] > 0.f ? 1 : 0))) continue;
        for (size_t k = t; k < t + 3; ++k) {
            // The index goes in before its position, so the current size is the slot the vertex is
            // about to fill. The copied triangles share no vertices.
            out.indices.push_back(uint32_t(out.positions.size()));
            out.positions.push_back(whole.positions[whole.indices[k]]);
            out.normals.push_back(whole.normals[whole.indices[k]]);
        }
    }
    return out;
}

TEST(ModelOccluders, OnlyAClosedBoxTallEnoughIsASolid) {
    const glm::vec3 size(8.f, 6.f, 4.f);
    kv::Surface gabled = box_faces(size, [](int) { return true; });
    // The size is read before the push below, so the third index names the added point.
    gabled.indices.insert(gabled.indices.end(), {0u, 1u, uint32_t(gabled.positions.size())});
    gabled.positions.push_back({0.f, 5.f, 0.f}); // a ridge inside the box: not at a corner
    gabled.normals.push_back({0.f, 1.f, 0.f});
    struct Case {
        const char* what;
        kv::Surface surface;
        bool solid;
    };
    const Case cases[] = {
        {"closed box", box_faces(size, [](int) { return true; }), true},
        {"no bottom", box_faces(size, [](int f) { return f != 2; }), true},
        {"no top", box_faces(size, [](int f) { return f != 3; }), false},
        {"open side", box_faces(size, [](int f) { return f != 5; }), false},
        {"a point off the corners", gabled, false},
        {"too low", box_faces({8.f, 2.5f, 4.f}, [](int) { return true; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = std::make_shared<kv::Mesh>();
        mesh->add_surface(c.surface);
        kv::MeshInstance3D node("Body", mesh);
        EXPECT_EQ(ModelOccluders::of(node).has_value(), c.solid);
    }
}

TEST(ModelOccluders, TheLargestSolidIsTakenJustInsideAndPlacedAsTheModelStands) {
    // Walls 18 x 10 x 16 and a roof tank 2 x 3.5 x 2 on top, turned a quarter and moved.
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->add_surface(box_faces({18.f, 10.f, 16.f}, [](int) { return true; }));
    kv::Surface tank = box_faces({2.f, 3.5f, 2.f}, [](int) { return true; });
    // Half the walls' height plus half the tank's is 5 + 1.75 = 6.75, so the tank's foot rests on
    // the wall top.
    for (glm::vec3& p : tank.positions)
        p.y += 6.75f;
    mesh->add_surface(std::move(tank));
    // The see-through copy of the walls is no solid.
    mesh->add_surface(box_faces({30.f, 12.f, 30.f}, [](int) { return true; }));
    auto glass = std::make_shared<kv::StandardMaterial>();
    glass->blend = kv::BlendMode::ALPHA;
    // Surface 2 is the third one added. It is larger than the walls, so it would win if its blend
    // mode were ignored.
    mesh->set_surface_material(2, glass);

    kv::Node3D root("Building");
    // The turn applies before the move, so walls centred on the origin end up centred on the
    // translation.
    root.set_transform(glm::translate(glm::mat4(1.f), {100.f, 5.f, -40.f}) *
                       glm::rotate(glm::mat4(1.f), glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f)));
    root.add_new_child<kv::MeshInstance3D>("Body", mesh);
    const std::optional<kv::OccluderBox> box = ModelOccluders::of(root);
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(glm::distance(box->center, glm::vec3(100.f, 5.f, -40.f)), 0.f, 1e-4f);
    const float in = ModelOccluders::INSET_M;
    // The walls' x now runs along -z, their z along x.
    EXPECT_NEAR(glm::distance(box->half[0], glm::vec3(0.f, 0.f, -(9.f - in))), 0.f, 1e-4f);
    EXPECT_NEAR(glm::distance(box->half[1], glm::vec3(0.f, 5.f - in, 0.f)), 0.f, 1e-4f);
    EXPECT_NEAR(glm::distance(box->half[2], glm::vec3(8.f - in, 0.f, 0.f)), 0.f, 1e-4f);
    // The solid, in the box's own frame, is the whole box.
    EXPECT_NEAR(glm::distance(box->solid.min, glm::vec3(-9.f, -5.f, -8.f)), 0.f, 1e-4f);
    // The inset shortens the half-axes only; these bounds keep the full 18 x 10 x 16.
    EXPECT_NEAR(glm::distance(box->solid.max, glm::vec3(9.f, 5.f, 8.f)), 0.f, 1e-4f);
}

} // namespace
} // namespace korvane
