// Renders the driving HUD with the touch controls over the grid town (GL backend, offscreen,
// 2400 x 1080, "--touch"): every button's face shows on the picture, a held button changes
// its face, and the road ahead stays clear. With KORVANE_SHOT_DIR set, the pictures are also
// written there.

#include <string>

#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/ui/label.h"
#include "src/app/cli_flags.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hud.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/touch/touch_controls.h"
#include "src/world/world_root.h"
#include "tests/ui/hud/hud_world_render.h"

namespace korvane {
namespace {

class TouchControlsRender : public HudWorldRender {
protected:
    // The grid town at 2400 x 1080 with "--touch" under `profile` ("pc" or "phone"), with the
    // phone's screen when `with_phone`; the shift started and 30 frames run, `touch` set.
    void open_touch_town(const std::string& profile, bool with_phone = false) {
        CliFlags::set_test_args({"--district=grid", "--profile=" + profile, "--touch"});
        LaunchOptions o;
        o.touch = true;
        o.profile = profile;
        LaunchOptions::publish(o);
        if (with_phone)
            open_world(WorldRoot::make_grid_scene(), {2400, 1080},
                       {&Guidance::register_scene, &TouchControls::register_scene, &PhoneScreen::register_scene},
                       [](UiParts& parts) { PhoneModel::provide(parts); });
        else
            open_world(WorldRoot::make_grid_scene(), {2400, 1080},
                       {&Guidance::register_scene, &TouchControls::register_scene});
        if (HasFatalFailure()) return;
        game->start_shift();
        for (int i = 0; i < 30; ++i)
            step();
        touch = hud->touch_controls();
        ASSERT_NE(touch, nullptr);
    }

    TouchControls* touch = nullptr;
};

TEST_F(TouchControlsRender, TheButtonsShowOverTheRoadAtTwentyFourHundredByTenEighty) {
    open_touch_town("pc");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(touch->is_visible_in_tree());

    const kv::Image with = shoot("touch_hud_2400x1080");
    touch->set_visible(false);
    const kv::Image without = shoot("touch_hud_2400x1080_without_touch");
    touch->set_visible(true);
    ASSERT_EQ(with.width(), 2400);
    ASSERT_EQ(touch->layout_specs().size(), 9u);
    for (const TouchButtonSpec& s : touch->layout_specs())
        EXPECT_GT(changed(with, without, s.rect), int(s.rect.size.x * s.rect.size.y / 4.f * 0.3f)) << s.id;
    // The road ahead stays clear of the buttons.
    EXPECT_EQ(changed(with, without, kv::Rect2(0.3f * 2400, 0.2f * 1080, 0.4f * 2400, 0.8f * 1080)), 0);

    // A finger on the gas paints its face in the accent colour.
    const glm::vec2 gas = touch->button_rect("gas").center();
    tree.dispatch_input(kv::InputEvent::touch(0, true, gas.x, gas.y));
    step();
    const kv::Image held = shoot("touch_hud_2400x1080_gas_held");
    EXPECT_GT(changed(held, with, touch->button_rect("gas")), 100);
    tree.dispatch_input(kv::InputEvent::touch(0, false, gas.x, gas.y));
}

// The speed is placed beside the touch buttons at its size: when a wider figure comes ("43"
// after "0"), the block is placed again instead of growing into the brake.
TEST_F(TouchControlsRender, AWiderSpeedOrStreetIsPlacedAgainClearOfTheButtons) {
    open_touch_town("phone");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(touch->is_arranging());
    world->cut_hud_speed_feed();
    auto clear_of_buttons = [this](const std::string& what) {
        const kv::Rect2 speed = hud->element_rect("speed");
        ASSERT_TRUE(speed.has_area()) << what;
        for (const TouchButtonSpec& s : touch->layout_specs())
            EXPECT_FALSE(speed.overlaps(touch->button_rect(s.id))) << what << " against " << s.id;
    };
    for (double kmh : {0.0, 43.2, 128.0}) {
        hud->set_speed_kmh(kmh);
        step();
        clear_of_buttons(std::to_string(kmh) + " km/h");
    }
    // With a street's name the block widens as far as the buttons leave room on its row, or
    // takes a second line, so that "Boulevard de la Liberté" shows whole (it used to keep the
    // speed's width and cut the name to "Boulevar…"); a name too long for both ends with "…".
    // The block stays on its row, clear of the buttons.
    SpeedBlock* block = hud->speed_block;
    kv::Label* label = block->street_label;
    const kv::Rect2 least = hud->element_rect("speed");
    auto place = [&](const std::string& name) {
        block->set_street(name);
        hud->layout_slots();
        step();
        clear_of_buttons(name);
        EXPECT_FLOAT_EQ(hud->element_rect("speed").end().y, least.end().y) << name << " moved the block off its row";
    };
    // Each name shows whole, and placed again, as every wider speed figure does, the block
    // keeps its lines and its size (a name wrapped on several lines once counted them again).
    for (const std::string street : {"Boulevard de la Liberté", "Avenue du Général de Gaulle de Bonanjo"}) {
        place(street);
        const auto lines = label->font()->wrap(street, label->font_size(), int(label->size().x));
        EXPECT_LE(lines.size(), size_t(block->street_lines())) << street << ": " << label->size().x;
        const kv::Rect2 placed = hud->element_rect("speed");
        const int placed_lines = block->street_lines();
        for (int i = 0; i < 2; ++i) {
            hud->layout_slots();
            step();
            EXPECT_EQ(block->street_lines(), placed_lines) << street << ", placed again " << i + 1;
            EXPECT_EQ(hud->element_rect("speed").size, placed.size) << street << ", placed again " << i + 1;
            // The slot is cut to the block (within its margins' rounding): no line more than shown.
            EXPECT_NEAR(hud->slot("bottom_right")->size().y, placed.size.y, 1.f)
                << street << ", placed again " << i + 1;
        }
    }
    const std::string endless(120, 'W');
    place(endless);
    EXPECT_GT(hud->element_rect("speed").size.x, least.size.x + 40.f);
    EXPECT_LT(label->size().x, float(label->font()->measure(endless, label->font_size())));
}

// The open phone panel hides the touch buttons it covers: none shows under it, and they come
// back when it closes.
TEST_F(TouchControlsRender, TheOpenPhoneHidesTheButtonsUnderItsPanel) {
    open_touch_town("phone", true);
    if (HasFatalFailure()) return;
    PhoneModel* phone = PhoneModel::of_hub();
    ASSERT_NE(phone, nullptr);
    ASSERT_NE(hud->phone_overlay, nullptr);
    const size_t all = touch->layout_specs().size();
    phone->open();
    for (int i = 0; i < 30; ++i)
        step();
    ASSERT_TRUE(hud->phone_overlay->is_open());
    const kv::Rect2 panel = hud->phone_overlay->global_rect();
    ASSERT_TRUE(panel.has_area());
    EXPECT_LT(touch->layout_specs().size(), all);
    for (const TouchButtonSpec& s : touch->layout_specs())
        EXPECT_FALSE(s.rect.overlaps(panel)) << s.id;
    phone->close();
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_EQ(touch->layout_specs().size(), all);
}

// Buttons hidden for a while (keys or a pad in use) and shown again take their room back from
// the HUD's slots: the cards' corner goes below the pause button again instead of staying
// where the hidden buttons left it, where a tap on a card's button hit pause.
TEST_F(TouchControlsRender, ButtonsShownAgainPushTheCardsBelowThePauseButton) {
    open_touch_town("pc");
    if (HasFatalFailure()) return;
    const float below_pause = touch->button_rect("pause").position.y + touch->button_rect("pause").size.y;
    ASSERT_GE(hud->slot("top_right")->global_rect().position.y, below_pause);
    touch->set_visible(false);
    hud->layout_slots();
    step();
    ASSERT_LT(hud->slot("top_right")->global_rect().position.y, below_pause);
    touch->set_visible(true);
    step();
    EXPECT_GE(hud->slot("top_right")->global_rect().position.y, below_pause);
}

} // namespace
} // namespace korvane
