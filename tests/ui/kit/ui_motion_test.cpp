// Standard motions: durations from the tokens, reduced motion, rest positions and records.

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/tween.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_motion.h"

namespace korvane {
namespace {

// Drives a kv::Control through UiMotion by stepping a scene tree by hand, then checks where the
// card stands, how opaque it is and which MotionRecord the call left. Each test starts with the
// card at rest at (100, 50). A motion sets its start pose when it is called, and the frames made
// by run() carry it to its end. The tokens decide between sliding motions and the short fades of
// reduced motion.
class Motion : public ::testing::Test {
protected:
    void SetUp() override {
        tree.root()->add_new_child<kv::Gui>();
        card = tree.root()->add_new_child<kv::Control>("Card");
        card->set_rect(kv::Rect2(100, 50, 200, 80));
        tree.process_frame(0.0, 0.0);
    }
    // Rounds up to whole 10 ms frames, so run(0.125) makes 13 of them. The 1e-9 keeps summed
    // rounding errors from adding a frame when seconds is an exact multiple.
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.01)
            tree.process_frame(0.01, 0.01);
    }
    Tokens tokens(bool reduced) const {
        Tokens t;
        t.reduced_motion = reduced;
        return t;
    }
    kv::SceneTree tree;
    kv::Control* card = nullptr;
};

TEST_F(Motion, EnterSlidesInFromItsSideAndExitHidesAtRest) {
    auto t = UiMotion::enter(card, "left", tokens(false));
    EXPECT_EQ(UiMotion::last(card), (MotionRecord{"enter", 250, true}));
    // The slide is 40 px long, so from the left it starts at 100 - 40 = 60, before any frame has
    // run.
    EXPECT_EQ(card->position(), glm::vec2(60, 50));
    EXPECT_EQ(card->modulate().a, 0.f);
    run(0.125);
    EXPECT_GT(card->position().x, 60.f + 20.f); // quadratic ease-out: past half way at half time
    run(0.13);
    EXPECT_TRUE(t->is_finished());
    EXPECT_EQ(card->position(), glm::vec2(100, 50));
    EXPECT_FLOAT_EQ(card->modulate().a, 1.f);

    UiMotion::exit(card, "bottom", tokens(false));
    EXPECT_EQ(UiMotion::last(card), (MotionRecord{"exit", 180, true}));
    run(0.1);
    EXPECT_GT(card->position().y, 50.f);
    // An enter while the exit runs starts from the rest recorded before the exit.
    UiMotion::enter(card, "top", tokens(false));
    // Measured from rest, 50 - 40 = 10; measured from where the exit had pushed the card, y would
    // be larger.
    EXPECT_EQ(card->position(), glm::vec2(100, 10));
    run(0.3);
    EXPECT_EQ(card->position(), glm::vec2(100, 50));
    EXPECT_TRUE(card->visible()); // the interrupted exit's hiding never ran

    UiMotion::exit(card, "right", tokens(false));
    run(0.2);
    EXPECT_FALSE(card->visible());
    // A finished exit puts the hidden card back at rest, so a later enter starts from the right
    // place.
    EXPECT_EQ(card->position(), glm::vec2(100, 50));
}

TEST_F(Motion, ReducedMotionFadesInPlaceAndFillsJump) {
    auto t = UiMotion::enter(card, "left", tokens(true));
    EXPECT_EQ(UiMotion::last(card), (MotionRecord{"enter", 100, false}));
    EXPECT_EQ(card->position(), glm::vec2(100, 50));
    run(0.05);
    EXPECT_NEAR(card->modulate().a, 0.5f, 0.02f); // linear
    run(0.06);
    EXPECT_TRUE(t->is_finished());
    UiMotion::exit(card, "left", tokens(true));
    EXPECT_EQ(UiMotion::last(card), (MotionRecord{"exit", 100, false}));
    run(0.11);
    EXPECT_FALSE(card->visible());
    UiMotion::fade(card, 0.5f, tokens(true));
    EXPECT_EQ(UiMotion::last(card).duration_ms, 100);
    EXPECT_NE(UiMotion::fade(card, 0.5f, tokens(false)), nullptr);
    EXPECT_EQ(UiMotion::last(card), (MotionRecord{"fade", 180, false}));

    float stars = 0.f;
    UiMotion::fill(
        card, [&] { return stars; }, [&](float v) { stars = v; }, 3.f, 1.0, 0.5, tokens(true));
    // One frame is enough: reduced motion drops the half-second delay as well as the one-second
    // run.
    run(0.01);
    EXPECT_EQ(stars, 3.f);
    stars = 0.f;
    UiMotion::fill(
        card, [&] { return stars; }, [&](float v) { stars = v; }, 3.f, 1.0, 0.5, tokens(false));
    run(1.0);
    EXPECT_NEAR(stars, 1.5f, 0.05f); // half a second in after a half-second delay
}

TEST_F(Motion, FlashAndPulseAndTheRecordsOfInstantChanges) {
    auto* strip = tree.root()->add_new_child<kv::Control>("Edge");
    EXPECT_EQ(UiMotion::flash({}, 1.f, 0.5, tokens(false)), nullptr);
    auto fl = UiMotion::flash({strip}, 0.8f, 0.5, tokens(true));
    EXPECT_FLOAT_EQ(strip->modulate().a, 0.8f);
    // Reduced motion cuts the requested 0.5 s to 100 ms.
    EXPECT_DOUBLE_EQ(fl->total_duration(), 0.1);

    UiMotion::pulse_color(card, {1, 0, 0, 1}, tokens(true)); // reduced motion keeps the pulse
    run(0.2);
    EXPECT_NEAR(card->self_modulate().g, 0.f, 0.02f);
    // The card is almost pure red here; taking that as the base would leave it red after the
    // second pulse.
    UiMotion::pulse_color(card, {0, 0, 1, 1}, tokens(false)); // restarts from the stored base
    run(0.41);
    EXPECT_EQ(card->self_modulate(), glm::vec4(1.f));

    // The flash above left no record on the strip.
    EXPECT_EQ(UiMotion::last(strip), MotionRecord{});
    EXPECT_EQ(UiMotion::last(nullptr), MotionRecord{});
    UiMotion::instant(strip, "exit");
    EXPECT_EQ(UiMotion::last(strip), (MotionRecord{"exit", 0, false}));
}

TEST_F(Motion, ANodeFreedDuringItsExitIsLeftAlone) {
    auto t = UiMotion::exit(card, "left", tokens(false));
    card->queue_free();
    // Well past the exit's 180 ms, so only the card's removal can explain the unfinished tween.
    run(0.3);
    EXPECT_FALSE(t->is_finished());
}

} // namespace
} // namespace korvane
