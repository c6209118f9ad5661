// The phone's map app: its tile, the layer toggles and zoom buttons as views of the one map
// state shared with the full-screen map, pinch steps, drags on the map, the full-screen
// button and the redraws while it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/scroll_container.h"
#include "src/ui/map/map_layer_registry.h"
#include "tests/ui/phone/phone_map_rig.h"

namespace korvane::test {
namespace {

using Mode = GameState::Mode;
using Availability = PhoneApp::Availability;

// Reads the model's tile list and not the drawn home page, so it needs no frame or layout to have
// run first.
bool has_tile(PhoneModel& phone, const std::string& id) {
    for (const PhoneModel::Tile& t : phone.tiles())
        if (t.id == id) return true;
    return false;
}

// The button's text colour as the theme gives it.
glm::vec4 text_colour(const kv::Button* b) { return b->theme_color("font_color"); }

TEST(MapApp, ShowsInDistrictWorldsInEveryModeAndHidesElsewhere) {
    const MapApp app;
    for (Mode mode : {Mode::SHIFT, Mode::SERVICE, Mode::FREE}) {
        EXPECT_EQ(app.availability({mode, true, true}), Availability::AVAILABLE);
        // Only the second value differs from the line above, so the hiding has to come from it and
        // not from the mode.
        EXPECT_EQ(app.availability({mode, false, true}), Availability::HIDDEN);
    }
    // The rule asked directly above is checked again through a whole phone, where the tile list
    // and open_app both have to agree with it.
    PhoneMapRig district(Mode::SHIFT);
    EXPECT_TRUE(has_tile(district.phone(), "map"));
    EXPECT_TRUE(district.open_app());
}

TEST(MapApp, GridWorldsShowNoTile) {
    // With false the rig builds no district and adds no city map either, so rig.city stays null in
    // this test.
    PhoneMapRig grid(Mode::SHIFT, false);
    EXPECT_FALSE(has_tile(grid.phone(), "map"));
    // An app is opened by its id, which needs no tile, so that way in has to be refused as well.
    EXPECT_FALSE(grid.phone().open_app("map"));
}

TEST(MapApp, TogglesFollowTheSessionsLayers) {
    struct Case {
        Mode mode;
        std::vector<std::string> ids;
    };
    // The ids are compared as vectors, so their order counts as well as their presence. FREE is
    // the one mode here without "demand".
    const Case cases[] = {
        {Mode::FREE, {"route", "target", "congestion"}},
        {Mode::SHIFT, {"route", "target", "demand", "congestion"}},
        {Mode::SERVICE, {"route", "target", "demand", "congestion"}},
    };
    for (const Case& c : cases) {
        PhoneMapRig rig(c.mode);
        ASSERT_TRUE(rig.open_app());
        EXPECT_EQ(rig.app().toggle_ids(), c.ids);
        // Walks the default ids and not the case's own, so a layer left out is also shown to have
        // no button: in FREE, "demand" has to give null.
        for (const char* id : MapState::DEFAULT_LAYER_IDS) {
            const bool listed = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            kv::Button* b = rig.app().toggle_button(id);
            EXPECT_EQ(b != nullptr, listed) << id;
            // The expectation above doesn't end the test when it fails, so a missing button must
            // not be dereferenced here.
            if (b) {
                EXPECT_EQ(b->name(), std::string("Layer_") + id);
            }
        }
    }
}

TEST(MapApp, ZoomButtonsStopAtTheEndsAndFollowTheFullScreenMap) {
    PhoneMapRig rig;
    // Set before the app opens, so the buttons have to take their first state from the shared zoom
    // and not from a later change.
    rig.state()->set_zoom(0);
    ASSERT_TRUE(rig.open_app());
    MapApp& app = rig.app();
    ASSERT_NE(app.map_view(), nullptr);
    EXPECT_TRUE(app.map_view()->is_active());
    // The label is the minus sign U+2212, not the ASCII hyphen, and the two don't compare equal.
    EXPECT_EQ(app.zoom_out_button()->text(), "\u2212");
    EXPECT_EQ(app.zoom_in_button()->text(), "+");
    EXPECT_TRUE(app.zoom_out_button()->disabled());
    EXPECT_FALSE(app.zoom_in_button()->disabled());

    rig.press(app.zoom_in_button());
    EXPECT_EQ(rig.state()->zoom_index(), 1);
    EXPECT_FALSE(app.zoom_out_button()->disabled());

    // Zooming in the full-screen map shows in the phone.
    rig.city->set_zoom_index(MapState::ZOOM_MAX_INDEX);
    // No frame runs between the change and these checks, so the buttons have to follow the shared
    // state at once.
    EXPECT_TRUE(app.zoom_in_button()->disabled());
    EXPECT_FALSE(app.zoom_out_button()->disabled());
    rig.press(app.zoom_out_button());
    EXPECT_EQ(rig.city->zoom_index(), MapState::ZOOM_MAX_INDEX - 1);
}

// Pinch events (factor, milliseconds since the previous one) from zoom step 2.
struct PinchCase {
    const char* what;
    std::vector<std::pair<double, int64_t>> events;
    // The index expected at the end, not a number of steps: 4 means two steps in from the start at
    // 2.
    int zoom_after;
};

TEST(MapApp, PinchesZoomInWholeStepsOverOneGesture) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Factors within one gesture multiply: 1.15 x 1.15 = 1.3225 makes a step where a lone 1.15
    // makes none. A gap of 300 ms keeps the gesture and one of 700 ms ends it. In the row of bad
    // factors the six gaps of 50 ms add up to 300 ms, so its last 1.15 still joins the first.
    // After the huge factor the zoom stands at 4, and 0.7 steps out to 3 at once because nothing
    // of the excess is carried over.
    const PinchCase cases[] = {
        {"1.6 is two steps in", {{1.6, 0}}, 4},
        {"two 1.15 close together are one step", {{1.15, 0}, {1.15, 300}}, 3},
        {"two 1.15 apart start afresh", {{1.15, 0}, {1.15, 700}}, 2},
        {"0.7 is one step out", {{0.7, 0}}, 1},
        {"a bad factor changes nothing and keeps the gesture",
         {{1.15, 0}, {0.0, 50}, {-1.5, 50}, {nan, 50}, {inf, 50}, {-inf, 50}, {1.15, 50}},
         3},
        {"a huge factor ends its gesture at the far end", {{3e38, 0}, {0.7, 10}}, 3},
        {"a tiny factor ends its gesture at the near end", {{1e-38, 0}, {1.3, 10}}, 1},
    };
    for (const PinchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each case, so that a gesture left unfinished, such as a lone 1.15, can't
        // run on into the next one.
        PhoneMapRig rig;
        rig.state()->set_zoom(2);
        ASSERT_TRUE(rig.open_app());
        for (const auto& [factor, gap] : c.events) {
            // The app reads its time from this field, so frames alone don't age a gesture; the gap
            // has to be added before the event is sent.
            rig.now_msec += gap;
            // The event takes a float. 3e38 is still finite there (the largest float is about
            // 3.4e38) and 1e-38 is still above zero, so those two rows test extremes and not the
            // bad factors.
            rig.phone().send(PhoneInput::pinch({180.f, 300.f}, float(factor)));
        }
        EXPECT_EQ(rig.state()->zoom_index(), c.zoom_after);
    }
}

TEST(MapApp, ADragOnTheMapPansItAndADragOnTheControlsScrolls) {
    PhoneMapRig rig(Mode::FREE, true, "--profile=phone");
    ASSERT_TRUE(rig.open_app());
    MapView* view = rig.app().map_view();
    ASSERT_NE(view, nullptr);
    auto* page = dynamic_cast<kv::ScrollContainer*>(kv::Control::find(rig.screen->shell, "**/MapScreen"));
    ASSERT_NE(page, nullptr);
    // Without room to scroll, the page would stay at 0 whatever the drag on the map did, and the
    // check after it would prove nothing.
    ASSERT_GT(page->max_scroll(), 0.f); // on the phone profile the map fills the page

    const kv::Rect2 map = view->global_rect();
    const glm::vec2 on_map = map.position + map.size * 0.5f;
    EXPECT_TRUE(rig.app().owns_touch(on_map));
    const glm::dvec2 centre = rig.state()->view_center();
    EXPECT_TRUE(rig.state()->follow());
    rig.phone().send(PhoneInput::drag(on_map, {-40.f, -30.f}));
    EXPECT_EQ(page->scroll(), 0.f);
    EXPECT_FALSE(rig.state()->follow());
    EXPECT_NE(rig.state()->view_center(), centre);

    const kv::Rect2 visible = page->global_rect();
    kv::Control* controls = kv::Control::find(page, "**/Controls");
    ASSERT_NE(controls, nullptr);
    // The point lies 8 below the top of the controls, but no lower than 4 above the bottom of the
    // visible page, as the controls may begin further down. Should that limit put it back on the
    // map, the owns_touch check below fails.
    const glm::vec2 on_controls{visible.position.x + 20.f,
                                std::min(controls->global_rect().position.y + 8.f, visible.end().y - 4.f)};
    ASSERT_LT(on_controls.y, visible.end().y);
    EXPECT_FALSE(rig.app().owns_touch(on_controls));
    // Taken anew because the first drag has moved the centre; the second one must leave it where
    // it is now.
    const glm::dvec2 panned = rig.state()->view_center();
    rig.phone().send(PhoneInput::drag(on_controls, {0.f, -30.f}));
    EXPECT_GT(page->scroll(), 0.f);
    EXPECT_EQ(rig.state()->view_center(), panned);
}

TEST(MapApp, FullScreenOpensTheCityMapAndDoesNothingWhenItIsOpen) {
    PhoneMapRig rig;
    ASSERT_TRUE(rig.open_app());
    kv::Button* full = rig.app().fullscreen_button();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->text(), "Plein écran");
    rig.press(full);
    EXPECT_TRUE(rig.city->is_open());
    rig.app().open_fullscreen(); // a second press would close it if it toggled
    EXPECT_TRUE(rig.city->is_open());
    rig.city->close();

    // Without a city map in the scene nothing happens.
    rig.city->queue_free();
    // Gives the queued removal a frame to happen before the button's action runs again. rig.city
    // must not be used after this.
    rig.frame();
    rig.app().open_fullscreen();
}

TEST(MapApp, ALayerTurnedOffInThePhoneIsOffInTheFullScreenMap) {
    PhoneMapRig rig;
    // The layer has to start on, or the press below would turn it on instead of off.
    ASSERT_TRUE(rig.state()->is_layer_on("congestion"));
    ASSERT_TRUE(rig.open_app());
    kv::Button* toggle = rig.app().toggle_button("congestion");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->is_pressed());
    const Tokens& t = rig.screen->shell->tokens();
    EXPECT_EQ(text_colour(toggle), t.color("text"));
    rig.press(toggle);
    EXPECT_FALSE(rig.state()->is_layer_on("congestion"));
    ASSERT_TRUE(rig.city->open());
    EXPECT_FALSE(rig.city->view()->layer_shown("congestion"));
    rig.city->close();

    rig.phone().go_home();
    rig.frame();
    // Leaving the app takes its buttons down, so the old pointer is stale and the toggle is looked
    // up again after reopening.
    EXPECT_EQ(rig.app().toggle_button("congestion"), nullptr);
    ASSERT_TRUE(rig.open_app());
    toggle = rig.app().toggle_button("congestion");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->is_pressed());
    EXPECT_EQ(text_colour(toggle), t.color("muted"));
    // Turned on again from the full-screen side, the phone follows.
    rig.state()->set_layer("congestion", true);
    EXPECT_TRUE(toggle->is_pressed());
}

TEST(MapApp, ALayerRegisteredWhileShownGetsItsToggle) {
    PhoneMapRig rig;
    ASSERT_TRUE(rig.open_app());
    auto layers = std::dynamic_pointer_cast<MapLayerRegistry>(rig.ui->map_layers);
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(layers->register_layer("taxis", "app.map.layer.route", true, 25, MapLayerRegistry::paint_nothing));
    // Registered last but listed third, so the toggles don't follow the order of registration. The
    // ids change at once, while the button is looked for only after a frame.
    EXPECT_EQ(rig.app().toggle_ids(), (std::vector<std::string>{"route", "target", "taxis", "congestion"}));
    rig.frame();
    kv::Button* taxis = rig.app().toggle_button("taxis");
    ASSERT_NE(taxis, nullptr);
    EXPECT_TRUE(taxis->is_pressed());
}

TEST(MapApp, AsksForRedrawsTenTimesASecondOnlyWhileShown) {
    PhoneMapRig rig;
    int redraws = 0;
    // Declared after the counter, so it is destroyed first and the connection's life ends before
    // the variable its lambda writes to.
    kv::Lifetime life;
    // The comparison adds 1 or 0, so requests for other apps aren't counted.
    rig.phone().redraw_requested().connect(life, [&](const std::string& id) { redraws += id == "map"; });
    ASSERT_TRUE(rig.open_app());
    // Drops the requests made while the app was opening, so that only the 60 frames below count.
    redraws = 0;
    for (int i = 0; i < 60; ++i)
        rig.frame();
    // The 60 frames stand for one second, which makes ten requests due. One more or less is
    // allowed, as the count may begin anywhere between two of them.
    EXPECT_GE(redraws, 9);
    EXPECT_LE(redraws, 11);
    rig.phone().go_home();
    rig.frame();
    // Reset after the frame in which the app goes away, so a last request made on leaving isn't
    // held against it.
    redraws = 0;
    for (int i = 0; i < 60; ++i)
        rig.frame();
    EXPECT_EQ(redraws, 0);
}

} // namespace
} // namespace korvane::test
