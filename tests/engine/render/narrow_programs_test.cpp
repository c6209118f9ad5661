// The narrower scene programs (no loop over the lamps for an item none reaches, none over the
// directional lights after the first in a view that has one) are built ahead, a few a frame,
// never by the draw that wants one: until then the item draws with its material's general
// program, and the picture is the same either way. The sun setting changes no program on the
// spot; once it has set, the narrower ones leave the shadow map's lookups out.

#include <functional>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

constexpr glm::ivec2 SHOT{160, 120};

class NarrowPrograms : public kv::GlTestContext {
protected:
    // Every frame here can afford the program work, whatever the load of the machine.
    void SetUp() override {
        kv::GlTestContext::SetUp();
        if (renderer_) renderer_->set_frame_budget_ms(1e9);
    }
    void TearDown() override {
        if (renderer_) renderer_->set_frame_budget_ms(kv::GlRenderer::DEFAULT_FRAME_BUDGET_MS);
    }

    static std::shared_ptr<kv::StandardMaterial> box_material() {
        auto m = std::make_shared<kv::StandardMaterial>();
        m->albedo = {0.7f, 0.6f, 0.5f, 1.f};
        m->roughness = 0.4f;
        return m;
    }

    // A sun (and a second one, a fill without highlights, off), a lamp and two boxes of `m`:
    // one in the lamp's reach, one out of it.
    kv::Viewport* lit_scene(kv::Node& root, const std::shared_ptr<kv::StandardMaterial>& m) {
        const kv::test::ShotView shot = kv::test::add_shot_view(root, SHOT, 0.05f);
        shot.camera->set_position({0.f, 8.f, 4.f});
        shot.camera->look_at({0.f, 0.f, 0.f});
        sun = shot.view->add_new_child<kv::DirectionalLight3D>("Sun");
        sun->aim(50.f, 30.f);
        sun->shadows = false;
        fill = shot.view->add_new_child<kv::DirectionalLight3D>("Fill");
        fill->aim(30.f, 210.f);
        fill->shadows = false;
        fill->specular = 0.f;
        fill->energy = 0.f;
        lamp = shot.view->add_new_child<kv::OmniLight3D>("Lamp");
        lamp->set_position({-2.f, 1.5f, 0.f});
        lamp->range_m = 3.f;
        lamp->energy = 3.f;
        for (float x : {-2.f, 3.f}) {
            auto* box = shot.view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({1.5f, 1.f, 1.5f}), m);
            box->set_position({x, 0.5f, 0.f});
        }
        return shot.view;
    }

    // Draws until both boxes take narrower programs (at most `frames` frames); the program work
    // of those frames is summed into `work`.
    void draw_until_narrow(kv::Viewport& view, int frames, kv::RenderStats* work = nullptr) {
        for (int i = 0; i < frames; ++i) {
            renderer_->render_viewport(view);
            const kv::RenderStats& s = renderer_->stats();
            if (work) {
                work->programs_built_now += s.programs_built_now;
                work->programs_built_ahead += s.programs_built_ahead;
            }
            if (s.narrow_draws == 2) return;
        }
        ADD_FAILURE() << "the boxes still draw with the general program after " << frames << " frames";
    }

    kv::DirectionalLight3D* sun = nullptr;
    kv::DirectionalLight3D* fill = nullptr;
    kv::OmniLight3D* lamp = nullptr;
};

bool same_pixels(const kv::Image& a, const kv::Image& b) {
    return a.width() == b.width() && a.height() == b.height() && a.data() == b.data();
}

// The first frame of a new material has none of its narrower programs: it draws with the
// general one, and once they are built the picture does not change by a pixel, with one
// directional light and with two, the lamp reaching one box or neither.
TEST_F(NarrowPrograms, AnItemDrawsTheSamePictureWithItsGeneralProgramAsWithItsNarrowerOne) {
    kv::Node root("Root");
    kv::Viewport* view = lit_scene(root, box_material());
    const kv::Image general = render_shot(*view, "narrow_general");
    EXPECT_EQ(renderer_->stats().narrow_draws, 0);
    EXPECT_GE(renderer_->stats().scene_draw_calls, 2);
    draw_until_narrow(*view, 30);
    EXPECT_TRUE(same_pixels(render_shot(*view, "narrow_one_sun"), general));

    const std::function<void()> changes[] = {
        [&] { fill->energy = 0.6f; }, // two directional lights: the lamp-lit box takes the general one
        [&] { lamp->energy = 0.f; },  // and no lamp: the boxes skip the lamps' loop, not the fill's
        [&] { fill->energy = 0.f; },  // one sun and no lamp: both loops left out
    };
    for (const auto& change : changes) {
        change();
        const kv::Image before = render_shot(*view, "narrow_before");
        // Whichever program each box takes, frame by frame as the narrower ones come.
        for (int i = 0; i < 10; ++i) {
            renderer_->render_viewport(*view);
            EXPECT_TRUE(same_pixels(view->get_image(), before)) << "frame " << i;
        }
    }
    EXPECT_EQ(renderer_->stats().narrow_draws, 2);
}

// Every narrower program of a material is built once by the queue, ahead of the frames that
// switch the lamp and the fill light on and off: none is built on the spot by those frames.
TEST_F(NarrowPrograms, TheQueueBuildsEachNarrowerProgramOnceAndNoneOnTheSpot) {
    // What the queue still holds (the renderer's own default material's programs) first.
    kv::Node empty("Empty");
    const kv::test::ShotView nothing = kv::test::add_shot_view(empty, SHOT);
    for (int i = 0; i < 10; ++i)
        renderer_->render_viewport(*nothing.view);
    kv::Node root("Root");
    auto m = box_material();
    m->fog = false; // a material no other test here draws
    kv::Viewport* view = lit_scene(root, m);
    renderer_->render_viewport(*view);
    const int general_built = renderer_->stats().programs_built_now;
    EXPECT_GE(general_built, 1);
    kv::RenderStats work;
    draw_until_narrow(*view, 30, &work);
    for (int round = 0; round < 2; ++round)
        for (const auto& [fill_energy, lamp_energy] : {std::pair{0.6f, 3.f}, {0.6f, 0.f}, {0.f, 0.f}, {0.f, 3.f}}) {
            fill->energy = fill_energy;
            lamp->energy = lamp_energy;
            for (int i = 0; i < 5; ++i) {
                renderer_->render_viewport(*view);
                work.programs_built_now += renderer_->stats().programs_built_now;
                work.programs_built_ahead += renderer_->stats().programs_built_ahead;
            }
        }
    EXPECT_EQ(work.programs_built_now, 0);
    // Without the lamps, without the fill, without both: three, each once.
    EXPECT_EQ(work.programs_built_ahead, 3);
}

// The narrower programs no item needs yet are drawn once ahead (a warm-up that leaves the
// picture alone), so the frame where the fill light comes on draws its boxes with theirs at
// once and no first draw of a program falls in it.
TEST_F(NarrowPrograms, ANarrowerProgramIsDrawnAheadSoTheFrameThatFirstNeedsItHasItReady) {
    kv::Node root("Root");
    auto m = box_material();
    m->alpha_scissor = 0.1f; // a material of its own here (it cuts nothing out): its programs are new
    kv::Viewport* view = lit_scene(root, m);
    int warmed = 0;
    for (int i = 0; i < 40; ++i) {
        renderer_->render_viewport(*view);
        warmed += renderer_->stats().programs_warmed_up;
    }
    EXPECT_GE(warmed, 1);
    const kv::Image one_sun = view->get_image();
    fill->energy = 0.6f;
    renderer_->render_viewport(*view);
    EXPECT_EQ(renderer_->stats().programs_first_drawn, 0);
    EXPECT_EQ(renderer_->stats().programs_built_now, 0);
    EXPECT_EQ(renderer_->stats().narrow_draws, 1); // the box out of the lamp's reach
    fill->energy = 0.f;
    renderer_->render_viewport(*view);
    EXPECT_TRUE(same_pixels(view->get_image(), one_sun));
}

// A frame that cannot afford the program work (here every frame: a budget of 0) builds no
// queued program and first-draws none: its items keep their general programs and the picture
// stays the same. Once frames can afford it, the narrower programs come in.
TEST_F(NarrowPrograms, AFrameOverItsBudgetBuildsAndFirstDrawsNoProgram) {
    kv::Node root("Root");
    auto m = box_material();
    m->specular = 0.3f; // a material of its own here: its narrower programs were never drawn for it
    kv::Viewport* view = lit_scene(root, m);
    renderer_->set_frame_budget_ms(0.0);
    const kv::Image general = render_shot(*view, "over_budget_general");
    for (int i = 0; i < 20; ++i) {
        renderer_->render_viewport(*view);
        const kv::RenderStats& s = renderer_->stats();
        EXPECT_EQ(s.programs_built_ahead, 0) << "frame " << i;
        EXPECT_EQ(s.programs_first_drawn, 0) << "frame " << i;
        EXPECT_EQ(s.narrow_draws, 0) << "frame " << i;
        EXPECT_GE(s.programs_queued + s.first_draws_waiting, 1) << "frame " << i; // told, not done
    }
    EXPECT_TRUE(same_pixels(view->get_image(), general));

    renderer_->set_frame_budget_ms(1e9);
    draw_until_narrow(*view, 10);
    EXPECT_TRUE(same_pixels(view->get_image(), general));
}

// The sun setting takes the shadow map away: the programs that sample one keep drawing, with a
// neutral shadow, so that frame builds nothing and first-draws nothing, and its picture is the
// one the programs without the map's lookups draw.
TEST_F(NarrowPrograms, TheSunSettingBuildsNoProgramAndDrawsAsWithoutAShadowMap) {
    kv::Node root("Root");
    auto m = box_material();
    m->fog = false;
    m->alpha_scissor = 0.1f; // programs of its own here (it cuts nothing out)
    kv::Viewport* view = lit_scene(root, m);
    sun->shadows = true;
    draw_until_narrow(*view, 30);
    renderer_->set_frame_budget_ms(0.0);
    sun->energy = 0.f;
    fill->energy = 0.6f;
    for (int i = 0; i < 3; ++i) {
        renderer_->render_viewport(*view);
        EXPECT_EQ(renderer_->stats().programs_built_now, 0) << "frame " << i;
        EXPECT_EQ(renderer_->stats().programs_first_drawn, 0) << "frame " << i;
    }
    const kv::Image set = view->get_image();
    sun->shadows = false; // no sun of the view casts: its programs have no lookup at all
    renderer_->set_frame_budget_ms(1e9);
    EXPECT_TRUE(same_pixels(render_shot(*view, "sun_set_no_lookup"), set));
}

// Once the sun has set, the narrower programs leave the map's lookups out in the frames that
// can afford program work: built ahead and first drawn there, never on the spot, while the ones
// with the lookups (a neutral shadow) serve, as they do in the other frames; the picture stays
// the same throughout, and the sun rising again brings back the programs that sample the map.
TEST_F(NarrowPrograms, AfterSunsetTheNarrowerProgramsDropTheShadowLookupsWithoutChangingThePicture) {
    kv::Node root("Root");
    auto m = box_material();
    m->metallic = 0.2f; // a material of its own here: its narrower programs were never drawn for it
    kv::Viewport* view = lit_scene(root, m);
    sun->shadows = true;
    draw_until_narrow(*view, 30);
    EXPECT_EQ(renderer_->stats().lookup_free_draws, 0);
    const kv::Image day = render_shot(*view, "lookups_day");
    sun->energy = 0.f;
    fill->energy = 0.6f;
    renderer_->set_frame_budget_ms(0.0);
    const kv::Image night = render_shot(*view, "lookups_neutral");
    EXPECT_EQ(renderer_->stats().lookup_free_draws, 0);
    renderer_->set_frame_budget_ms(1e9);
    kv::RenderStats work;
    int frames = 0;
    for (; frames < 30 && renderer_->stats().lookup_free_draws < 2; ++frames) {
        renderer_->render_viewport(*view);
        work.programs_built_now += renderer_->stats().programs_built_now;
        EXPECT_TRUE(same_pixels(view->get_image(), night)) << "frame " << frames;
    }
    EXPECT_EQ(renderer_->stats().lookup_free_draws, 2) << "after " << frames << " frames";
    EXPECT_EQ(work.programs_built_now, 0);
    // A frame that cannot afford program work (a drive's) keeps the programs with the lookups.
    renderer_->set_frame_budget_ms(0.0);
    renderer_->render_viewport(*view);
    EXPECT_EQ(renderer_->stats().lookup_free_draws, 0);
    EXPECT_TRUE(same_pixels(view->get_image(), night));
    renderer_->set_frame_budget_ms(1e9);

    sun->energy = 1.f;
    fill->energy = 0.f;
    renderer_->render_viewport(*view);
    EXPECT_EQ(renderer_->stats().lookup_free_draws, 0);
    EXPECT_EQ(renderer_->stats().programs_built_now, 0);
    EXPECT_TRUE(same_pixels(render_shot(*view, "lookups_day_again"), day));
}

} // namespace
