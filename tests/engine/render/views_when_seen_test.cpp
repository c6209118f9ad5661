// 2D views drawn when seen (Viewport::render_when_seen), with a renderer told to leave unseen
// views: one whose texture an item in the view samples is drawn before that item; the others
// wait for a frame that shows them or for draw_waiting_views; views without the flag, and every
// view under a renderer left as it is, draw when due as before.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"

namespace {

const glm::ivec2 SIZE(64, 64);

class ViewsWhenSeen : public kv::GlTestContext {
protected:
    static void SetUpTestSuite() { open(SIZE.x, SIZE.y); }

    void SetUp() override {
        GlTestContext::SetUp();
        if (IsSkipped()) return;
        auto* env = root.add_new_child<kv::WorldEnvironment>("Env");
        env->environment = std::make_shared<kv::Environment>();
        env->environment->draw_sky = false;
        env->environment->background_color = {0.f, 0.f, 0.f};
        auto* camera = root.add_new_child<kv::Camera3D>("Camera");
        camera->set_position({0.f, 0.f, 3.f});
        camera->look_at({0.f, 0.f, 0.f});
    }

    struct Face {
        kv::Viewport* view;
        kv::MeshInstance3D* quad;
    };
    // A flat face showing a green ONCE 2D view, at `x` (0: in the middle of the picture; far to
    // the side: out of view).
    Face face(const char* name, float x, bool when_seen = true) {
        auto* view = root.add_new_child<kv::Viewport>(name, glm::ivec2(16, 16));
        view->use_3d = false;
        view->update_mode = kv::ViewportUpdate::ONCE;
        view->render_when_seen = when_seen;
        view->clear_color = {0.f, 1.f, 0.f, 1.f};
        auto m = std::make_shared<kv::StandardMaterial>();
        m->unshaded = true;
        m->fog = false;
        m->albedo_texture = view->texture();
        m->cull = kv::CullMode::DISABLED;
        auto* quad = root.add_new_child<kv::MeshInstance3D>(name, kv::Mesh::quad({2.f, 2.f}), m);
        quad->set_position({x, 0.f, 0.f});
        return {view, quad};
    }
    // Whether the middle of the picture shows the view's green (not the white of a blank one).
    static bool green_in_middle(const kv::GlRenderer& r) {
        const glm::u8vec4 p = r.read_screen(SIZE).pixel(SIZE.x / 2, SIZE.y / 2);
        return p.g > 200 && p.r < 60 && p.b < 60;
    }
    std::vector<uint64_t> counts(const std::vector<kv::Viewport*>& views) const {
        std::vector<uint64_t> out;
        for (const kv::Viewport* v : views)
            out.push_back(v->render_count());
        return out;
    }

    kv::Node root{"Root"};
};

TEST_F(ViewsWhenSeen, TheSeenViewDrawsBeforeItsItemAndTheOthersWaitUntilAsked) {
    kv::Viewport* seen = face("Seen", 0.f).view;
    kv::Viewport* aside = face("Aside", 40.f).view;
    kv::Viewport* plain = face("Plain", -40.f, false).view;
    const std::vector<kv::Viewport*> views = {seen, aside, plain};
    renderer_->leave_unseen_views(true);
    renderer_->render_frame(&root, SIZE);
    EXPECT_EQ(counts(views), (std::vector<uint64_t>{1, 0, 1}));
    EXPECT_TRUE(green_in_middle(*renderer_));
    renderer_->draw_waiting_views();
    EXPECT_EQ(counts(views), (std::vector<uint64_t>{1, 1, 1}));
    renderer_->leave_unseen_views(false);
    renderer_->render_frame(&root, SIZE); // each drawn once, as asked
    EXPECT_EQ(counts(views), (std::vector<uint64_t>{1, 1, 1}));
}

TEST_F(ViewsWhenSeen, AWaitingViewThatComesIntoSightDrawsInThatFrame) {
    const Face later = face("Later", 40.f);
    renderer_->leave_unseen_views(true);
    renderer_->render_frame(&root, SIZE);
    ASSERT_EQ(later.view->render_count(), 0u);
    later.quad->set_position({0.f, 0.f, 0.f});
    renderer_->render_frame(&root, SIZE);
    renderer_->leave_unseen_views(false);
    EXPECT_EQ(later.view->render_count(), 1u);
    EXPECT_TRUE(green_in_middle(*renderer_));
}

// Unless told to leave them, a renderer draws every view due, seen or not.
TEST_F(ViewsWhenSeen, ByDefaultEveryViewDueIsDrawn) {
    kv::Viewport* aside = face("Aside", 40.f).view;
    renderer_->render_frame(&root, SIZE);
    EXPECT_EQ(aside->render_count(), 1u);
}

} // namespace
