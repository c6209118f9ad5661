// The district map view without a GPU: its district check, fit scale and zoom, the clamped
// centre and panning, the static plan and its texture size, the caption, and when the static
// map is rebuilt.

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "src/core/strings.h"
#include "src/ui/map/map_layer_registry.h"
#include "tests/ui/map/map_rig.h"

namespace korvane {
namespace {

using test::MapRig;

// The rig's second argument leaves the district out. The view then refuses to begin and stays
// inactive and hidden, so a caller has to look at what begin_view returns.
TEST(MapView, TheGridWorldHasNoMap) {
    MapRig rig(MapRig::Mode::SHIFT, false);
    MapView* view = rig.add_view();
    EXPECT_FALSE(view->begin_view());
    EXPECT_FALSE(view->is_active());
    EXPECT_FALSE(view->visible());
}

TEST(MapView, AtZoomZeroTheWholeExtentFitsWithTwelvePixelsAndStaysCentred) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    // Outline and roads span 0..1200 m; with 120 m of padding the extent is 1440 m square.
    EXPECT_EQ(view->extent(), kv::Rect2(-120.f, -120.f, 1440.f, 1440.f));
    const kv::Rect2 frame = view->frame_rect();
    const float area_h = frame.size.y - view->caption_rect().size.y;
    EXPECT_NEAR(view->pixels_per_m(), (area_h - 24.f) / 1440.f, 1e-6);
    const glm::vec2 top_left = view->world_to_map({-120.f, 0.f, -120.f});
    EXPECT_NEAR(top_left.y, 12.f, 1.f);
    // Two cars far apart give the same centre, the middle of the extent: -120 + 1440 / 2 = 600. At
    // this zoom the clamp wins over following.
    for (glm::vec3 car : {glm::vec3(300, 0, 300), glm::vec3(1100, 0, 50)}) {
        rig.car->set_position(car);
        rig.frame();
        EXPECT_EQ(view->view_center(), glm::dvec2(600.0, 600.0));
    }
    // Projection round trip.
    const glm::vec3 w = view->map_to_world(view->world_to_map({250.f, 0.f, 700.f}));
    EXPECT_NEAR(w.x, 250.f, 0.01f);
    EXPECT_NEAR(w.z, 700.f, 0.01f);
}

TEST(MapView, PanningStopsAtTheExtentAndTurnsFollowingOff) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    // Zoom 0: nothing moves on screen, following still goes off.
    const glm::vec2 before = view->world_to_map({600, 0, 600});
    view->pan_by({200, 0});
    EXPECT_EQ(view->world_to_map({600, 0, 600}), before);
    EXPECT_FALSE(view->is_following());
    // Setting the step it already has is no change, so it does not bring following back. Going up
    // a step and down to 0 again does.
    view->set_zoom_index(0); // already 0: nothing
    EXPECT_FALSE(view->is_following());
    view->zoom_in();
    view->zoom_out();
    EXPECT_TRUE(view->is_following());
    // Zoom 4: a pan far past the west edge stops at the clamp, and the state agrees.
    view->set_zoom_index(4);
    view->pan_by({100000, 0});
    const double s = view->pixels_per_m();
    // Half the frame's width in metres, the nearest the centre may come to the west edge. At 2 px
    // per metre, a frame 1280 px wide gives 320 m, and the centre would stop at x = 200.
    const double half_w = (view->frame_rect().size.x) / (2.0 * s);
    EXPECT_NEAR(view->view_center().x, -120.0 + half_w, 1e-6);
    // Compared exactly: the state must hold the clamped centre, not the one the pan asked for.
    EXPECT_EQ(rig.state()->view_center(), view->view_center());
    EXPECT_FALSE(view->is_following());
    // The next showing follows the car again.
    view->end_view();
    ASSERT_TRUE(view->begin_view());
    EXPECT_TRUE(view->is_following());
}

TEST(MapView, OnlyAZoomChangeRebuildsTheStaticMap) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    // The count is taken after the first showing, so whatever that showing built is left out.
    const int built = view->static_rebuilds();
    view->set_zoom_index(2);
    EXPECT_EQ(view->static_rebuilds(), built + 1);
    // A layer switch, a pan and a frame all leave the static map as it is; rebuilding it for each
    // of them would be wasted work.
    rig.state()->set_layer("route", false);
    view->pan_by({30, 30});
    rig.frame();
    EXPECT_EQ(view->static_rebuilds(), built + 1);
    // While hidden, state changes wait for the next showing.
    view->end_view();
    // The new step is stored at once, but a hidden view does not rebuild for it.
    view->set_zoom_index(3);
    EXPECT_EQ(view->static_rebuilds(), built + 1);
}

TEST(MapView, LandmarkNamesFromTheThirdStepAndRoadWidthsByZoom) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    // The labels at step 0 serve as the base: step 1 must give exactly these, step 2 must add to
    // them.
    const std::vector<std::string> districts = view->static_texts();
    ASSERT_FALSE(districts.empty());
    // The three landmarks have their dots from step 0, well before their names appear.
    EXPECT_EQ(view->landmark_dot_count(), 3);
    view->set_zoom_index(1);
    EXPECT_EQ(view->static_texts(), districts); // 1.5: district labels only
    view->set_zoom_index(2);
    const std::vector<std::string> texts = view->static_texts();
    EXPECT_GT(texts.size(), districts.size());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Phare"), texts.end());
    // Road widths: class width x (0.45 + 0.2 x (zoom - 1)), at least 1 px.
    struct Case {
        // The step's index is not the zoom itself: step 2 is zoom 2.25, which gives 0.45 + 0.2 x
        // 1.25 = 0.7, and step 4 is zoom 4, which gives 1.05. Class 5 is so narrow that the 1 px
        // minimum applies at steps 0 and 1.
        int index, cls;
        float width;
    } cases[] = {{0, 0, 4.5f * 0.45f}, {0, 5, 1.f}, {1, 5, 1.f}, {2, 3, 3.5f * 0.7f}, {4, 0, 4.5f * 1.05f}};
    for (const Case& c : cases) {
        view->set_zoom_index(c.index);
        EXPECT_NEAR(view->static_plan().widths()[size_t(c.cls)], c.width, 1e-5) << c.index << " " << c.cls;
    }
    // The bridges over the river have their own lists.
    size_t bridges = 0;
    // Slots 7 to 13 are the bridges' lists. They are added up, so the test asks for six pieces in
    // all, whatever their class.
    for (int s = 7; s < 14; ++s)
        bridges += view->static_plan().slots()[size_t(s)].size();
    EXPECT_EQ(bridges, 6u);
    ASSERT_EQ(view->static_plan().water().size(), 1u);
    EXPECT_EQ(view->static_plan().water()[0].holes.size(), 1u);
}

TEST(MapView, TheTextureFollowsTheCapAndKeepsTheAspect) {
    // The caps run from roomy to tiny, so that both branches below can be reached. The cap is set
    // before the view begins, and step 4 asks for the largest plan.
    for (int cap : {4096, 2048, 1536, 300}) {
        MapRig rig;
        MapView* view = rig.add_view();
        view->set_max_texture_px(cap);
        ASSERT_TRUE(view->begin_view());
        view->set_zoom_index(4);
        const glm::vec2 plan = view->static_size();
        const glm::ivec2 tex = view->static_texture_size();
        EXPECT_LE(std::max(tex.x, tex.y), cap) << cap;
        // A plan that fits gets a texture of its own size, cut to whole pixels. A larger one is
        // scaled down until its longer side is exactly the cap: with a cap of 2048, a plan 3000 px
        // long gets 2048. The ratio of the sides must hold either way.
        if (std::max(plan.x, plan.y) <= float(cap))
            EXPECT_EQ(tex, glm::ivec2(plan)) << cap;
        else
            EXPECT_EQ(std::max(tex.x, tex.y), cap) << cap;
        EXPECT_NEAR(float(tex.x) / float(tex.y), plan.x / plan.y, 0.01f) << cap;
    }
}

TEST(MapView, CaptionTextsByModeAndANarrowFrameDropsTitleThenHint) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    EXPECT_EQ(view->title_text(), rig.data->display_name);
    EXPECT_EQ(view->hint_text(), Strings::t("map.hint.free"));
    EXPECT_EQ(view->attribution_text(), Strings::t("credits.map_data"));
    // Looks through the whole subtree. A part that is missing, or is not a control, counts as not
    // shown.
    auto shown = [&](const char* name) {
        auto* c = dynamic_cast<kv::Control*>(view->find_child(name, true));
        return c && c->visible();
    };
    EXPECT_TRUE(shown("Title"));
    EXPECT_TRUE(shown("Hint"));
    float last_caption = 0.f;
    bool title_gone_first = true;
    // The widths go down from wide to very narrow, and the view is ended and begun again at each,
    // so the caption is laid out for the new width.
    for (float w : {1280.f, 900.f, 700.f, 500.f, 300.f, 120.f}) {
        rig.gui->set_size({w, 720.f});
        view->end_view();
        ASSERT_TRUE(view->begin_view());
        // One width with the title still there and the hint gone would prove the wrong order.
        if (shown("Title") && !shown("Hint")) title_gone_first = false;
        last_caption = view->caption_rect().size.y;
        EXPECT_LE(last_caption, view->frame_rect().size.y / 2.f) << w;
    }
    EXPECT_TRUE(title_gone_first);
    EXPECT_FALSE(shown("Title"));
    EXPECT_FALSE(shown("Hint"));
    MapRig service(MapRig::Mode::SERVICE);
    MapView* v2 = service.add_view();
    ASSERT_TRUE(v2->begin_view());
    EXPECT_EQ(v2->hint_text(), Strings::t("map.hint.service"));
}

// Levels are clamped to 0..1, then disc alpha is 0.06 + 0.3 x level and rim alpha 0.3 + 0.6 x
// level. So 0.3 gives 0.15 and 0.48, -1 looks like 0, and 5 looks like 1. The label needs a level
// above 0.3, so 0.3 itself gets none. NaN and infinity draw nothing.
TEST(MapView, ABottleneckIsDrawnAndLabelledByItsLevelAndNotAtAllWithoutANumber) {
    const glm::vec4 ink(1.f, 1.f, 1.f, 0.5f);
    const double nan = std::nan("");
    struct Case {
        double level;
        bool drawn;
        float disc_alpha, rim_alpha;
        bool labelled;
    } cases[] = {
        {nan, false, 0.f, 0.f, false},      {std::numeric_limits<double>::infinity(), false, 0.f, 0.f, false},
        {-1.0, true, 0.06f, 0.3f, false},   {0.3, true, 0.15f, 0.48f, false},
        {0.31, true, 0.153f, 0.486f, true}, {1.0, true, 0.36f, 0.9f, true},
        {5.0, true, 0.36f, 0.9f, true},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no case expects, a colour left unwritten would fail the checks
        // below.
        glm::vec4 disc(-1.f), rim(-1.f);
        EXPECT_EQ(MapView::bottleneck_look(ink, c.level, disc, rim), c.drawn) << c.level;
        EXPECT_EQ(MapView::bottleneck_labelled(c.level), c.labelled) << c.level;
        if (!c.drawn) continue;
        EXPECT_NEAR(disc.a, c.disc_alpha, 1e-5) << c.level;
        EXPECT_NEAR(rim.a, c.rim_alpha, 1e-5) << c.level;
    }
}

TEST(MapView, AViewOutlivesItsCar) {
    MapRig rig;
    MapView* view = rig.add_view();
    ASSERT_TRUE(view->begin_view());
    rig.car->set_position({1000, 0, 1000});
    rig.session.tree().root()->remove_child(rig.car); // freed here
    // The rig's own pointer is cleared too, since it would otherwise point at a freed car.
    rig.car = nullptr;
    EXPECT_EQ(view->player(), nullptr);
    view->set_zoom_index(3);
    rig.frame(0.2); // follows, refreshes: the car counts as the origin
    // The car stood at (1000, 1000) before it was freed, so a centre of 0 shows that no old
    // position was kept.
    EXPECT_EQ(rig.state()->view_center(), glm::dvec2(0.0));
    const auto items = view->overlay_items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().kind, "player");
    EXPECT_EQ(items.back().position, glm::vec3(0.f));
}

} // namespace
} // namespace korvane
