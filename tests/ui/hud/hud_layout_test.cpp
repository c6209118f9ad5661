#include "src/ui/hud/hud_layout.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "src/core/brand_config.h"
#include "src/ui/hud/hud_registry.h"
#include "src/ui/kit/road_zone.h"
#include "src/ui/kit/tokens.h"

using korvane::HudLayout;
using korvane::HudRegistry;
using korvane::Insets;
using korvane::RoadZone;
using korvane::Tokens;
using korvane::UiProfile;

namespace {

const glm::vec2 SCREEN(1280.f, 720.f);

void expect_rect(const kv::Rect2& r, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(r.position.x, x, 0.01f) << what;
    EXPECT_NEAR(r.position.y, y, 0.01f) << what;
    EXPECT_NEAR(r.size.x, w, 0.01f) << what;
    EXPECT_NEAR(r.size.y, h, 0.01f) << what;
}

Tokens main_tokens() { return Tokens::build(korvane::BrandConfig{}, UiProfile::Kind::PC, 720.0, 1.0, false); }

} // namespace

TEST(HudLayout, SlotsOfA720pScreenKeepOffTheRoadZone) {
    const Tokens t = main_tokens();
    const HudLayout::Rects r = HudLayout::slot_rects(SCREEN, {}, &t);
    struct Want {
        const char* slot;
        float x, y, w, h;
    } wants[] = {
        {"top_left", 8.64f, 8.64f, 378.82f, 84.33f},       {"top_center", 387.46f, 8.64f, 505.09f, 49.19f},
        {"top_right", 896.f, 8.64f, 375.36f, 281.09f},     {"left_panel", 8.64f, 92.97f, 375.36f, 281.09f},
        {"right_mid", 896.f, 324.86f, 375.36f, 210.82f},   {"bottom_left", 8.64f, 444.33f, 375.36f, 267.03f},
        {"bottom_right", 896.f, 556.76f, 375.36f, 154.6f},
    };
    ASSERT_EQ(r.size(), 7u);
    for (const Want& w : wants)
        expect_rect(r.at(w.slot), w.x, w.y, w.w, w.h, w.slot);
    for (const auto& [slot, rect] : r)
        EXPECT_FALSE(RoadZone::intersects(rect, SCREEN)) << slot;
}

TEST(HudLayout, ResultCardAndDockedPhone) {
    expect_rect(HudLayout::result_rect(SCREEN, {}), 0.f, 86.4f, 384.f, 240.f, "result");
    expect_rect(HudLayout::phone_rect(SCREEN, {}, "right"), 980.92f, 36.f, 299.08f, 648.f, "phone right");
    expect_rect(HudLayout::phone_rect(SCREEN, {}, "left"), 0.f, 36.f, 299.08f, 648.f, "phone left");
    // Without tokens the left panel ends exactly at the zone's left edge and is not cut.
    expect_rect(HudLayout::slot_rects(SCREEN, {}, nullptr).at("left_panel"), 0.f, 86.4f, 384.f, 288.f, "panel");
    // Two cards share the top-right slot with one gap.
    const auto cards = HudLayout::notification_rects(SCREEN, {}, 5);
    ASSERT_EQ(cards.size(), 2u);
    expect_rect(cards[0], 896.f, 0.f, 384.f, 129.6f, "card 0");
    expect_rect(cards[1], 896.f, 137.6f, 384.f, 129.6f, "card 1");
}

TEST(RoadZone, TouchingEdgesDoNotIntersect) {
    EXPECT_FALSE(RoadZone::intersects(kv::Rect2(0.f, 200.f, 384.f, 100.f), SCREEN));
    EXPECT_TRUE(RoadZone::intersects(kv::Rect2(0.f, 200.f, 384.5f, 100.f), SCREEN));
    EXPECT_FALSE(RoadZone::intersects(kv::Rect2(500.f, 0.f, 100.f, 144.f), SCREEN));
    EXPECT_FALSE(RoadZone::intersects(kv::Rect2(500.f, 300.f, 0.f, 100.f), SCREEN));
    EXPECT_DOUBLE_EQ(HudLayout::total_share({kv::Rect2(0.f, 0.f, 128.f, 72.f)}, SCREEN), 0.01);
    EXPECT_DOUBLE_EQ(HudLayout::total_share({kv::Rect2(0.f, 0.f, 128.f, 72.f)}, glm::vec2(0.f)), 0.0);
}

TEST(HudLayout, TouchRefitMovesBlocksAroundControls) {
    const Tokens t = main_tokens();
    const HudLayout::Rects base = HudLayout::slot_rects(SCREEN, {}, &t);
    EXPECT_EQ(HudLayout::touch_slot_rects(SCREEN, {}, &t, {}, {}), base);

    // A pause button in the top-left corner and a steering pad in the bottom-left corner.
    const HudLayout::Controls controls = {{"pause", kv::Rect2(20.f, 20.f, 60.f, 60.f)},
                                          {"left", kv::Rect2(20.f, 560.f, 140.f, 140.f)}};
    const HudLayout::Needs needs = {{"bottom_left", {122.4f, 122.4f}}, {"bottom_right", {150.f, 60.f}}};
    const HudLayout::Rects r = HudLayout::touch_slot_rects(SCREEN, {}, &t, controls, needs);
    // The top-left slot starts right of the pause button and its gap.
    EXPECT_NEAR(r.at("top_left").position.x, 83.f, 0.01f);
    EXPECT_NEAR(r.at("top_left").position.x + r.at("top_left").size.x, 387.456f, 0.01f);
    // The minimap goes beside the pad (scoring x at 0.6) at the bottom of its window.
    expect_rect(r.at("bottom_left"), 163.f, 711.36f - 122.4f, 122.4f, 122.4f, "minimap");
    // The speed block keeps its ideal bottom-right corner.
    expect_rect(r.at("bottom_right"), 1271.36f - 150.f, 711.36f - 60.f, 150.f, 60.f, "speed");
    EXPECT_EQ(r.at("right_mid").size, glm::vec2(0.f));
    // A minimap below the left panel leaves the panel alone...
    expect_rect(r.at("left_panel"), 8.64f, 92.97f, 375.36f, 281.09f, "panel");
    // ...one that must rise into it (too big to sit beside the pad) cuts the panel 3 px above it.
    const HudLayout::Rects tall =
        HudLayout::touch_slot_rects(SCREEN, {}, &t, controls, {{"bottom_left", {300.f, 300.f}}});
    expect_rect(tall.at("bottom_left"), 8.64f, 257.f, 300.f, 300.f, "big minimap");
    expect_rect(tall.at("left_panel"), 8.64f, 92.97f, 375.36f, 257.f - 3.f - 92.97f, "cut panel");

    // A need larger than its window gives a zero-size block at the window's position.
    const HudLayout::Rects big =
        HudLayout::touch_slot_rects(SCREEN, {}, &t, controls, {{"bottom_right", {900.f, 60.f}}});
    EXPECT_EQ(big.at("bottom_right").size, glm::vec2(0.f));
}

// The notification cards sit under a button in the top-right corner while they fit there, and
// beside it, with the slot's whole height, once they are taller; never beside it when another
// button stands there.
TEST(HudLayout, TallCardsGoBesideTheCornerButton) {
    const Tokens t = main_tokens();
    const kv::Rect2 pause(1190.f, 20.f, 60.f, 60.f);                     // grown by 3: 1187..1253, 17..83
    const kv::Rect2 under(896.f, 83.f, 375.36f, 8.64f + 281.09f - 83.f); // the slot below it
    const kv::Rect2 beside(896.f, 8.64f, 1187.f - 896.f, 281.09f);
    const struct {
        float need;
        HudLayout::Controls controls;
        kv::Rect2 want;
        const char* what;
    } cases[] = {
        {0.f, {{"pause", pause}}, under, "no cards"},
        {200.f, {{"pause", pause}}, under, "cards that fit under the button"},
        {250.f, {{"pause", pause}}, beside, "cards taller than the room under it"},
        {250.f,
         {{"pause", pause}, {"map", kv::Rect2(920.f, 30.f, 40.f, 40.f)}},
         under,
         "a second button where they would go"},
    };
    for (const auto& c : cases) {
        const HudLayout::Rects r =
            HudLayout::touch_slot_rects(SCREEN, {}, &t, c.controls, {{"top_right", {0.f, c.need}}});
        expect_rect(r.at("top_right"), c.want.position.x, c.want.position.y, c.want.size.x, c.want.size.y, c.what);
    }
}

namespace {

// The nine elements the interface hub registers.
void register_builtins(HudRegistry& reg) {
    using Kind = UiProfile::Kind;
    struct E {
        const char* id;
        const char* slot;
        int order;
        double share;
    } es[] = {{"speed", "bottom_right", 10, 0.008},  {"street", "bottom_right", 11, 0.003},
              {"minimap", "bottom_left", 10, 0.016}, {"guidance", "top_center", 10, 0.01},
              {"status", "top_left", 10, 0.007},     {"tag", "top_left", 20, 0.002},
              {"hint", "bottom_left", 20, 0.003},    {"recover", "right_mid", 10, 0.002},
              {"phone_chip", "right_mid", 20, 0.005}};
    for (const E& e : es) {
        std::vector<Kind> profiles{Kind::PC, Kind::PHONE};
        if (std::string(e.id) == "hint") profiles = {Kind::PC};
        ASSERT_TRUE(reg.register_element(e.id, e.slot, e.order, nullptr, e.share, profiles)) << e.id;
    }
}

std::vector<std::string> ids(const HudRegistry& reg) {
    std::vector<std::string> out;
    for (const auto& e : reg.elements())
        out.push_back(e.id);
    return out;
}

} // namespace

TEST(HudRegistry, BuiltinsSortBySlotOrderAndIdWithinTheBudget) {
    HudRegistry reg;
    register_builtins(reg);
    EXPECT_EQ(ids(reg), (std::vector<std::string>{"status", "tag", "guidance", "recover", "phone_chip", "minimap",
                                                  "hint", "speed", "street"}));
    EXPECT_NEAR(reg.total_declared(), 0.056, 1e-9);
    EXPECT_FALSE(reg.get_element("hint").shows_on(UiProfile::Kind::PHONE));
    EXPECT_TRUE(reg.get_element("speed").shows_on(UiProfile::Kind::PHONE));

    int changes = 0;
    reg.changed.connect([&] { ++changes; });
    kv::LogCapture log;
    EXPECT_FALSE(reg.register_element("fare", "top_left", 30, nullptr, 0.03));
    EXPECT_TRUE(
        log.contains(kv::LogLevel::WARNING, "HudRegistry: 'fare' (3.0 %) would take the HUD above its 8 % budget"));
    EXPECT_FALSE(reg.register_element("speed", "top_left", 1, nullptr, 0.0));
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "HudRegistry: the element 'speed' is already registered"));
    EXPECT_FALSE(reg.register_element("x", "middle", 1, nullptr, 0.0));
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "HudRegistry: 'x' asks for the unknown slot 'middle'"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(reg.elements().size(), 9u);
    EXPECT_TRUE(reg.register_element("fare", "top_left", 10, nullptr, 0.024)); // exactly at the budget
    EXPECT_EQ(changes, 1);
    // Same slot and order: by id.
    EXPECT_EQ(ids(reg)[0], "fare");
}

TEST(HudRegistry, VisibilityAndReplaceSignalOnlyRealChanges) {
    HudRegistry reg;
    register_builtins(reg);
    int changes = 0;
    reg.changed.connect([&] { ++changes; });
    reg.set_visible("speed", true);
    EXPECT_EQ(changes, 0);
    reg.set_visible("speed", false);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(reg.is_visible("speed"));
    EXPECT_FALSE(reg.is_visible("nothing"));
    EXPECT_TRUE(reg.get_element("nothing").empty());
    EXPECT_FALSE(reg.replace("nothing", nullptr));
    EXPECT_TRUE(reg.replace("speed", [] { return std::unique_ptr<kv::Node>(); }));
    EXPECT_TRUE(static_cast<bool>(reg.get_element("speed").factory));
    EXPECT_EQ(changes, 2);
    reg.set_signals_blocked(true);
    reg.clear();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(reg.elements().empty());
}
