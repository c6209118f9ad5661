// The portrait gate: when it shows, what it pauses (a running session, and one started from
// beneath it), what it never resumes, and that it takes the pointer but not the keys.

#include "src/ui/menus/orientation_gate.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "src/core/strings.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {
namespace {

const glm::vec2 PORTRAIT(720, 1280), LANDSCAPE(1280, 720);

struct GateRig : ScreenRig {
    GateRig() {
        gate = static_cast<OrientationGate*>(ui->add_child(std::make_unique<OrientationGate>()));
        frame();
    }
    OrientationGate* gate = nullptr;
};

TEST(OrientationGate, ShowsOnlyWhenNarrowerThanTall) {
    struct Case {
        glm::vec2 size;
        bool show;
    };
    for (Case c : {Case{PORTRAIT, true}, Case{LANDSCAPE, false}, Case{{1000, 1000}, false}, Case{{0, 1}, true}})
        EXPECT_EQ(OrientationGate::should_show(c.size), c.show) << c.size.x << "x" << c.size.y;
}

TEST(OrientationGate, CoversTheScreenOpaqueWithTheWrappedMessage) {
    GateRig rig;
    EXPECT_FALSE(rig.gate->visible());
    EXPECT_EQ(rig.gate->layer(), OrientationGate::LAYER_INDEX);
    EXPECT_EQ(rig.gate->name(), "OrientationGate");
    rig.gate->apply(PORTRAIT);
    EXPECT_TRUE(rig.gate->is_showing());
    EXPECT_TRUE(rig.gate->visible());
    EXPECT_EQ(rig.gate->message()->text(), Strings::t("orient.rotate"));
    EXPECT_TRUE(rig.gate->message()->wrap());
    EXPECT_FLOAT_EQ(rig.gate->backdrop()->color().a, 1.f);
    EXPECT_FLOAT_EQ(rig.gate->message()->custom_minimum_size().x, 0.8f * 720.f);
    // A change of the tokens re-applies the scrim and the width.
    rig.gate->message()->set_custom_minimum_size({1.f, 0.f});
    rig.ui->set_ui_scale(130);
    EXPECT_FLOAT_EQ(rig.gate->message()->custom_minimum_size().x, 0.8f * 720.f);
    EXPECT_FLOAT_EQ(rig.gate->backdrop()->color().a, 1.f);
    rig.gate->apply(LANDSCAPE);
    EXPECT_FALSE(rig.gate->visible());
}

TEST(OrientationGate, PausesARunningSessionAndNeverResumes) {
    GateRig rig;
    rig.game().start_shift();
    rig.gate->apply(PORTRAIT);
    EXPECT_TRUE(rig.game().paused());
    // The player resumes under the gate; a second portrait size changes nothing.
    rig.game().set_paused(false);
    rig.gate->apply({700, 1300});
    EXPECT_FALSE(rig.game().paused());
    rig.game().set_paused(true);
    rig.gate->apply(LANDSCAPE);
    EXPECT_FALSE(rig.gate->is_showing());
    EXPECT_TRUE(rig.game().paused());
}

TEST(OrientationGate, PausesASessionStartedBeneathIt) {
    GateRig rig;
    rig.gate->apply(PORTRAIT); // in the menu: nothing to pause
    EXPECT_FALSE(rig.game().paused());
    rig.game().start_shift(); // a pad can start one through the gate
    EXPECT_TRUE(rig.game().paused());
    rig.gate->apply(LANDSCAPE);
    rig.game().start_shift(); // no gate: a new session runs
    EXPECT_FALSE(rig.game().paused());
}

TEST(OrientationGate, TakesThePointerButNotTheKeys) {
    GateRig rig;
    rig.add_screen<PauseOverlay>(PauseOverlay::SCENE_PATH);
    auto* button = rig.gui->add_new_child<kv::Button>("Beneath", "x");
    button->set_position({100, 100});
    button->set_size({200, 80});
    int presses = 0;
    button->pressed.connect(button->lifetime(), [&] { ++presses; });
    rig.frame();
    auto click = [&] {
        rig.session.tree().dispatch_input(kv::InputEvent::mouse_button(1, true, 150, 130));
        rig.session.tree().dispatch_input(kv::InputEvent::mouse_button(1, false, 150, 130));
        rig.frame();
    };
    click();
    ASSERT_EQ(presses, 1);
    rig.gate->apply(PORTRAIT);
    rig.frame();
    click();
    EXPECT_EQ(presses, 1);
    rig.game().start_shift();
    rig.game().set_paused(false);
    rig.key(KEY_ESCAPE); // the pause key still reaches the game
    EXPECT_TRUE(rig.game().paused());
}

} // namespace
} // namespace korvane::test
