/*
 * Checks where the touch buttons land on screens of different shapes and whether the layout's own
 * rule check agrees. Most tests build specs for a screen, insets and options, look buttons up by
 * id and compare their rectangles in pixels, then pass the same specs to violations(), where an
 * empty list means the layout is acceptable. Others call arrange() directly to force one variant
 * and show why build() has to choose another. Registered context builders and extra buttons are
 * state shared through TouchLayout itself, so the tests that register something run in a fixture
 * that clears it before and after.
 */
#include "src/ui/touch/touch_layout.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "src/ui/kit/safe_area.h"

using korvane::Insets;
using korvane::SafeArea;
using korvane::TouchButtonSpec;
using korvane::TouchLayout;
using korvane::TouchOptions;

namespace {

// Returns a pointer into specs, so it is valid only while that vector lives and is not
// reallocated. Null means no button has this id, and several tests use that to prove a button is
// absent.
const TouchButtonSpec* find(const TouchLayout::Specs& specs, const std::string& id) {
    for (const auto& s : specs)
        if (s.id == id) return &s;
    return nullptr;
}

// Keeps the order of specs, so comparing the result also pins the order in which build() emits the
// buttons.
std::vector<std::string> ids(const TouchLayout::Specs& specs) {
    std::vector<std::string> out;
    for (const auto& s : specs)
        out.push_back(s.id);
    return out;
}

// The ASSERT leaves only this helper when the id is missing; the calling test carries on with its
// next line. The 0.01 px tolerance absorbs float rounding in the scaled sizes.
void expect_rect(const TouchLayout::Specs& specs, const std::string& id, float x, float y, float w, float h) {
    const TouchButtonSpec* s = find(specs, id);
    ASSERT_NE(s, nullptr) << id;
    EXPECT_NEAR(s->rect.position.x, x, 0.01f) << id;
    EXPECT_NEAR(s->rect.position.y, y, 0.01f) << id;
    EXPECT_NEAR(s->rect.size.x, w, 0.01f) << id;
    EXPECT_NEAR(s->rect.size.y, h, 0.01f) << id;
}

// Matches the whole text, so the exact wording of a violation message is part of what these tests
// fix.
bool has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

TouchOptions with_size(double size, bool strip = false) {
    TouchOptions o;
    o.size = size;
    if (strip) o.steering = TouchOptions::STEERING_STRIP;
    return o;
}

// Registrations outlive a single test. Clearing them on both sides keeps a leftover builder or
// extra button out of tests such as EmptyScreensAndUnknownContexts, which expects an unregistered
// context to give nothing.
struct Registrations : ::testing::Test {
    void SetUp() override { TouchLayout::reset_registrations(); }
    void TearDown() override { TouchLayout::reset_registrations(); }
};

} // namespace

TEST(TouchLayout, SixteenByNineAtFactorPointEightPlainVariant) {
    const glm::vec2 screen(1280, 720);
    // Size 1.0 is asked for, but 16:9 gets 0.8, the lowest factor these tests see.
    EXPECT_DOUBLE_EQ(TouchLayout::fit_budget(screen, 1.0), 0.8);
    EXPECT_FALSE(TouchLayout::budget_reachable(screen));
    auto specs = TouchLayout::build(screen, {});
    EXPECT_EQ(ids(specs), (std::vector<std::string>{"steer_left", "steer_right", "gas", "brake", "handbrake", "horn",
                                                    "phone", "map", "pause"}));
    // drive 144, small and tap 79.2, gap 16, margin 21.6
    expect_rect(specs, "steer_left", 21.6f, 554.4f, 144, 144);
    // Positions follow from the sizes below: 21.6 + 144 + 16 = 181.6 here, and for the gas 1280 -
    // 21.6 - 144 = 1114.4.
    expect_rect(specs, "steer_right", 181.6f, 554.4f, 144, 144);
    expect_rect(specs, "gas", 1114.4f, 554.4f, 144, 144);
    expect_rect(specs, "brake", 954.4f, 554.4f, 144, 144);
    // Centred over the brake: 954.4 + (144 - 79.2) / 2 = 986.8, and one gap above it: 554.4 - 16 -
    // 79.2 = 459.2. The horn sits over the gas in the same way.
    expect_rect(specs, "handbrake", 986.8f, 459.2f, 79.2f, 79.2f);
    expect_rect(specs, "horn", 1146.8f, 459.2f, 79.2f, 79.2f);
    // Phone and map are centred on the screen's height: (720 - 79.2) / 2 = 320.4.
    expect_rect(specs, "phone", 1179.2f, 320.4f, 79.2f, 79.2f);
    expect_rect(specs, "map", 21.6f, 320.4f, 79.2f, 79.2f);
    expect_rect(specs, "pause", 1179.2f, 21.6f, 79.2f, 79.2f);
    EXPECT_TRUE(TouchLayout::violations(specs, screen, {}).empty());
    // The budget cannot be met on 16:9, so the size option changes nothing.
    EXPECT_EQ(TouchLayout::build(screen, {}, with_size(1.3))[2].rect, specs[2].rect);
}

TEST(TouchLayout, NotchBreaksThePlainVariantAndTheStaircasePasses) {
    const glm::vec2 screen(1280, 720);
    const Insets notch = SafeArea::simulated(1280, 720);
    // Calls arrange() with both variant switches off at factor 0.8, because build() would move on
    // to a variant that passes. Without insets steer_right ends at 325.6, inside the left zone
    // that ends at 0.3 x 1280 = 384; the notch's left inset pushes it past that line.
    auto plain = TouchLayout::arrange(screen, notch, false, 0.8, false, false, false, false);
    auto broken = TouchLayout::violations(plain, screen, notch);
    EXPECT_TRUE(has(broken, "steer_right: outside the left and right zones"));
    EXPECT_TRUE(has(broken, "steer_right: in the road zone"));

    auto specs = TouchLayout::build(screen, notch);
    EXPECT_TRUE(TouchLayout::violations(specs, screen, notch).empty());
    const auto* left = find(specs, "steer_left");
    const auto* right = find(specs, "steer_right");
    EXPECT_LT(right->rect.end().y, left->rect.position.y); // one row up
    EXPECT_NEAR(right->rect.end().x, 0.3f * 1280, 0.01f);  // flush with the left zone's end
}

TEST(TouchLayout, CameraAndRecoverArePlacedAtTheSmallSize) {
    const glm::vec2 screen(1280, 720);
    auto specs = TouchLayout::build(screen, {}, {}, TouchLayout::DRIVING, true, true);
    ASSERT_NE(find(specs, "camera"), nullptr);
    ASSERT_NE(find(specs, "recover"), nullptr);
    // One gap below the map: 320.4 + 79.2 + 16 = 415.6.
    expect_rect(specs, "camera", 21.6f, 415.6f, 79.2f, 79.2f);
    // centred above steer_right
    expect_rect(specs, "recover", 214.0f, 459.2f, 79.2f, 79.2f);
    EXPECT_TRUE(TouchLayout::violations(specs, screen, {}).empty());
    EXPECT_EQ(ids(specs).back(), "recover");
}

TEST(TouchLayout, MirroredPutsPedalsLeftAndKeepsLeftSteeringLeft) {
    const glm::vec2 screen(1280, 720);
    TouchOptions mirrored;
    mirrored.mirror = true;
    auto specs = TouchLayout::build(screen, {}, mirrored);
    // Mirroring maps x to 1280 - x - width, so the gas goes from 1114.4 to 21.6.
    expect_rect(specs, "gas", 21.6f, 554.4f, 144, 144);
    expect_rect(specs, "brake", 181.6f, 554.4f, 144, 144);
    // A plain mirror would put steer_left at 1114.4, outside steer_right. The two swap places
    // again, so the left arrow is still the left one of the pair.
    expect_rect(specs, "steer_left", 954.4f, 554.4f, 144, 144);
    expect_rect(specs, "steer_right", 1114.4f, 554.4f, 144, 144);
    expect_rect(specs, "pause", 21.6f, 21.6f, 79.2f, 79.2f);
    EXPECT_GT(find(specs, "map")->rect.position.x, 640.f);

    // The notch's wide side stays on the real left after mirroring.
    const Insets notch = SafeArea::simulated(1280, 720);
    auto notched = TouchLayout::build(screen, notch, mirrored);
    EXPECT_GE(find(notched, "gas")->rect.position.x, notch.left + 21.6f - 0.01f);
}

TEST(TouchLayout, WideScreenFactorsFollowTheBudget) {
    const glm::vec2 screen(2400, 1080);
    struct Case {
        double size;
        bool strip;
        double factor;
    };
    // The factor is the smaller of what is asked for and what the screen allows: 1.3 is cut to
    // 1.07 with buttons and to 1.06 with the strip, while 1.0 and 0.8 pass unchanged.
    for (Case c : {Case{1.0, false, 1.0}, Case{1.3, false, 1.07}, Case{1.3, true, 1.06}, Case{0.8, false, 0.8}}) {
        SCOPED_TRACE(testing::Message() << c.size << (c.strip ? " strip" : " buttons"));
        EXPECT_NEAR(TouchLayout::fit_budget(screen, c.size, false, false, c.strip), c.factor, 1e-9);
        auto specs = TouchLayout::build(screen, {}, with_size(c.size, c.strip));
        EXPECT_TRUE(TouchLayout::violations(specs, screen, {}).empty());
        // The pedals never drop below a fifth of the screen height. Factor 1.07 gives 0.214 x 1080
        // = 231.12, but 0.8 gives 216 and not 172.8.
        EXPECT_NEAR(find(specs, "gas")->rect.size.x, std::max(0.2, 0.2 * c.factor) * 1080, 0.01);
    }
    auto strip = TouchLayout::build(screen, {}, with_size(1.0, true));
    ASSERT_NE(find(strip, "steer"), nullptr);
    EXPECT_EQ(find(strip, "steer_left"), nullptr);
    EXPECT_EQ(find(strip, "steer")->kind, TouchButtonSpec::AXIS);
    EXPECT_FALSE(find(strip, "steer")->round);
    // The strip covers the room of two steering buttons and the gap between them, 456 px at this
    // height.
    EXPECT_NEAR(find(strip, "steer")->rect.size.x, 2 * 216 + 24, 0.01);
}

TEST(TouchLayout, FourByThreeNeedsTheCombinedVariant) {
    const glm::vec2 screen(1024, 768);
    for (bool stair : {false, true})
        for (bool column : {false, true}) {
            // Both switches on is the combined variant, which is expected to pass and is checked
            // after the loop.
            if (stair && column) continue;
            // The bound is slightly above 1.3 because repeated adding of 0.01 drifts; with an
            // exact bound the last factor could be skipped.
            for (double f = 0.8; f <= 1.3001; f += 0.01)
                EXPECT_FALSE(TouchLayout::violations(
                                 TouchLayout::arrange(screen, {}, false, f, stair, column, false, false), screen, {})
                                 .empty());
        }
    auto specs = TouchLayout::build(screen, {});
    // Compares complete specs, so build() has to return the combined variant at factor 0.8 and not
    // merely something that passes.
    EXPECT_EQ(specs, TouchLayout::arrange(screen, {}, false, 0.8, true, true, false, false));
    EXPECT_TRUE(TouchLayout::violations(specs, screen, {}).empty());

    // With the notch nothing passes; the combined arrangement comes back all the same.
    const Insets notch = SafeArea::simulated(1024, 768);
    auto notched = TouchLayout::build(screen, notch);
    auto broken = TouchLayout::violations(notched, screen, notch);
    EXPECT_TRUE(has(broken, "steer_right and map: overlap"));
    for (const char* id : {"handbrake", "horn"}) {
        EXPECT_TRUE(has(broken, std::string(id) + ": outside the left and right zones")) << id;
        EXPECT_TRUE(has(broken, std::string(id) + ": in the road zone")) << id;
    }
}

TEST(TouchLayout, RuleTextsForHandMadeFaults) {
    const glm::vec2 screen(1280, 720);
    auto specs = TouchLayout::build(screen, {});
    auto moved = specs;
    for (auto& s : moved) {
        // Moved to y 400, the pause ends at 479.2. That is 75.2 above the gas, less than its 144
        // px, and reaches 20 px into the horn, which starts at 459.2.
        if (s.id == "pause") s.rect.position = {1179.2f, 400.f}; // next to the horn and the gas
        if (s.id == "map") s.rect = kv::Rect2(0, 320, 40, 40);   // past the margin, too small
        if (s.id == "phone") s.rect.position.x = 600;            // middle of the screen
    }
    auto broken = TouchLayout::violations(moved, screen, {});
    for (const char* text : {"map: outside the safe frame", "map: smaller than its minimum target",
                             "phone: outside the left and right zones", "pause: closer than one gas button to gas",
                             "horn and pause: overlap"})
        EXPECT_TRUE(has(broken, text)) << text;
}

TEST(TouchLayout, EmptyScreensAndUnknownContexts) {
    // A zero or negative side yields an empty list.
    EXPECT_TRUE(TouchLayout::build({0, 720}, {}).empty());
    EXPECT_TRUE(TouchLayout::build({1280, -1}, {}).empty());
    EXPECT_TRUE(TouchLayout::build({1280, 720}, {}, {}, TouchLayout::ON_FOOT).empty());
}

TEST(TouchOptions, FromSettingsClampsAndComparesTheStyleExactly) {
    // Size and opacity come in as percentages: 150 is cut to 1.3 and 10 is raised to 0.3. The
    // capital S makes the style unknown, which falls back to buttons.
    auto o = TouchOptions::from_settings(false, 150, 10, "Strip");
    EXPECT_DOUBLE_EQ(o.size, 1.3);
    EXPECT_DOUBLE_EQ(o.opacity, 0.3);
    EXPECT_EQ(o.steering, TouchOptions::STEERING_BUTTONS);
    auto p = TouchOptions::from_settings(true, 90, 70, "strip");
    EXPECT_TRUE(p.mirror);
    EXPECT_DOUBLE_EQ(p.size, 0.9);
    EXPECT_DOUBLE_EQ(p.opacity, 0.7);
    EXPECT_TRUE(p.strip());
    EXPECT_DOUBLE_EQ(TouchOptions::from_settings(false, 20, 200, "").size, 0.8);
}

TEST_F(Registrations, ContextBuildersKeepOnlyButtonRecords) {
    // A builder may return empty optionals; build() drops them and keeps the rest. Registering
    // nullptr later takes the builder away again.
    TouchLayout::register_context(TouchLayout::ON_FOOT, [](glm::vec2, const Insets&, const TouchOptions&) {
        return std::vector<std::optional<TouchButtonSpec>>{
            TouchButtonSpec::make("get_out", "get_out", TouchButtonSpec::TAP, "touch_get_out"), std::nullopt};
    });
    EXPECT_EQ(ids(TouchLayout::build({1280, 720}, {}, {}, TouchLayout::ON_FOOT)), std::vector<std::string>{"get_out"});
    TouchLayout::register_context(TouchLayout::ON_FOOT, nullptr);
    EXPECT_TRUE(TouchLayout::build({1280, 720}, {}, {}, TouchLayout::ON_FOOT).empty());
}

TEST_F(Registrations, ExtraButtonsStackAboveThePhoneAndMisfitsAreRefused) {
    // Three refusals: no provider, a provider with nothing to offer when it is registered, and a
    // button with an empty id.
    EXPECT_FALSE(TouchLayout::register_button(nullptr));
    EXPECT_FALSE(TouchLayout::register_button([] { return std::optional<TouchButtonSpec>{}; }));
    EXPECT_FALSE(TouchLayout::register_button(
        [] { return std::optional(TouchButtonSpec::make("", "x", TouchButtonSpec::TAP, "")); }));

    bool present = true;
    // Captures present by reference, so the flag can be flipped later and the next build() sees
    // it. The provider is asked again on each build, not just once at registration.
    auto extra = [&present] {
        return present
                   ? std::optional(TouchButtonSpec::make("get_out", "get_out", TouchButtonSpec::TAP, "touch_get_out"))
                   : std::nullopt;
    };
    ASSERT_TRUE(TouchLayout::register_button(extra));
    EXPECT_TRUE(TouchLayout::register_button(extra)); // already there: nothing added
    auto specs = TouchLayout::build({1920, 1080}, {});
    ASSERT_EQ(ids(specs).back(), "get_out");
    const auto* phone = find(specs, "phone");
    // The extra stands one button height plus the 24 px gap above the phone, in the same column.
    EXPECT_NEAR(specs.back().rect.position.y, phone->rect.position.y - (phone->rect.size.y + 24), 0.01);
    EXPECT_NEAR(specs.back().rect.position.x, phone->rect.position.x, 0.01);
    present = false;
    EXPECT_EQ(find(TouchLayout::build({1920, 1080}, {}), "get_out"), nullptr);

    // A fifth and sixth extra cannot fit above the phone on every reference screen.
    present = true;
    int accepted = 0;
    // On 1280 x 720 each extra takes 95.2 px above the phone at 320.4, giving tops at 225.2 and
    // 130. A third at 34.8 would run into the pause, which ends at 100.8. get_out holds one place,
    // so one of these six gets in.
    for (int i = 0; i < 6; ++i)
        if (TouchLayout::register_button([i] {
                // The ids differ, so none of the six is taken for a repeat, which would return
                // true without adding anything.
                return std::optional(TouchButtonSpec::make("x" + std::to_string(i), "x", TouchButtonSpec::TAP, ""));
            }))
            ++accepted;
    EXPECT_EQ(accepted, 1) << "only two extras fit between the phone and the pause";
    auto after = TouchLayout::build({1280, 720}, SafeArea::simulated(1280, 720), {}, TouchLayout::DRIVING, true, true);
    EXPECT_TRUE(TouchLayout::violations(after, {1280, 720}, SafeArea::simulated(1280, 720)).empty());
}
