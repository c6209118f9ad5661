// Draw distances measured from another node: the parts of one thing (spread about its origin)
// and the stand-in drawn in their place from afar change over at one distance from that node,
// so at no distance are both drawn or neither, whatever each part's own centre.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

class VisibilityRangeFrom : public kv::GlTestContext {};

TEST_F(VisibilityRangeFrom, PartsAndTheirStandInChangeOverAtOneDistanceFromTheirOwner) {
    kv::Node root("Root");
    const auto [view, camera] = kv::test::add_shot_view(root, {160, 120}, 1.f);
    camera->fov_deg = 60.f;
    const float from = 40.f;

    // Two parts 3 m before and behind the owner's origin (a box of 12 triangles each), and the
    // stand-in: a subdivided box of more triangles, so the count tells which are drawn.
    auto* owner = view->add_new_child<kv::Node3D>("Owner");
    owner->set_position({0.f, 0.f, -from});
    for (float z : {-3.f, 3.f}) {
        auto* part = owner->add_new_child<kv::MeshInstance3D>("Part", kv::Mesh::box({1.f, 1.f, 1.f}));
        part->set_position({0.f, 0.f, z});
        part->visibility_range_end_m = from;
        part->visibility_range_from = owner;
    }
    auto* stand_in = owner->add_new_child<kv::MeshInstance3D>("StandIn", kv::Mesh::sphere(1.f, 2.f, 8, 4));
    stand_in->visibility_range_begin_m = from;
    stand_in->visibility_range_from = owner;
    const int64_t sphere_triangles = int64_t(stand_in->mesh()->triangle_count());
    ASSERT_NE(sphere_triangles, 24);

    struct Case {
        float camera_z; // the owner stands `from` ahead of z 0
        bool near;
    };
    // Near the change-over one part's centre is within `from` of the camera and the other beyond.
    for (const Case c : {Case{-20.f, true}, Case{-1.f, true}, Case{1.f, false}, Case{20.f, false}}) {
        SCOPED_TRACE(testing::Message() << "camera at z " << c.camera_z);
        camera->set_position({0.f, 0.5f, c.camera_z});
        camera->look_at({0.f, 0.5f, c.camera_z - 10.f});
        render_shot(*view, "visibility_range_from");
        EXPECT_EQ(renderer_->stats().triangles, c.near ? 24 : sphere_triangles);
        EXPECT_EQ(stand_in->within_visibility_range(camera->global_position()), !c.near);
    }
}

} // namespace
