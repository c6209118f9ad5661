// Where a lit pixel looks up the sun's shadow map: pushed off its surface toward the side the
// camera sees. A two-sided face seen from behind must take the sun and the shadows that fall on
// it exactly as a one-sided face in its place, with either count of taps.

#include <cstdlib>
#include <memory>
#include <string>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/render_quality.h"
#include "engine/render/standard_material.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"

namespace {

const glm::ivec2 SIZE(160, 120);

class ShadowLookup : public kv::GlTestContext, public ::testing::WithParamInterface<int> {
protected:
    static void SetUpTestSuite() { open(SIZE.x, SIZE.y); }
    void SetUp() override {
        kv::GlTestContext::SetUp();
        if (IsSkipped()) return;
        saved_ = kv::RenderQuality::current();
        kv::RenderQuality q = saved_;
        q.shadow_taps = GetParam();
        kv::RenderQuality::set_current(q);
    }
    void TearDown() override {
        if (renderer_) kv::RenderQuality::set_current(saved_);
    }

    // A wall facing the sun and the camera, with a post in front of it whose shadow falls on
    // it. `from_behind`: the wall is two-sided and turned round, so the camera sees its back.
    static kv::Image wall(bool from_behind, bool post) {
        kv::Node root("Root");
        auto* env = root.add_new_child<kv::WorldEnvironment>("Env");
        env->environment = std::make_shared<kv::Environment>();
        env->environment->ambient_color = {1.f, 1.f, 1.f};
        env->environment->ambient_energy = 0.1f;
        env->environment->draw_sky = false;
        auto* camera = root.add_new_child<kv::Camera3D>("Camera");
        camera->current = true;
        camera->set_position({0.f, 3.f, 11.f});
        camera->look_at({0.f, 2.5f, 0.f});
        auto* sun = root.add_new_child<kv::DirectionalLight3D>("Sun");
        sun->shadows = true;
        sun->shadow_max_distance_m = 40.f;
        sun->aim(35.f, 160.f); // from in front of the wall, a little to the side
        auto m = std::make_shared<kv::StandardMaterial>();
        m->albedo = {0.9f, 0.85f, 0.8f, 1.f};
        if (from_behind) m->cull = kv::CullMode::DISABLED;
        auto* w = root.add_new_child<kv::MeshInstance3D>("Wall", kv::Mesh::quad({10.f, 6.f}), m);
        w->set_position({0.f, 3.f, 0.f});
        if (from_behind) w->set_yaw(glm::pi<float>());
        if (post) {
            auto grey = std::make_shared<kv::StandardMaterial>();
            auto* p = root.add_new_child<kv::MeshInstance3D>("Post", kv::Mesh::box({0.5f, 4.f, 0.5f}), grey);
            p->set_position({-1.f, 2.f, 2.5f});
        }
        renderer_->render_frame(&root, SIZE);
        kv::Image shot = renderer_->read_screen(SIZE);
        if (const char* dir = std::getenv("KORVANE_SHOT_DIR"))
            shot.save_png(std::string(dir) + "/shadow_lookup_" + std::to_string(GetParam()) +
                          (from_behind ? "_back" : "_front") + (post ? "" : "_bare") + ".png");
        return shot;
    }

    kv::RenderQuality saved_;
};

TEST_P(ShadowLookup, TwoSidedFaceSeenFromBehindTakesSunAndShadowAsAFrontFace) {
    const kv::Image front = wall(false, true);
    ASSERT_GT(kv::Image::differing_share(front, wall(false, false), 16), 0.01); // the post's shadow shows
    const kv::Image back = wall(true, true);
    // Pushed the wrong way, the back's lookups fall behind the wall's own depth: shadowed.
    EXPECT_LT(kv::Image::differing_share(back, front, 4), 0.002);
}

INSTANTIATE_TEST_SUITE_P(Taps, ShadowLookup, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "_taps"; });

} // namespace
