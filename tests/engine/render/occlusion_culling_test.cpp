// In the main view on the software rasteriser, what a drawn mesh's occluder boxes hide is left
// out, whole nodes and the runs of a large surface alike, and the picture stays the one that
// every item gives; an occluder whose mesh is not drawn, or whose solid holds the camera,
// hides nothing.

#include <memory>

#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_test_context.h"

namespace {

const glm::ivec2 SIZE(128, 72);

class OcclusionCulling : public kv::GlTestContext {
protected:
    static void SetUpTestSuite() { open(SIZE.x, SIZE.y); }

    void SetUp() override {
        GlTestContext::SetUp();
        if (IsSkipped()) return;
        kv::Node* root = tree.root();
        auto* env = root->add_new_child<kv::WorldEnvironment>("Env");
        env->environment = std::make_shared<kv::Environment>();
        env->environment->ambient_color = {1.f, 1.f, 1.f};
        env->environment->ambient_energy = 1.f;
        env->environment->draw_sky = false;
        camera = root->add_new_child<kv::Camera3D>("Camera");
        camera->set_position({0.f, 1.f, 0.f});
        camera->look_at({0.f, 1.f, -10.f});
        camera->current = true;
        // A wall 8 m wide, 6 m high and 2 m thick, 10 m ahead, holding a box a little smaller.
        auto grey = std::make_shared<kv::StandardMaterial>();
        grey->albedo = {0.5f, 0.5f, 0.5f, 1.f};
        wall = root->add_new_child<kv::MeshInstance3D>("Wall", kv::Mesh::box({8.f, 6.f, 2.f}), grey);
        wall->set_position({0.f, 1.f, -11.f});
        auto boxes = std::make_shared<std::vector<kv::OccluderBox>>(1);
        kv::OccluderBox& inner = boxes->front();
        inner.half[0] = {3.9f, 0.f, 0.f};
        inner.half[1] = {0.f, 2.9f, 0.f};
        inner.half[2] = {0.f, 0.f, 0.9f};
        inner.solid = kv::Aabb{{-4.f, -3.f, -1.f}, {4.f, 3.f, 1.f}, true};
        wall->occluders = boxes;
        // Behind it: a red box wholly hidden, and a large ground of many runs reaching past it.
        auto red = std::make_shared<kv::StandardMaterial>();
        red->albedo = {1.f, 0.f, 0.f, 1.f};
        hidden = root->add_new_child<kv::MeshInstance3D>("Hidden", kv::Mesh::box({2.f, 2.f, 2.f}), red);
        hidden->set_position({0.f, 1.f, -30.f});
        auto green = std::make_shared<kv::StandardMaterial>();
        green->albedo = {0.f, 1.f, 0.f, 1.f};
        ground = root->add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({60.f, 120.f}, 59, 119), green);
        ground->set_position({0.f, 0.f, -55.f});
    }
    void TearDown() override {
        if (renderer_) renderer_->set_occlusion_culling(true);
    }

    kv::Image draw(bool occlusion) {
        renderer_->set_occlusion_culling(occlusion);
        renderer_->render_frame(tree.root(), SIZE);
        return renderer_->read_screen(SIZE);
    }

    kv::SceneTree tree;
    kv::Camera3D* camera = nullptr;
    kv::MeshInstance3D *wall = nullptr, *hidden = nullptr, *ground = nullptr;
};

TEST_F(OcclusionCulling, LeavesOutWhatTheWallHidesAndKeepsThePicture) {
    const kv::Image all = draw(false);
    const int64_t all_triangles = renderer_->stats().triangles;
    ASSERT_EQ(renderer_->stats().objects_occluded, 0);
    const kv::Image culled = draw(true);
    EXPECT_EQ(renderer_->stats().occluders_drawn, 1);
    EXPECT_EQ(renderer_->stats().objects_occluded, 1); // the red box
    EXPECT_GT(renderer_->stats().runs_occluded, 0);    // the ground's runs behind the wall
    EXPECT_LT(renderer_->stats().triangles, all_triangles);
    EXPECT_EQ(kv::Image::differing_share(culled, all, 0), 0.0);
}

TEST_F(OcclusionCulling, AnOccluderNotDrawnOrAroundTheCameraHidesNothing) {
    struct Case {
        const char* what;
        glm::vec3 camera;
        bool wall_visible;
    };
    const Case cases[] = {
        {"the wall hidden", {0.f, 1.f, 0.f}, false},
        // Its faces are culled from inside: the camera sees through the wall to the red box.
        {"the camera inside the wall", {0.f, 1.f, -10.5f}, true},
    };
    for (const Case& c : cases) {
        camera->set_position(c.camera);
        camera->look_at(c.camera + glm::vec3(0.f, 0.f, -10.f));
        wall->set_visible(c.wall_visible);
        const kv::Image all = draw(false);
        const kv::Image culled = draw(true);
        EXPECT_EQ(renderer_->stats().occluders_drawn, 0) << c.what;
        EXPECT_EQ(renderer_->stats().objects_occluded, 0) << c.what;
        EXPECT_EQ(kv::Image::differing_share(culled, all, 0), 0.0) << c.what;
        EXPECT_GT(culled.pixel(SIZE.x / 2, SIZE.y / 2).r, 200) << c.what; // the red box shows
    }
}

} // namespace
