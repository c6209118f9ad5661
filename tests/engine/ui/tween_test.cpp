// Tween timing with a clock stepped by hand.

#include <gtest/gtest.h>

#include "engine/ui/control.h"
#include "engine/ui/tween.h"
#include "ui_test_shell.h"

namespace kv {
namespace {

// The expected values follow from t = 0.25. Quadratic in is t * t = 0.0625, and out is the mirror,
// 1 - 0.75 * 0.75 = 0.4375. Cubic gives 0.015625 and 1 - 0.421875 = 0.578125. Quadratic in-out is
// 2 * t * t = 0.125 in its first half.
TEST(TweenEasing, CurvesMeetTheirEndsAndBendTheRightWay) {
    struct Case {
        Trans trans;
        Ease ease;
        float at_quarter;
    } cases[] = {
        {Trans::LINEAR, Ease::IN, 0.25f},    {Trans::QUAD, Ease::IN, 0.0625f},     {Trans::QUAD, Ease::OUT, 0.4375f},
        {Trans::CUBIC, Ease::IN, 0.015625f}, {Trans::CUBIC, Ease::OUT, 0.578125f}, {Trans::QUAD, Ease::IN_OUT, 0.125f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ease_value(0.f, c.trans, c.ease), 0.f);
        EXPECT_FLOAT_EQ(ease_value(1.f, c.trans, c.ease), 1.f);
        EXPECT_NEAR(ease_value(0.25f, c.trans, c.ease), c.at_quarter, 1e-6f) << int(c.trans) << int(c.ease);
    }
    EXPECT_FLOAT_EQ(ease_value(0.5f, Trans::CUBIC, Ease::IN_OUT), 0.5f);
}

TEST(TweenSteps, SequentialParallelDelaysAndTheFinishCallback) {
    float a = 0.f, b = 0.f;
    std::vector<std::string> log;
    // A manual tween has no owner here and moves only through step(), so the times below are
    // exact.
    auto t = Tween::create_manual();
    t->tween_float([&] { return a; }, [&](float v) { a = v; }, 10.f, 1.0);                          // 0 .. 1 s
    t->parallel().tween_float([&] { return b; }, [&](float v) { b = v; }, 4.f, 0.5).set_delay(0.5); // 0.5 .. 1 s
    t->tween_callback([&] { log.push_back("mid"); });
    t->tween_float([&] { return a; }, [&](float v) { a = v; }, 0.f, 2.0).set_trans(Trans::QUAD).set_ease(Ease::IN);
    t->finished.connect([&] { log.push_back("done"); });
    // The parallel track (0.5 s delay plus 0.5 s) ends together with the first one, and the
    // callback takes no time, so the total is 1 + 2 s.
    EXPECT_DOUBLE_EQ(t->total_duration(), 3.0);

    t->step(0.25);
    EXPECT_FLOAT_EQ(a, 2.5f);
    EXPECT_FLOAT_EQ(b, 0.f); // still in its delay
    t->step(0.5);
    EXPECT_FLOAT_EQ(a, 7.5f);
    EXPECT_FLOAT_EQ(b, 2.f);
    EXPECT_TRUE(log.empty());
    // This one step crosses a boundary: it must finish both first tracks, fire the callback and
    // spend the remaining 0.5 s on the next track. The new track reads its start value only now,
    // as 10, though a was 0 when the track was added.
    t->step(0.75); // 1.5 s: the first step ended at 1 s, the second track runs from 10
    EXPECT_EQ(log, std::vector<std::string>{"mid"});
    EXPECT_FLOAT_EQ(b, 4.f);
    EXPECT_FLOAT_EQ(a, 10.f - 10.f * 0.0625f); // quadratic ease-in at a quarter of 2 s
    // 2.9 s of 3 have passed, so step() still returns true. The next step overshoots to 3.1 s,
    // returns false and must land on the end value exactly.
    EXPECT_TRUE(t->step(1.4));
    EXPECT_FALSE(t->step(0.2));
    EXPECT_FLOAT_EQ(a, 0.f);
    EXPECT_EQ(log, (std::vector<std::string>{"mid", "done"}));
    EXPECT_FALSE(t->step(1.0)); // finished tweens stay finished
    EXPECT_EQ(log.size(), 2u);
}

TEST(TweenSteps, KillStopsAtOnceWithoutFinishingAndZeroLengthJumps) {
    float v = 0.f;
    bool finished = false;
    auto t = Tween::create_manual();
    t->tween_method([&](float x) { v = x; }, 0.f, 1.f, 1.0);
    t->finished.connect([&] { finished = true; });
    t->step(0.5);
    t->kill();
    // After kill(), step() returns false just as it does for a finished tween. Only the silent
    // finished signal tells the two apart.
    EXPECT_FALSE(t->step(1.0));
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FALSE(finished);

    auto jump = Tween::create_manual();
    jump->tween_method([&](float x) { v = x; }, 0.f, 7.f, 0.0);
    // Even a step of zero seconds completes a track of zero length. Its progress cannot be found
    // by dividing elapsed time by duration, which would be 0 / 0.
    EXPECT_FALSE(jump->step(0.0));
    EXPECT_FLOAT_EQ(v, 7.f);
    EXPECT_TRUE(jump->is_finished());
}

class TweenInTree : public UiTestShell {};

TEST_F(TweenInTree, OwnedTweensFollowThePauseUnlessAskedAndDieWithTheirOwner) {
    auto* a = root()->add_new_child<Control>("A");
    auto* b = root()->add_new_child<Control>("B");
    auto ta = Tween::create(a);
    ta->tween_position(a, {100, 0}, 1.0);
    auto tb = Tween::create(b);
    tb->set_run_while_paused(true).tween_alpha(b, 0.f, 1.0);
    // Half of each one-second tween: x goes from 0 to 50 and alpha from 1 to 0.5. In the paused
    // frame only alpha moves on, to 0.25.
    frame(0.5);
    EXPECT_FLOAT_EQ(a->position().x, 50.f);
    EXPECT_FLOAT_EQ(b->modulate().a, 0.5f);
    tree_.set_paused(true);
    frame(0.25);
    EXPECT_FLOAT_EQ(a->position().x, 50.f);  // paused with the tree
    EXPECT_FLOAT_EQ(b->modulate().a, 0.25f); // runs while paused
    tree_.set_paused(false);
    frame(0.25);
    EXPECT_FLOAT_EQ(a->position().x, 75.f);

    // The owner freed mid-way: the tween stops, nothing touches the dead control.
    a->queue_free();
    // If it still ran, ta would be at 0.75 + 0.1 + 1.0 = 1.85 s and finished, so is_finished()
    // being false shows that it stopped with its owner. From here on a must not be dereferenced.
    frame(0.1);
    frame(1.0);
    EXPECT_FALSE(ta->is_finished());
    EXPECT_TRUE(tb->is_finished());
}

} // namespace
} // namespace kv
