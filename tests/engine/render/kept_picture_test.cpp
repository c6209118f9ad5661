// A camera with a picture period: the main view draws its 3D picture anew only once the
// period has passed on its tree's real clock and shows the kept one in between, while the
// 2D over it follows every frame; a new size or camera draws at once, and without a period
// every frame is drawn.

#include <memory>

#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/canvas.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_test_context.h"

namespace {

const glm::ivec2 SIZE(96, 64);

class KeptPicture : public kv::GlTestContext {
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
        env->environment->background_color = {0.f, 0.f, 0.4f};
        camera = root->add_new_child<kv::Camera3D>("Camera");
        camera->set_position({0.f, 0.f, 6.f});
        camera->look_at({0.f, 0.f, 0.f});
        auto red = std::make_shared<kv::StandardMaterial>();
        red->albedo = {1.f, 0.1f, 0.1f, 1.f};
        box = root->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({2.f, 2.f, 2.f}), red);
    }

    // One frame `dt` seconds of real time after the last, with a white square in the top left
    // corner when `marked`; whether it drew the 3D picture anew.
    bool frame(double dt, glm::ivec2 size = SIZE) {
        tree.process_frame(dt, dt);
        overlay.clear();
        if (marked) overlay.draw_rect(kv::Rect2(0.f, 0.f, 8.f, 8.f), {1.f, 1.f, 1.f, 1.f});
        renderer_->render_frame(tree.root(), size, {&overlay});
        return renderer_->stats().main_pictures_drawn > 0;
    }
    // Whether the box shows in the middle of the picture, and the corner square.
    bool box_shows() const { return renderer_->read_screen(SIZE).pixel(SIZE.x / 2, SIZE.y / 2).r > 128; }
    bool mark_shows() const { return renderer_->read_screen(SIZE).pixel(2, 2).g > 200; }

    kv::SceneTree tree;
    kv::Camera3D* camera = nullptr;
    kv::MeshInstance3D* box = nullptr;
    kv::Canvas overlay;
    bool marked = false;
};

TEST_F(KeptPicture, TheKeptPictureShowsUntilThePeriodHasPassedAndThe2DFollowsEveryFrame) {
    // A second box up and to the right, so that a copy turned over or shifted shows.
    auto green = std::make_shared<kv::StandardMaterial>();
    green->albedo = {0.1f, 1.f, 0.1f, 1.f};
    tree.root()
        ->add_new_child<kv::MeshInstance3D>("Corner", kv::Mesh::box({1.f, 1.f, 1.f}), green)
        ->set_position({2.5f, 1.2f, 0.f});
    ASSERT_FALSE(frame(0.0)); // no period: drawn as usual, nothing kept
    const kv::Image direct = renderer_->read_screen(SIZE);
    camera->picture_period_s = 0.05;
    ASSERT_TRUE(frame(1.0 / 60.0)); // the period just set: drawn at once
    // The kept picture copied to the window is the one drawn directly.
    EXPECT_EQ(kv::Image::differing_share(renderer_->read_screen(SIZE), direct, 0), 0.0);

    box->set_visible(false);
    marked = true;
    EXPECT_FALSE(frame(1.0 / 60.0));
    EXPECT_TRUE(box_shows()) << "the kept picture, drawn before the box went";
    EXPECT_TRUE(mark_shows()) << "the 2D of this frame over it";
    EXPECT_FALSE(frame(1.0 / 60.0));
    EXPECT_TRUE(box_shows());
    EXPECT_TRUE(frame(1.0 / 60.0)) << "three sixtieths: the twentieth has passed";
    EXPECT_FALSE(box_shows());
    EXPECT_TRUE(mark_shows());
    marked = false;
    EXPECT_FALSE(frame(1.0 / 60.0));
    EXPECT_FALSE(mark_shows()) << "the 2D is drawn anew every frame, not kept";

    camera->picture_period_s = 0.0;
    box->set_visible(true);
    EXPECT_FALSE(frame(1.0 / 60.0));
    EXPECT_TRUE(box_shows()) << "without a period every frame is drawn";
}

TEST_F(KeptPicture, ANewSizeOrCameraDrawsAtOnce) {
    camera->picture_period_s = 10.0;
    ASSERT_TRUE(frame(0.0));
    EXPECT_FALSE(frame(0.01));
    EXPECT_TRUE(frame(0.01, SIZE - glm::ivec2(16))) << "a smaller window";
    EXPECT_TRUE(frame(0.01)) << "and back";

    // Another camera, the first one no longer current: its own picture at once.
    camera->current = false;
    auto* other = tree.root()->add_new_child<kv::Camera3D>("Other");
    other->set_position({0.f, 0.f, -6.f});
    other->look_at({0.f, 0.f, 0.f});
    other->picture_period_s = 10.0;
    EXPECT_TRUE(frame(0.01));
    EXPECT_FALSE(frame(0.01));
}

} // namespace
