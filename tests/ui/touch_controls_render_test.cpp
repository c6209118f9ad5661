// Renders the driving HUD with the touch controls over the grid town (GL backend, offscreen,
// 2400 x 1080, "--touch"): every button's face shows on the picture, a held button changes
// its face, and the road ahead stays clear. With KORVANE_SHOT_DIR set, the pictures are also
// written there.

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/gpu_handle.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/ui/game_notifier.h"
#include "src/ui/guidance.h"
#include "src/ui/hud.h"
#include "src/ui/pause_overlay.h"
#include "src/ui/touch_controls.h"
#include "src/ui/ui.h"
#include "src/world/world_root.h"
#include "tests/support/gl_test_context.h"

namespace korvane {
namespace {

// The comma expression calls gpu_release_queue() while this file's statics are initialised, before
// any test runs. Statics are destroyed in reverse order of construction, so a static built by this
// call outlives those finished after it.
const bool RELEASE_QUEUE_FIRST = (kv::gpu_release_queue(), true);

class TouchControlsRender : public kv::GlTestContext {
protected:
    // The flags and launch options are shared by the whole process; resetting them keeps touch
    // mode out of later tests.
    void TearDown() override {
        CliFlags::set_test_args({});
        LaunchOptions::publish(LaunchOptions());
    }
    void step() {
        tree.physics_step(1.0 / 60.0);
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    kv::Image shoot(const std::string& name) {
        renderer_->render_viewport(*view);
        kv::Image img = view->get_image();
        if (const char* d = std::getenv("KORVANE_SHOT_DIR")) img.save_png(std::string(d) + "/" + name + ".png");
        return img;
    }
    // Samples every second pixel in both directions, so the count is at most about a quarter of
    // the rectangle's area. A sample counts when its red, green and blue differences add up to
    // more than 24; alpha is ignored.
    static int changed(const kv::Image& a, const kv::Image& b, const kv::Rect2& r) {
        int n = 0;
        for (int y = int(r.position.y); y < int(r.end().y); y += 2)
            for (int x = int(r.position.x); x < int(r.end().x); x += 2) {
                // Signed integers let the difference go below zero instead of wrapping.
                const glm::ivec4 d = glm::ivec4(a.pixel(x, y)) - glm::ivec4(b.pixel(x, y));
                n += std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 24;
            }
        return n;
    }

    kv::SceneTree tree;
    kv::Viewport* view = nullptr;
};

TEST_F(TouchControlsRender, TheButtonsShowOverTheRoadAtTwentyFourHundredByTenEighty) {
    CliFlags::set_test_args({"--district=grid", "--profile=pc", "--touch"});
    LaunchOptions o;
    o.touch = true;
    LaunchOptions::publish(o);
    GameState* game = tree.root()->add_new_child<GameState>();
    auto hub = std::make_unique<Ui>();
    // Has to come before the move below, which leaves hub null. The Ui object stays where it is;
    // only its ownership passes to the tree.
    GameNotifier::provide(hub->parts);
    tree.root()->add_child(std::move(hub));
    Hud::register_scene(tree.registry());
    PauseOverlay::register_scene(tree.registry());
    Guidance::register_scene(tree.registry());
    TouchControls::register_scene(tree.registry());
    view = tree.root()->add_new_child<kv::Viewport>("Shot", glm::ivec2(2400, 1080));
    // Pictures are taken on demand by shoot(), not by the viewport's own updates.
    view->update_mode = kv::ViewportUpdate::DISABLED;
    view->add_new_child<kv::Gui>();
    auto* world = static_cast<WorldRoot*>(view->add_child(WorldRoot::make_grid_scene()));
    ASSERT_TRUE(world->built);
    auto* hud = dynamic_cast<Hud*>(world->hud);
    ASSERT_NE(hud, nullptr);
    game->start_shift();
    for (int i = 0; i < 30; ++i)
        step();
    TouchControls* touch = hud->touch_controls();
    ASSERT_NE(touch, nullptr);
    ASSERT_TRUE(touch->is_visible_in_tree());

    // No step runs between this picture and the next one, so the world stands still and the
    // differences come from the touch controls alone.
    const kv::Image with = shoot("touch_hud_2400x1080");
    touch->set_visible(false);
    const kv::Image without = shoot("touch_hud_2400x1080_without_touch");
    touch->set_visible(true);
    ASSERT_EQ(with.width(), 2400);
    ASSERT_EQ(touch->layout_specs().size(), 9u);
    // Dividing by 4 accounts for the sampling, then 30 percent of the samples must differ: for a
    // 216 x 216 button, 3499 of 11664.
    for (const TouchButtonSpec& s : touch->layout_specs())
        EXPECT_GT(changed(with, without, s.rect), int(s.rect.size.x * s.rect.size.y / 4.f * 0.3f)) << s.id;
    // The road ahead stays clear of the buttons.
    EXPECT_EQ(changed(with, without, kv::Rect2(0.3f * 2400, 0.2f * 1080, 0.4f * 2400, 0.8f * 1080)), 0);

    // A finger on the gas paints its face in the accent colour.
    const glm::vec2 gas = touch->button_rect("gas").center();
    tree.dispatch_input(kv::InputEvent::touch(0, true, gas.x, gas.y));
    step();
    // One step after the press the world has moved as well, but the comparison is limited to the
    // button's rectangle.
    const kv::Image held = shoot("touch_hud_2400x1080_gas_held");
    EXPECT_GT(changed(held, with, touch->button_rect("gas")), 100);
    tree.dispatch_input(kv::InputEvent::touch(0, false, gas.x, gas.y));
}

} // namespace
} // namespace korvane
