// The phone screen: rendering on demand, its pixel size, the clock's minute and the
// translation of phone inputs into the view's own input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/tween.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/ui/phone/phone_rig.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

class PhoneScreenTest : public ::testing::Test {
protected:
    PhoneScreenTest() {
        PhoneScreen::register_scene(rig.session.tree().registry());
        screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
    }
    // Frames until nothing is left to render, counting the renders (at most `limit` frames).
    int64_t renders_over(int frames) {
        const int64_t before = screen->render_requests;
        for (int i = 0; i < frames; ++i)
            rig.frame();
        return screen->render_requests - before;
    }
    void add_apps(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(rig.phone().register_app(scripted("app" + std::to_string(10 + i), &log), 10 + i));
    }

    PhoneRig rig;
    PhoneScreen* screen = nullptr;
    std::vector<std::string> log;
};

TEST_F(PhoneScreenTest, RendersTwoFramesPerChangeAndNothingWhileClosed) {
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->shell, nullptr);
    EXPECT_EQ(screen->name(), "PhoneScreen");
    screen->mark_dirty();
    EXPECT_EQ(renders_over(5), 0);
    rig.phone().open();
    EXPECT_EQ(renders_over(6), 2);
    // Many changes within one frame still give two renders.
    for (int i = 0; i < 5; ++i)
        screen->mark_dirty();
    EXPECT_EQ(renders_over(6), 2);
    // An idle open phone renders nothing.
    EXPECT_EQ(renders_over(30), 0);
}

TEST_F(PhoneScreenTest, ATrackedAnimationRendersEveryFrameUntilTwoAfterItsEnd) {
    rig.phone().open();
    rig.frame();
    rig.frame();
    auto tween = kv::Tween::create(screen);
    tween->tween_interval(0.1);
    screen->track_tween(tween);
    screen->track_tween(tween); // once
    // Every frame of its 0.1 s, then at most two more, then nothing.
    EXPECT_EQ(renders_over(5), 5);
    const int64_t after = renders_over(20);
    EXPECT_GE(after, 1);
    EXPECT_LE(after, 3);
    EXPECT_EQ(renders_over(10), 0);
    // Closing while one runs stops at once and forgets it.
    auto again = kv::Tween::create(screen);
    again->tween_interval(1.0);
    screen->track_tween(again);
    rig.frame();
    rig.phone().close();
    EXPECT_EQ(renders_over(10), 0);
    rig.phone().open();
    EXPECT_EQ(renders_over(10), 2);
}

TEST_F(PhoneScreenTest, NothingRendersWhileTheGameIsPausedAndTheChangeShowsAfter) {
    rig.phone().open();
    renders_over(3);
    rig.session.tree().set_paused(true);
    rig.phone().back(); // the back chain works during a pause
    EXPECT_EQ(rig.phone().state(), PhoneState::CLOSED);
    rig.phone().open();
    EXPECT_EQ(renders_over(5), 0);
    rig.session.tree().set_paused(false);
    EXPECT_EQ(renders_over(5), 2);
}

TEST_F(PhoneScreenTest, PixelSizeFollowsTheRenderScaleWithinBounds) {
    struct Case {
        double scale;
        glm::ivec2 asked;
        glm::ivec2 size;
    };
    const Case cases[] = {
        {0.6, {300, 650}, {180, 390}},    {1.0, {300, 650}, {300, 650}},
        {0.001, {300, 650}, {1, 1}},      {1.0, {0, -4}, {1, 1}},
        {40.0, {300, 650}, {4096, 4096}}, {std::numeric_limits<double>::quiet_NaN(), {300, 650}, {300, 650}},
    };
    for (const Case& c : cases) {
        screen->set_phone_render_scale(c.scale);
        screen->set_pixel_size(c.asked);
        EXPECT_EQ(screen->size(), c.size) << c.scale << " " << c.asked.x;
        EXPECT_EQ(screen->size_2d(), glm::ivec2(360, 780));
    }
    // The hub passes on the quality's scale.
    screen->set_pixel_size({300, 650});
    QualitySettings mobile_low = QualitySettings::normal();
    mobile_low.phone_render_scale = 0.6;
    rig.ui->set_quality(mobile_low);
    EXPECT_EQ(screen->size(), glm::ivec2(180, 390));
}

TEST_F(PhoneScreenTest, TheClockRefreshesAtEachWholeSessionMinute) {
    struct Case {
        double seconds;
        double wait;
    };
    for (const Case& c : {Case{59.99, 0.05}, Case{120.0, 60.0}, Case{30.0, 30.0}, Case{-15.0, 15.0}}) {
        rig.clock().session_seconds_source = [&c] { return c.seconds; };
        rig.phone().open();
        EXPECT_NEAR(screen->clock_wait_s(), c.wait, 1e-9) << c.seconds;
        rig.phone().close();
    }
    // Game time: the status bar shows the next minute once it has come.
    double s = 59.5;
    rig.clock().session_seconds_source = [&s] { return s; };
    rig.phone().open();
    auto* clock = static_cast<kv::Label*>(kv::Control::find(screen->shell, "**/Clock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text(), "17:50");
    s = 60.0;
    for (int i = 0; i < 40; ++i)
        rig.frame();
    EXPECT_EQ(clock->text(), "17:51");
    EXPECT_GT(screen->clock_wait_s(), 59.0); // armed again for the next minute
}

TEST_F(PhoneScreenTest, DirectionsAndConfirmFocusFirstThenAct) {
    add_apps(3);
    rig.phone().open();
    rig.frame();
    kv::Gui* gui = screen->view_gui();
    ASSERT_EQ(gui->focus_owner(), nullptr);
    rig.phone().send(PhoneInput::confirm());
    rig.frame();
    ASSERT_NE(gui->focus_owner(), nullptr);
    EXPECT_EQ(gui->focus_owner()->name(), "Tile_app10");
    EXPECT_EQ(rig.phone().current_app(), "");
    rig.phone().send(PhoneInput::dir(PhoneInput::Kind::RIGHT));
    rig.frame();
    EXPECT_EQ(gui->focus_owner()->name(), "Tile_app11");
    rig.phone().send(PhoneInput::confirm());
    rig.frame();
    EXPECT_EQ(rig.phone().current_app(), "app11");
}

// The keys of one input pass (the HUD routes each as it comes) act in order and at once: a
// caller sees each step's effect before it sends the next, with no frame in between.
TEST_F(PhoneScreenTest, EachInputHasActedWhenSendReturns) {
    add_apps(3);
    rig.phone().open(true);
    rig.frame();
    kv::Gui* gui = screen->view_gui();
    ASSERT_NE(gui->focus_owner(), nullptr);
    ASSERT_EQ(gui->focus_owner()->name(), "Tile_app10");
    rig.phone().send(PhoneInput::dir(PhoneInput::Kind::RIGHT));
    EXPECT_EQ(gui->queued_input(), 0u);
    EXPECT_EQ(gui->focus_owner()->name(), "Tile_app11");
    rig.phone().send(PhoneInput::confirm());
    EXPECT_EQ(rig.phone().current_app(), "app11");
    // A tap on a tile opens its app in the same way.
    rig.phone().go_home();
    rig.frame();
    kv::Control* tile = kv::Control::find(screen->shell, "**/Tile_app12");
    ASSERT_NE(tile, nullptr);
    const kv::Rect2 r = tile->global_rect();
    rig.phone().send(PhoneInput::tap(r.position + r.size * 0.5f));
    EXPECT_EQ(rig.phone().current_app(), "app12");
}

TEST_F(PhoneScreenTest, BackStepsTheModelAndOnlyAClosedOnePushesEscape) {
    // A focused probe in the view hears the keys pushed into it.
    auto* probe = screen->add_new_child<kv::Control>("Probe");
    probe->focus_mode = kv::FocusMode::ALL;
    std::vector<int> keys;
    probe->gui_input.connect(probe->lifetime(), [&keys](const kv::InputEvent& e) {
        if (e.type == kv::InputEvent::Type::KEY) keys.push_back(e.code);
    });
    probe->grab_focus();
    rig.phone().send(PhoneInput::back());
    EXPECT_EQ(keys, (std::vector<int>{PhoneScreen::KEY_ESCAPE, PhoneScreen::KEY_ESCAPE})); // down and up
    keys.clear();
    rig.phone().open();
    rig.frame();
    probe->grab_focus();
    rig.phone().send(PhoneInput::back());
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(rig.phone().state(), PhoneState::CLOSED);
}

TEST_F(PhoneScreenTest, TapsClickAndScrollsTellAMissingPositionFromTheCorner) {
    add_apps(30); // a home page taller than the screen
    rig.phone().open();
    rig.frame();
    auto* home = dynamic_cast<kv::ScrollContainer*>(kv::Control::find(screen->shell, "**/HomeScroll"));
    ASSERT_NE(home, nullptr);
    ASSERT_GT(home->max_scroll(), 0.f);
    // A real wheel step at (0, 0) lands on the status bar: nothing scrolls.
    rig.phone().send(PhoneInput::scroll({0.f, 0.f}).at_pos({0.f, 0.f}));
    rig.frame();
    EXPECT_EQ(home->scroll(), 0.f);
    // Without a position it is a wheel-down step mid-screen.
    rig.phone().send(PhoneInput::scroll({0.f, 0.f}));
    rig.frame();
    EXPECT_GT(home->scroll(), 0.f);
    const float down = home->scroll();
    rig.phone().send(PhoneInput::scroll({0.f, -3.f}));
    rig.frame();
    EXPECT_LT(home->scroll(), down);
    // A tap on a tile opens its app.
    home->set_scroll(0.f);
    rig.frame();
    kv::Control* tile = kv::Control::find(screen->shell, "**/Tile_app10");
    ASSERT_NE(tile, nullptr);
    const kv::Rect2 r = tile->global_rect();
    rig.phone().send(PhoneInput::tap(r.position + r.size * 0.5f));
    rig.frame();
    EXPECT_EQ(rig.phone().current_app(), "app10");
}

TEST_F(PhoneScreenTest, DragsScrollUnlessTheAppOwnsTheTouchAndReachTheApp) {
    add_apps(30);
    rig.phone().open();
    rig.frame();
    auto* home = dynamic_cast<kv::ScrollContainer*>(kv::Control::find(screen->shell, "**/HomeScroll"));
    ASSERT_NE(home, nullptr);
    rig.phone().send(PhoneInput::drag({180.f, 400.f}, {0.f, -30.f}));
    EXPECT_EQ(home->scroll(), 30.f);
    // Inside an app that owns the touch: no scrolling, and the app hears the drag and pinch.
    auto owner = scripted("owner", &log);
    owner->owns = true;
    ASSERT_TRUE(rig.phone().register_app(owner, 1));
    ASSERT_TRUE(rig.phone().open_app("owner"));
    rig.frame();
    log.clear();
    rig.phone().send(PhoneInput::drag({180.f, 400.f}, {0.f, -30.f}));
    rig.phone().send(PhoneInput::pinch({180.f, 400.f}, 1.5f));
    EXPECT_EQ(log, (std::vector<std::string>{"owner.drag", "owner.pinch"}));
}

} // namespace
} // namespace korvane::test
