// The layout checks on small fixtures: each rule shown failing and passing at its limit, the
// two-pass check of a capture under the run's profile, scale, text size and insets, and the
// collection of a control tree (kinds, groups, hidden nodes, scroll areas).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/v_box.h"
#include "src/core/launch_options.h"
#include "src/harness/layout_checker.h"
#include "src/harness/ui_screen_set.h"

namespace korvane {
namespace {

// Text and target limits are shares of the height, so 13 px here is 13 / 720, about 0.018.
const glm::vec2 SCREEN(1280.f, 720.f);

// An item without a group gets its own id as the group and thus counts as unrelated to the others.
// The group is filled from it.id because the parameter id has been moved from by then.
LayoutItem item(std::string id, kv::Rect2 rect, std::string kind = "panel", std::string group = "") {
    LayoutItem it;
    it.id = std::move(id);
    it.rect = rect;
    it.kind = std::move(kind);
    it.group = group.empty() ? it.id : std::move(group);
    return it;
}

// A text of `px` pixels at the top left, clear of the road zone and inside the safe area.
LayoutItem text(double px) {
    // Spans y 20 to 60, above the road zone's top at 144, so a failure in these cases comes from
    // the text size alone. text_px is set by hand and does not follow from the rectangle.
    LayoutItem it = item("Label", kv::Rect2(20, 20, 200, 40), "hud", "hud");
    it.text_px = px;
    return it;
}

// Goes through the same entry as a real capture: the group and the launch options choose the
// rules. The default options stand for a PC at normal scale and text size.
LayoutReport capture(const std::vector<LayoutItem>& items, std::string_view group, LaunchOptions options = {}) {
    return UiScreenSet::check_capture(items, SCREEN, group, options);
}

LaunchOptions phone() {
    LaunchOptions o;
    o.profile = "phone";
    return o;
}

// Each limit is tried with the whole pixel on either side of it. The minimum is 0.018 x 720 =
// 12.96 px less half a pixel, so 12.46: 12 fails and 13 passes.
TEST(LayoutChecker, TextLimitsHoldAtHalfAPixelOfRounding) {
    struct Case {
        const char* name;
        double px;
        const char* group;
        LaunchOptions options;
        bool ok;
    };
    LaunchOptions small_ui, big_text, scaled_down;
    // The scale is in percent: 80 multiplies the minimum by 0.8.
    small_ui.ui_scale = 80;
    big_text.text_size = "grand";
    const std::vector<Case> cases = {
        {"12 px is below the text minimum", 12, "hud", {}, false},
        {"13 px passes the text minimum", 13, "hud", {}, true},
        {"25 px passes the HUD maximum", 25, "hud", {}, true},
        {"26 px is over the HUD maximum", 26, "hud", {}, false},
        {"40 px on a menu has no maximum", 40, "menu", {}, true},
        {"phone: 23 px is below its minimum", 23, "hud", phone(), false},
        {"phone: 24 px passes its minimum", 24, "hud", phone(), true},
        {"phone: 46 px passes its HUD maximum", 46, "hud", phone(), true},
        {"phone: 47 px is over its HUD maximum", 47, "hud", phone(), false},
        // 0.018 x 0.8 - 0.5 / 720 of 720 px: about 9.87 px.
        {"ui scale 80: 10 px passes", 10, "hud", small_ui, true},
        {"ui scale 80: 9 px fails", 9, "hud", small_ui, false},
        // The HUD maximum grows by 15 %: about 29.5 px; the minimum does not move.
        {"text size grand: 29 px passes", 29, "hud", big_text, true},
        {"text size grand: 12 px still fails", 12, "hud", big_text, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture({text(c.px)}, c.group, c.options).ok, c.ok) << c.name;
    LayoutReport r = capture({text(13)}, "hud");
    // The report gives sizes as shares of the screen height. With a single text, the smallest and
    // the largest are the same one.
    EXPECT_NEAR(r.text_min_share, 13.0 / 720.0, 1e-9);
    EXPECT_NEAR(r.text_max_hud_share, 13.0 / 720.0, 1e-9);
}

TEST(LayoutChecker, TargetsAreTestedOnThePhoneProfileOnly) {
    // The button is twice as wide as it is high, so a check that looked at the width would pass
    // all of these sizes.
    auto button = [](float side) {
        return item("Accelerate", kv::Rect2(20, 400, side * 2.f, side), "control", "touch");
    };
    EXPECT_TRUE(capture({button(20)}, "touch").ok); // no minimum on a PC
    // One pixel short of the 80 px minimum on a screen 720 high. The same kind of button at 20 px
    // passes above because the PC profile has no such rule.
    LayoutReport small = capture({button(79)}, "touch", phone());
    ASSERT_EQ(small.small_targets.size(), 1u);
    EXPECT_EQ(small.small_targets[0].id, "Accelerate");
    EXPECT_FALSE(small.ok);
    LayoutReport enough = capture({button(80)}, "touch", phone());
    EXPECT_TRUE(enough.small_targets.empty());
    // The shorter side is reported: 80, not the width of 160.
    EXPECT_EQ(enough.min_target_px, 80.0);
}

// The maximum is a share of the height, and the ring is let through by its id. Its radius of 60
// would otherwise be far over the limit.
TEST(LayoutChecker, CornerRadiiOverTheMaximumAreFoundExceptOnTheMinimapRing) {
    auto rounded = [](std::string id, double radius) {
        LayoutItem it = item(std::move(id), kv::Rect2(20, 20, 100, 50));
        it.radius = radius;
        return it;
    };
    EXPECT_TRUE(capture({rounded("Card", 10)}, "menu").ok); // the limit is 10.8 px
    LayoutReport over = capture({rounded("Card", 11)}, "menu");
    ASSERT_EQ(over.radius_over.size(), 1u);
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(capture({rounded("Hud/MinimapRing", 60)}, "menu").ok);
}

TEST(LayoutChecker, OverlapsAreBetweenUnrelatedElementsOfMoreThanHalfASquarePixel) {
    // Rules are set by hand and not derived from a group, so no other check can decide the result.
    LayoutRules rules;
    rules.overlaps = true;
    auto pair = [&](float dy, std::string kind_b, std::string group_b) {
        // A is 10 x 10 at the origin; B starts 1 px from its right edge, dy px tall into it.
        std::vector<LayoutItem> items = {item("A", kv::Rect2(0, 0, 10, 10)),
                                         item("B", kv::Rect2(9, 10 - dy, 10, 10), kind_b, group_b)};
        return LayoutChecker::check(items, SCREEN, {}, rules);
    };
    // The shared area is 1 x 0.5 = 0.5 square pixels, which is at the limit and not over it. At
    // 0.6 the pair is reported.
    EXPECT_TRUE(pair(0.5f, "panel", "B").overlaps.empty());
    LayoutReport r = pair(0.6f, "panel", "B");
    ASSERT_EQ(r.overlaps.size(), 1u);
    // A pair is named in list order, the earlier item as a.
    EXPECT_EQ(r.overlaps[0].a, "A");
    EXPECT_EQ(r.overlaps[0].b, "B");
    EXPECT_FALSE(r.ok);
    // Item A was made without a group, so its group is "A", and giving B the same one relates
    // them. The shared 5 square pixels are then accepted, as they are when B is a backdrop.
    EXPECT_TRUE(pair(5.f, "panel", "A").overlaps.empty()); // one group
    EXPECT_TRUE(pair(5.f, "backdrop", "B").overlaps.empty());
}

TEST(LayoutChecker, RoadZoneAndSafeAreaFindingsNameTheItem) {
    LayoutRules rules;
    rules.road_zone = true;
    rules.safe = true;
    // The road zone of 1280 x 720 spans x 384 to 896 and y 144 to 720.
    EXPECT_TRUE(LayoutChecker::check({item("Right", kv::Rect2(896, 300, 384, 100))}, SCREEN, {}, rules).ok);
    // One pixel further left than the item above, the card covers x 895 to 896 of the zone. Merely
    // touching the edge at 896 is no hit.
    LayoutReport in_road = LayoutChecker::check({item("Card", kv::Rect2(895, 300, 100, 100))}, SCREEN, {}, rules);
    ASSERT_EQ(in_road.road_zone_hits.size(), 1u);
    EXPECT_EQ(in_road.road_zone_hits[0].id, "Card");
    // This one crosses the whole width of the zone, but a backdrop is meant to lie behind things
    // and is not tested.
    EXPECT_TRUE(LayoutChecker::check({item("Frame", kv::Rect2(0, 300, 1280, 100), "backdrop")}, SCREEN, {}, rules)
                    .road_zone_hits.empty());

    // With the test notch a card at the left edge is outside the safe frame; a backdrop never is.
    LaunchOptions notch;
    // Percentages of the screen, the left one first: 8 % of 1280 is 102.4 px. The status item at x
    // 20 therefore starts outside the frame.
    notch.insets_pct = {8.f, 3.f, 3.f, 3.f};
    std::vector<LayoutItem> items = {item("Status", kv::Rect2(20, 40, 200, 40), "hud"),
                                     item("Backdrop", kv::Rect2(0, 0, 1280, 720), "backdrop")};
    LayoutReport outside = capture(items, "menu", notch);
    ASSERT_EQ(outside.outside_safe.size(), 1u);
    EXPECT_EQ(outside.outside_safe[0].id, "Status");
    items[0].rect.position.x = 102.4f; // exactly on the frame's left edge
    EXPECT_TRUE(capture(items, "menu", notch).outside_safe.empty());
}

TEST(LayoutChecker, TheRoadZoneTestStopsAboveTheScaleItWasMadeFor) {
    // The card covers x 600 to 700 and y 300 to 400, well inside the road zone, so the scale and
    // the group alone decide whether it is reported.
    std::vector<LayoutItem> items = {item("Card", kv::Rect2(600, 300, 100, 100), "notification", "cards")};
    LaunchOptions at_120, at_130;
    at_120.ui_scale = 120;
    at_130.ui_scale = 130;
    EXPECT_EQ(capture(items, "hud", at_120).road_zone_hits.size(), 1u);
    EXPECT_TRUE(capture(items, "hud", at_130).road_zone_hits.empty());
    EXPECT_TRUE(capture(items, "menu").road_zone_hits.empty()); // not a road screen
}

TEST(LayoutChecker, AnEmptyScreenPassesAndItsSummaryHasEveryPart) {
    LayoutReport r = capture({}, "hud");
    EXPECT_EQ(r.items, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text_min_share, 0.0);
    EXPECT_EQ(r.min_target_px, 0.0);
    // at() throws for a missing key, so this also requires every kind to be in the map when there
    // are no items.
    for (const char* kind : LayoutChecker::AREA_KINDS)
        EXPECT_EQ(r.area_share.at(kind), 0.0) << kind;
    // Without an argument the summary leaves out clipped_text. Passing a count adds the part, even
    // when that count is zero.
    EXPECT_EQ(r.summary(),
              "overlaps=0 road_zone=0 outside_safe=0 hud_share=0.000 worst_text_share=0.0000 min_target_px=0 "
              "radius_over=0");
    EXPECT_EQ(r.summary(0), "overlaps=0 road_zone=0 outside_safe=0 clipped_text=0 hud_share=0.000 "
                            "worst_text_share=0.0000 min_target_px=0 radius_over=0");
}

// A small screen built as a screen builds its controls, laid out headless.
class LayoutCollect : public ::testing::Test {
protected:
    // The screen is placed at the origin and fills the gui, so rectangles of its direct children
    // are also screen rectangles.
    void SetUp() override {
        gui_ = tree_.root()->add_new_child<kv::Gui>();
        gui_->set_size(SCREEN);
        screen_ = tree_.root()->add_new_child<kv::Control>("Screen");
        screen_->set_rect(kv::Rect2(0, 0, 1280, 720));
    }
    // Layout happens as part of a tree frame. Call this after building the controls and before
    // collecting, since the rectangles are not settled until then.
    void layout() { tree_.process_frame(1.0 / 60.0, 1.0 / 60.0); }
    // Looks up by path below the screen, such as "Card/Title". The pointer is into the given
    // vector and lasts as long as that does; null means no such item, which several tests expect.
    const LayoutItem* find(const std::vector<LayoutItem>& items, const std::string& id) {
        for (const LayoutItem& it : items)
            if (it.id == id) return &it;
        return nullptr;
    }

    kv::SceneTree tree_;
    kv::Gui* gui_ = nullptr;
    kv::Control* screen_ = nullptr;
};

TEST_F(LayoutCollect, KindsGroupsAndHiddenNodesFollowTheTree) {
    auto* card = screen_->add_new_child<kv::Panel>("Card");
    card->set_rect(kv::Rect2(20, 20, 300, 120));
    auto box = std::make_shared<kv::StyleBox>();
    // Four different corners, so that the item's radius shows which is taken: the largest, 9.
    box->corner_radius = {4.f, 9.f, 4.f, 2.f};
    card->set_stylebox_override(box);
    auto* title = card->add_new_child<kv::Label>("Title");
    title->set_font_size_override(18);
    auto* accept = card->add_new_child<kv::Button>("Accept");
    accept->set_text("Accepter");
    // Two ways to stay out of the items: this label is hidden, while the next control is visible
    // but named in the skip list, which takes its child along.
    screen_->add_new_child<kv::Label>("Hidden")->hide();
    screen_->add_new_child<kv::Control>("Skipped")->add_new_child<kv::Label>("Inside");
    layout();

    // Entries are keyed by node name, not by path. The first word is the kind, and "group:" sets a
    // group that the children inherit.
    std::vector<LayoutItem> items =
        LayoutChecker::collect(screen_, {{"Card", "notification group:cards"}, {"Accept", "target"}}, {"Skipped"});
    const LayoutItem* c = find(items, "Card");
    const LayoutItem* t = find(items, "Card/Title");
    const LayoutItem* a = find(items, "Card/Accept");
    ASSERT_TRUE(c && t && a);
    EXPECT_EQ(c->kind, "notification");
    EXPECT_EQ(c->group, "cards");
    EXPECT_EQ(c->radius, 9.0);
    EXPECT_EQ(c->rect, kv::Rect2(20, 20, 300, 120));
    EXPECT_EQ(t->kind, "panel"); // no entry: the default kind, the inherited group
    EXPECT_EQ(t->group, "cards");
    // Comes from the override. The button has none, so its size is only required to be above zero.
    EXPECT_EQ(t->text_px, 18.0);
    EXPECT_EQ(a->kind, "target");
    EXPECT_GT(a->text_px, 0.0);
    EXPECT_FALSE(find(items, "Hidden"));
    EXPECT_FALSE(find(items, "Skipped"));
    EXPECT_FALSE(find(items, "Skipped/Inside"));
    EXPECT_EQ(find(items, "Screen"), nullptr); // the root itself is no item
}

TEST_F(LayoutCollect, AnUngroupedNodeIsItsOwnGroupAndAnOffscreenViewIsLeftOut) {
    auto* panel = screen_->add_new_child<kv::Panel>("Panel");
    panel->set_rect(kv::Rect2(20, 20, 100, 100));
    panel->add_new_child<kv::Label>("Inner");
    // What is under a viewport is drawn to its own image, so its rectangles are not places on this
    // screen and must not be compared with the rest.
    screen_->add_new_child<kv::Viewport>("PhoneView")->add_new_child<kv::Label>("Drawn");
    layout();
    std::vector<LayoutItem> items = LayoutChecker::collect(screen_, {});
    ASSERT_TRUE(find(items, "Panel") && find(items, "Panel/Inner"));
    EXPECT_EQ(find(items, "Panel")->group, "Panel");
    EXPECT_EQ(find(items, "Panel/Inner")->group, "Inner"); // an empty group is passed on empty
    EXPECT_FALSE(find(items, "PhoneView/Drawn"));
}

TEST_F(LayoutCollect, ScrollAreasCutTheirContentsButNotTheirTargetSides) {
    auto* scroll = screen_->add_new_child<kv::ScrollContainer>("Scroll");
    scroll->set_rect(kv::Rect2(100, 100, 300, 100));
    auto* list = scroll->add_new_child<kv::VBox>("List");
    list->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    for (int i = 0; i < 6; ++i) {
        auto* row = list->add_new_child<kv::Button>("Row" + std::to_string(i));
        // Six rows of 80 px make 480 px of content in a view 100 px high, which leaves room to
        // scroll.
        row->set_custom_minimum_size({300, 80});
    }
    // The first pass gives the contents their size, so that there is a range to scroll in. The
    // second moves the rows to the new offset.
    layout();
    scroll->set_scroll(40.f); // rows at -40..40, 40..120, 120..200 inside the view
    layout();
    std::vector<LayoutItem> items = LayoutChecker::collect(screen_, {{"Row0", "target"}, {"Row1", "target"}});
    const LayoutItem* half = find(items, "Scroll/List/Row0");
    ASSERT_TRUE(half);
    // Row0 runs from -40 to 40 in the view, so 40 px of it show. The uncut height of 80 is kept
    // beside that in full_size.
    EXPECT_EQ(half->rect.size.y, 40.f);
    EXPECT_EQ(half->full_size->y, 80.f);
    EXPECT_FALSE(find(items, "Scroll/List/Row3")); // scrolled out of view
    LayoutRules rules;
    // Sets the minimum to 80 px. Measured by what shows, Row0 with 40 px and Row1 with 60 px would
    // both be too small; measured by their full size they pass.
    rules.min_target_share = 80.0 / 720.0;
    EXPECT_TRUE(LayoutChecker::check(items, SCREEN, {}, rules).small_targets.empty());
}

} // namespace
} // namespace korvane
