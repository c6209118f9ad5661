// The map view's moving half without a GPU: overlay items and layers, the free-driving cursor
// and marker, the toast, and the view's input in both uses.

#include <gtest/gtest.h>

#include "engine/render/canvas.h"
#include "src/core/strings.h"
#include "src/ui/map/map_layer_registry.h"
#include "tests/ui/map/map_rig.h"

namespace korvane {
namespace {

using kv::InputEvent;
using test::MapRig;

constexpr int KEY_EQUALS = 46, KEY_RIGHT = 79, PAD_DPAD_UP = 11;

// Builds a ground point: the second argument goes to z, and the height y is 0.
glm::vec3 at(double x, double z) { return {float(x), 0.f, float(z)}; }

// Each case gets a rig of its own, so no marker from an earlier case can make a later one pass.
// The marker's node tells which rule won: a landmark's own node, or the nearest road's grid node.
TEST(MapViewMarker, ALandmarkWithin24PixelsGivesItsPlaceElseTheRoadUnderTheCursor) {
    using D = test::SmallDistrict;
    // The cursor is a world point in metres and the offset is in screen pixels, negative to the
    // west. The two are kept apart because the reach is measured on screen: the same 24 px cover
    // fewer metres the further the map is zoomed in.
    struct Case {
        const char* what;
        int zoom;
        glm::vec3 cursor;
        float offset_px;
        int64_t node;
    } cases[] = {
        // At step 4, 24 px is about 14 m: west of the lighthouse the nearest road end is (4, 4).
        {"exactly 24 px", 4, at(1000, 1000), -24.f, D::LONELY_NODE},
        {"24.5 px: the road instead", 4, at(1000, 1000), -24.5f, D::grid_node(4, 4)},
        {"equal distances: the later landmark", 0, at(1020, 1000), 0.f, D::ROUNDABOUT_FIRST},
        {"no place of that id: the road", 4, at(500, 500), 0.f, D::grid_node(2, 2)},
    };
    for (const Case& c : cases) {
        MapRig rig;
        rig.car->set_position(c.cursor); // the view follows the car there
        MapView* view = rig.add_view();
        ASSERT_TRUE(view->begin_view());
        // The zoom is set before the cursor, so that the pixel offset added below is measured at
        // the scale of the case.
        view->set_zoom_index(c.zoom);
        view->set_cursor_world(c.cursor);
        view->set_cursor_px(view->cursor_px() + glm::vec2(c.offset_px, 0.f));
        ASSERT_TRUE(view->place_marker()) << c.what;
        EXPECT_EQ(rig.game().free_marker().node, c.node) << c.what;
        // A marker that was placed leaves no toast, whichever rule found its node.
        EXPECT_EQ(view->toast_text(), "") << c.what;
    }
}

// The toast runs down by the time given to tick, so the test needs no real waiting. After 1.5 s
// the text still stands; a further 0.6 s makes 2.1 s, past the two seconds, and the text is empty
// again.
TEST(MapViewMarker, NoRoadNearGivesTheToastForTwoSeconds) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    view->set_cursor_px({0.f, 0.f}); // far west of the district
    EXPECT_FALSE(view->place_marker());
    EXPECT_EQ(view->toast_text(), Strings::t("map.no_road"));
    EXPECT_DOUBLE_EQ(view->toast_seconds_left(), MapView::NO_ROAD_SECONDS);
    view->tick(1.5);
    EXPECT_EQ(view->toast_text(), Strings::t("map.no_road"));
    view->tick(0.6);
    EXPECT_EQ(view->toast_text(), "");
    // A refused placing leaves the game's marker as it was, here empty.
    EXPECT_TRUE(rig.game().free_marker().empty());
}

// Two views that must not touch the marker: one in service mode, and a compact one in free
// driving. Both refuse without a toast, since the refusal has nothing to do with a missing road.
TEST(MapViewMarker, OutsideFreeFullScreenUseTheMarkerIsLeftAlone) {
    {
        MapRig rig(MapRig::Mode::SERVICE);
        MapView* view = rig.add_view();
        ASSERT_TRUE(view->begin_view());
        view->set_cursor_world(at(500, 500));
        EXPECT_FALSE(view->place_marker());
        EXPECT_EQ(view->toast_text(), "");
        // False means the view did not take the event, so the accept action stays free for others
        // in service mode.
        EXPECT_FALSE(view->handle_event(InputEvent::action_event("accept_ride", true)));
    }
    {
        MapRig rig;
        MapView* view = rig.add_view(true);
        ASSERT_TRUE(view->begin_view());
        // The marker is set through the game and not the view, so that clear_marker has something
        // it could wrongly remove.
        rig.game().set_free_marker_at(at(500, 500));
        view->set_cursor_world(at(300, 300));
        EXPECT_FALSE(view->place_marker());
        view->clear_marker();
        EXPECT_FALSE(rig.game().free_marker().empty());
    }
}

TEST(MapViewMarker, TheAcceptActionPlacesAndTheSecondaryActionOrDeleteClears) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    view->set_cursor_world(at(500, 500));
    EXPECT_TRUE(view->handle_event(InputEvent::action_event("accept_ride", true)));
    EXPECT_FALSE(rig.game().free_marker().empty());
    EXPECT_TRUE(view->handle_event(InputEvent::key(76, true))); // Delete
    EXPECT_TRUE(rig.game().free_marker().empty());
    // The target item follows the marker at once.
    view->handle_event(InputEvent::action_event("accept_ride", true));
    // Found by going through all the items, so the test does not depend on where the marker's pin
    // stands in the list. Kind, pin and label must match on the same item.
    bool pin = false;
    for (const auto& item : view->overlay_items())
        pin |= item.kind == "target" && item.pin == "marker" && item.label == Strings::t("map.marker");
    EXPECT_TRUE(pin);
    EXPECT_TRUE(view->handle_event(InputEvent::action_event("secondary", true)));
    EXPECT_TRUE(rig.game().free_marker().empty());
}

// The limit is inclusive: 6 px still counts as a click and places the marker, 7 px makes the press
// a pan. All three events are taken by the view in both cases.
TEST(MapViewMarker, ALeftPressIsAClickUpToSixPixelsAndAPanBeyond) {
    struct Case {
        float move;
        bool placed;
    } cases[] = {{6.f, true}, {7.f, false}};
    for (const Case& c : cases) {
        MapRig rig;
        MapView* view = rig.add_view();
        ASSERT_TRUE(view->begin_view());
        view->set_zoom_index(3);
        // The press point and the centre are read before the press, as a pan changes both the
        // projection and the centre.
        const glm::vec2 p = view->world_to_map(at(500, 500));
        const glm::dvec2 centre = view->view_center();
        EXPECT_TRUE(view->handle_event(InputEvent::mouse_button(1, true, p.x, p.y)));
        EXPECT_TRUE(view->handle_event(InputEvent::mouse_motion(p.x + c.move, p.y, c.move, 0)));
        EXPECT_TRUE(view->handle_event(InputEvent::mouse_button(1, false, p.x + c.move, p.y)));
        EXPECT_EQ(!rig.game().free_marker().empty(), c.placed) << c.move;
        // Metres times pixels per metre gives screen pixels. Dragging to the right moves the
        // centre west, so the old centre minus the new one is positive. A pan covers the whole 7
        // px, not just the part beyond the limit.
        const double moved_m = (centre.x - view->view_center().x) * view->pixels_per_m();
        EXPECT_NEAR(moved_m, c.placed ? 0.0 : 7.0, 1e-3) << c.move;
        // A click leaves the view following the car; a pan turns that off.
        EXPECT_EQ(view->is_following(), c.placed) << c.move;
    }
}

// The speed falls with the square root of the zoom: 600 / sqrt(1.5) is about 489.9 and 600 /
// sqrt(4) is 300.
TEST(MapViewMarker, PushingTheCursorAgainstTheEdgeScrollsAtTheCursorSpeed) {
    EXPECT_NEAR(MapView::cursor_speed_px_s(1.0), 600.0, 1e-9);
    EXPECT_NEAR(MapView::cursor_speed_px_s(1.5), 489.9, 0.05);
    EXPECT_NEAR(MapView::cursor_speed_px_s(4.0), 300.0, 1e-9);
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    view->set_zoom_index(2);
    view->set_cursor_px({view->frame_rect().size.x, 300.f});
    const double before = view->view_center().x;
    view->handle_event(InputEvent::key(KEY_RIGHT, true));
    EXPECT_EQ(view->cursor_direction(), glm::vec2(1, 0));
    view->tick(0.1);
    // Step 2 is zoom 2.25, so the speed is 600 / 1.5 = 400 px/s, and 0.1 s gives 40 px. With the
    // cursor already at the right edge, all of it goes into moving the centre.
    EXPECT_NEAR((view->view_center().x - before) * view->pixels_per_m(), 40.0, 1e-3);
    view->handle_event(InputEvent::key(KEY_RIGHT, false));
    EXPECT_EQ(view->cursor_direction(), glm::vec2(0, 0));
}

TEST(MapViewMarker, ZoomInputsInBothUses) {
    MapRig rig;
    MapView* full = rig.add_view();
    ASSERT_TRUE(full->begin_view());
    EXPECT_TRUE(full->handle_event(InputEvent::key(KEY_EQUALS, true)));
    EXPECT_EQ(full->zoom_index(), 1);
    EXPECT_TRUE(full->handle_event(InputEvent::mouse_button(5, true, 10, 10))); // wheel down
    EXPECT_EQ(full->zoom_index(), 0);
    // An event marked as emulated is refused although the view is showing, and the step stays at
    // 0.
    InputEvent emulated = InputEvent::mouse_button(4, true, 10, 10);
    emulated.emulated = true;
    EXPECT_FALSE(full->handle_event(emulated));
    EXPECT_EQ(full->zoom_index(), 0);
    full->end_view();
    EXPECT_FALSE(full->handle_event(InputEvent::key(KEY_EQUALS, true))); // not showing
    // Compact at step 4: the d-pad lets focus move on, the plus key is still the map's.
    MapView* compact = rig.add_view(true);
    ASSERT_TRUE(compact->begin_view());
    compact->set_zoom_index(4);
    EXPECT_FALSE(compact->handle_event(InputEvent::pad_button(PAD_DPAD_UP, true)));
    // The key is taken even at step 4, where the zoom goes no further: true says who handled the
    // key, not that the zoom changed.
    EXPECT_TRUE(compact->handle_event(InputEvent::key(KEY_EQUALS, true)));
    EXPECT_EQ(compact->zoom_index(), 4);
}

TEST(MapViewMarker, TouchTapPlacesPinchZoomsAndTapsAreAnnounced) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    int taps = 0;
    view->tapped.connect([&](glm::vec2) { ++taps; });
    const glm::vec2 p = view->world_to_map(at(500, 500));
    EXPECT_TRUE(view->handle_event(InputEvent::touch(0, true, p.x, p.y)));
    EXPECT_TRUE(view->handle_event(InputEvent::touch(0, false, p.x, p.y)));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(rig.game().free_marker().node, test::SmallDistrict::grid_node(2, 2));
    view->handle_event(InputEvent::touch(0, true, 400, 300));
    view->handle_event(InputEvent::touch(1, true, 500, 300));
    // The second finger goes from 100 px to 160 px away from the first, a spread of 1.6 times.
    // That one drag takes the zoom from step 0 to step 2.
    view->handle_event(InputEvent::drag(1, 560, 300, 60, 0));
    EXPECT_EQ(view->zoom_index(), 2);
}

TEST(MapViewMarker, LayersDecideTheItemsAndExtraLayersPaintOnlyInTheirModes) {
    for (auto mode : {MapRig::Mode::FREE, MapRig::Mode::SHIFT}) {
        MapRig rig(mode);
        auto layers = std::dynamic_pointer_cast<MapLayerRegistry>(rig.ui->map_layers);
        ASSERT_NE(layers, nullptr);
        int painted = 0;
        // Registered before the view is added, with a painter that just counts its calls and FREE
        // as its one mode.
        layers->register_layer("taxis", "k", true, 50, [&](kv::Canvas&, MapView&) { ++painted; },
                               {GameState::Mode::FREE});
        MapView* view = rig.add_view();
        ASSERT_TRUE(view->begin_view());
        // The layer is on in both modes, so in SHIFT it is the list of modes that keeps the
        // painter from running, not the switch.
        EXPECT_TRUE(rig.state()->is_layer_on("taxis"));
        kv::Canvas canvas;
        view->paint_overlay(canvas);
        EXPECT_EQ(painted, mode == MapRig::Mode::FREE ? 1 : 0);
        rig.state()->set_layer("taxis", false);
        view->paint_overlay(canvas);
        // The count is unchanged from the first painting: switched off, the layer does not paint
        // even in its own mode.
        EXPECT_EQ(painted, mode == MapRig::Mode::FREE ? 1 : 0);
        bool demand = false;
        for (const auto& item : view->overlay_items())
            demand |= item.kind == "demand";
        // Demand items are ruled out for free driving; for a shift this check passes with or
        // without them.
        EXPECT_FALSE(demand && mode == MapRig::Mode::FREE);
        // The player's item is always last, and its label is placed first.
        ASSERT_FALSE(view->overlay_items().empty());
        EXPECT_EQ(view->overlay_items().back().kind, "player");
        ASSERT_FALSE(view->overlay_labels().empty());
        EXPECT_EQ(view->overlay_labels().front().kind, "player");
    }
}

} // namespace
} // namespace korvane
