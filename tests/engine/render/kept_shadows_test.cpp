// The main view keeps its still casters' shadow map from frame to frame and draws only the
// moving casters over it: every frame must look as it does when all its casters are drawn,
// while a caster moves, the camera drives and jumps, a still caster goes and the sun turns.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/shadow_cache.h"
#include "engine/render/standard_material.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "tests/support/gl_test_context.h"

namespace {

const glm::ivec2 SIZE(192, 128);

class KeptShadows : public kv::GlTestContext {
protected:
    // A window as large as the pictures (the main view draws into it).
    static void SetUpTestSuite() { open(SIZE.x, SIZE.y); }
    void TearDown() override {
        if (renderer_) renderer_->set_keep_shadows(true);
    }
    // The frame drawn with the kept map and then again drawing every caster; `redraws` and
    // `shares` count the kept maps drawn at once and the shares of one drawn ahead.
    static std::pair<kv::Image, kv::Image> both(kv::Node& root, int& redraws, int* shares = nullptr) {
        renderer_->set_keep_shadows(true);
        renderer_->render_frame(&root, SIZE);
        redraws += renderer_->stats().shadow_kept_redraws;
        if (shares) *shares += renderer_->stats().shadow_kept_shares;
        kv::Image kept = renderer_->read_screen(SIZE);
        renderer_->set_keep_shadows(false);
        renderer_->render_frame(&root, SIZE);
        return {std::move(kept), renderer_->read_screen(SIZE)};
    }
    // A camera looking down at a ground plane of `ground` (casting nothing) under a sun that
    // casts shadows, with no sky: the sun, for the test to turn or set.
    static kv::DirectionalLight3D* small_scene(kv::Node& root, const std::shared_ptr<kv::StandardMaterial>& ground) {
        auto* env = root.add_new_child<kv::WorldEnvironment>("Env");
        env->environment = std::make_shared<kv::Environment>();
        env->environment->draw_sky = false;
        auto* camera = root.add_new_child<kv::Camera3D>("Camera");
        camera->current = true;
        camera->set_position({0.f, 6.f, 20.f});
        camera->look_at({0.f, 0.f, 0.f});
        auto* sun = root.add_new_child<kv::DirectionalLight3D>("Sun");
        sun->shadows = true;
        sun->shadow_max_distance_m = 60.f;
        sun->aim(35.f, 40.f);
        root.add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({200.f, 200.f}, 10, 10), ground)->cast_shadow =
            kv::ShadowCasting::OFF;
        return sun;
    }
};

TEST_F(KeptShadows, EveryFrameLooksAsWhenAllItsCastersAreDrawn) {
    kv::Node root("Root");
    auto* env = root.add_new_child<kv::WorldEnvironment>("Env");
    env->environment = std::make_shared<kv::Environment>();
    env->environment->ambient_color = {1.f, 1.f, 1.f};
    env->environment->ambient_energy = 0.15f;
    env->environment->draw_sky = false;
    auto* camera = root.add_new_child<kv::Camera3D>("Camera");
    camera->current = true;
    auto* sun = root.add_new_child<kv::DirectionalLight3D>("Sun");
    sun->shadows = true;
    sun->shadow_max_distance_m = 60.f;
    sun->aim(35.f, 40.f);

    auto white = std::make_shared<kv::StandardMaterial>();
    white->albedo = {1.f, 1.f, 1.f, 1.f};
    auto red = std::make_shared<kv::StandardMaterial>();
    red->albedo = {1.f, 0.2f, 0.2f, 1.f};
    root.add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({400.f, 400.f}, 20, 20), white)->cast_shadow =
        kv::ShadowCasting::OFF;
    // Still blocks along the street on both sides, some as copies of one multimesh.
    std::vector<kv::MeshInstance3D*> blocks;
    for (int i = 0; i < 12; ++i) {
        auto* b =
            root.add_new_child<kv::MeshInstance3D>("Block", kv::Mesh::box({6.f, 8.f + float(i % 3) * 4.f, 6.f}), white);
        b->set_position({-60.f + 14.f * float(i), 4.f, i % 2 ? -14.f : 10.f});
        blocks.push_back(b);
    }
    auto posts = std::make_shared<kv::MultiMesh>();
    posts->mesh = kv::Mesh::box({0.6f, 5.f, 0.6f});
    posts->set_instance_count(30);
    for (size_t i = 0; i < 30; ++i)
        posts->set_instance_transform(i, glm::translate(glm::mat4(1.f), {-70.f + 6.f * float(i), 2.5f, -5.f}));
    auto* post_row = root.add_new_child<kv::MultiMeshInstance3D>("Posts", posts, white);
    // A moving car that must leave no shadow behind.
    auto* car = root.add_new_child<kv::MeshInstance3D>("Car", kv::Mesh::box({4.f, 1.6f, 2.f}), red);

    int redraws = 0;
    glm::vec3 eye(-50.f, 3.f, 2.f);
    // One frame on: the camera drives on and the car keeps ahead of it, jostling; then the
    // frame drawn both ways.
    auto drive_and_check = [&](int frame) {
        eye.x += 0.4f;
        camera->set_position(eye);
        camera->look_at(eye + glm::vec3(20.f, -2.f, -6.f));
        car->set_position(eye + glm::vec3(8.f + 0.3f * float(frame % 7), -2.2f, -1.f));
        const auto [kept, direct] = both(root, redraws);
        // Only the depth steps differ (the kept map's depth range is a little longer).
        EXPECT_LT(kv::Image::differing_share(kept, direct, 24), 0.002) << "frame " << frame;
        if (::testing::Test::HasFailure() && std::getenv("KORVANE_SHOT_DIR")) {
            kept.save_png(std::string(std::getenv("KORVANE_SHOT_DIR")) + "/kept_" + std::to_string(frame) + ".png");
            direct.save_png(std::string(std::getenv("KORVANE_SHOT_DIR")) + "/direct_" + std::to_string(frame) + ".png");
        }
    };
    int frame = 0;
    for (; frame < 60; ++frame) {
        if (frame == 30) eye.x += 90.f;                 // a jump beyond the kept map
        if (frame == 40) blocks[6]->set_visible(false); // a still caster goes
        if (frame == 50) sun->aim(33.f, 42.f);          // the sun turns
        drive_and_check(frame);
    }
    // The kept map was drawn at the start (once the blocks had stayed still), after the jump,
    // when the block went and when the sun turned, and not in between.
    EXPECT_GE(redraws, 4);
    EXPECT_LE(redraws, 6);

    // Far away with nothing still to cast: the kept map placed there holds nothing, not what
    // the street left in it, once the car comes back.
    for (kv::MeshInstance3D* b : blocks)
        b->set_visible(false);
    post_row->set_visible(false);
    car->set_visible(false);
    // Across the sun's rays, so that the depths the street left would still fall on the ground.
    const glm::vec3 across = glm::normalize(glm::cross(sun->direction(), glm::vec3(0.f, 1.f, 0.f)));
    eye += across * 300.f;
    for (; frame < 90; ++frame) {
        if (frame == 80) car->set_visible(true);
        drive_and_check(frame);
    }
}

// A view driving on has its next kept map drawn ahead a share a frame: the frames copy from
// whole maps only and look as when all their casters are drawn, across the switches; the
// same frame drawn again pass by pass draws no share.
TEST_F(KeptShadows, ANextMapDrawnAShareAFrameLooksAsOneDrawnAtOnce) {
    kv::Node root("Root");
    const auto white = std::make_shared<kv::StandardMaterial>();
    small_scene(root, white);
    auto* camera = root.find_child_as<kv::Camera3D>("Camera");
    for (int i = 0; i < 40; ++i) {
        auto* b =
            root.add_new_child<kv::MeshInstance3D>("Block", kv::Mesh::box({4.f, 6.f + float(i % 4) * 3.f, 4.f}), white);
        b->set_position({-40.f + 9.f * float(i), 3.f, i % 2 ? -10.f : 8.f});
    }
    int redraws = 0, shares = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const glm::vec3 eye(-40.f + 2.5f * float(frame), 5.f, 2.f);
        camera->set_position(eye);
        camera->look_at(eye + glm::vec3(20.f, -3.f, -4.f));
        const auto [kept, direct] = both(root, redraws, &shares);
        EXPECT_LT(kv::Image::differing_share(kept, direct, 24), 0.002) << "frame " << frame;
        if (frame % 3 == 0) { // drawn again pass by pass, as the frame benchmarks do: no share
            renderer_->set_keep_shadows(true);
            renderer_->set_pass_timing(kv::PassTiming::FINISH);
            renderer_->render_frame(&root, SIZE);
            renderer_->set_pass_timing(kv::PassTiming::OFF);
            EXPECT_EQ(renderer_->stats().shadow_kept_shares, 0) << "frame " << frame;
        }
    }
    EXPECT_GE(shares, 2 * kv::ShadowCache::SHARES);
    EXPECT_LE(redraws, 2);
}

// Copies that a cull margin grows (fixed bounds with room to spare) but that nothing moves are
// still casters: once kept, a frame draws none of them into its map, and looks the same.
TEST_F(KeptShadows, StillCopiesWithACullMarginAreDrawnOnlyIntoTheKeptMap) {
    kv::Node root("Root");
    const auto white = std::make_shared<kv::StandardMaterial>();
    small_scene(root, white);
    auto posts = std::make_shared<kv::MultiMesh>();
    posts->mesh = kv::Mesh::box({0.6f, 5.f, 0.6f});
    posts->set_instance_count(12);
    for (size_t i = 0; i < 12; ++i)
        posts->set_instance_transform(i, glm::translate(glm::mat4(1.f), {-12.f + 2.f * float(i), 2.5f, 0.f}));
    root.add_new_child<kv::MultiMeshInstance3D>("Posts", posts, white)->extra_cull_margin_m = 0.5f;

    int redraws = 0;
    for (int frame = 0; frame < kv::VisualInstance3D::STILL_CALLS + 2; ++frame)
        both(root, redraws);
    renderer_->set_keep_shadows(true);
    renderer_->render_frame(&root, SIZE);
    EXPECT_EQ(renderer_->stats().shadow_kept_redraws, 0);
    EXPECT_EQ(renderer_->stats().shadow_triangles, 0);
    EXPECT_GE(redraws, 1);
    const auto [kept, direct] = both(root, redraws);
    EXPECT_LT(kv::Image::differing_share(kept, direct, 24), 0.002);
}

// Frames behind a set sun that can afford the program work get the shadow pass ready: the
// frame the sun comes back in (a shift's first after the menu) builds no program on the spot
// for its casters, of a material no other frame has drawn into a map.
TEST_F(KeptShadows, FramesBehindASetSunReadyTheShadowPassForTheSunsReturn) {
    kv::Node root("Root");
    kv::DirectionalLight3D* sun = small_scene(root, std::make_shared<kv::StandardMaterial>());
    sun->energy = 0.f; // set
    auto own = std::make_shared<kv::ShaderMaterial>(
        "void vertex_stage(inout VertexData v) { v.position.y += 0.25; }\n"
        "void fragment_stage(inout SurfaceData s, FragmentData f) { s.albedo = vec3(0.3, 0.5, 0.9); }\n");
    root.add_new_child<kv::MeshInstance3D>("Block", kv::Mesh::box({3.f, 6.f, 3.f}), own)->set_position({0, 3, 0});

    renderer_->set_frame_budget_ms(1e9);
    for (int frame = 0; frame < 4; ++frame)
        renderer_->render_frame(&root, SIZE);
    sun->energy = 1.f;
    renderer_->render_frame(&root, SIZE);
    const kv::RenderStats s = renderer_->stats();
    renderer_->set_frame_budget_ms(kv::GlRenderer::DEFAULT_FRAME_BUDGET_MS);
    EXPECT_GE(s.shadow_draw_calls, 1);
    EXPECT_EQ(s.programs_built_now, 0);
}

TEST(StayedStill, CountsCallsWithTheSamePlaceAndGeometry) {
    kv::Node root("Root");
    auto* parent = root.add_new_child<kv::Node3D>("Parent");
    auto* block = parent->add_new_child<kv::MeshInstance3D>("Block", kv::Mesh::box({1.f, 1.f, 1.f}));
    auto copies = std::make_shared<kv::MultiMesh>();
    copies->mesh = kv::Mesh::box({1.f, 1.f, 1.f});
    copies->set_instance_count(2);
    auto* group = root.add_new_child<kv::MultiMeshInstance3D>("Group", copies);
    auto settle = [](const kv::VisualInstance3D& n) {
        for (int i = 1; i < kv::VisualInstance3D::STILL_CALLS; ++i)
            EXPECT_FALSE(n.stayed_still()) << n.name() << " call " << i;
        EXPECT_TRUE(n.stayed_still()) << n.name();
    };
    settle(*block);
    settle(*group);
    // The parent set again where it was moves nothing.
    parent->set_transform(parent->transform());
    EXPECT_TRUE(block->stayed_still());
    struct Case {
        const char* what;
        std::function<void()> change;
        const kv::VisualInstance3D* node;
    } cases[] = {
        {"moved",
         [&] {
             block->set_position({0.f, 0.f, 1.f});
         },
         block},
        {"parent moved",
         [&] {
             parent->set_position({2.f, 0.f, 0.f});
         },
         block},
        {"mesh edited",
         [&] {
             block->mesh()->add_surface(kv::Mesh::box_surface({1.f, 2.f, 1.f}));
         },
         block},
        {"copy moved",
         [&] {
             copies->set_instance_transform(1, glm::translate(glm::mat4(1.f), {3.f, 0.f, 0.f}));
         },
         group},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        settle(*c.node); // counted again from the change
    }
}

} // namespace
