// The game's phone in the interface hub: made over the hub's centre, reset at each session
// start, reached by the back request, and holding the car's keys while it has the keyboard.
#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "src/ui/hud/phone_chip.h"
#include "src/vehicle/human_input.h"
#include "tests/ui/phone/phone_rig.h"

namespace korvane::test {
namespace {

TEST(PhoneInHub, SessionStartClosesThePhoneAndRegistersTheBuiltInApps) {
    PhoneRig rig;
    ASSERT_NE(rig.ui->clock, nullptr);
    EXPECT_EQ(rig.phone().notification_center(), &rig.centre());
    // Opened first, so that CLOSED after the start is a change made by the session and not the
    // state the phone began in.
    rig.phone().open(true);
    ASSERT_EQ(ThreadStore::of_hub(), &rig.threads());
    // Checked before the start as well, so the thread found afterwards must have come from it.
    EXPECT_FALSE(rig.threads().has_thread(ThreadStore::TIPS_ID));
    rig.game().start_shift();
    EXPECT_EQ(rig.phone().state(), PhoneState::CLOSED);
    EXPECT_EQ(rig.phone().registration_order().size(), 5u);
    EXPECT_TRUE(rig.threads().has_thread(ThreadStore::TIPS_ID));
    // The clock reads the session.
    rig.session.idle(61.0);
    EXPECT_EQ(rig.clock().status_text(), "17:51");
}

TEST(PhoneInHub, TheBackRequestStepsBackInAnOpenPhone) {
    PhoneRig rig;
    // A plain PhoneApp has no inner views to step through, so the first request goes home and the
    // second closes the phone.
    auto app = std::make_shared<PhoneApp>();
    app->id = "a";
    ASSERT_TRUE(rig.phone().register_app(app, 10));
    ASSERT_TRUE(rig.phone().open_app("a"));
    EXPECT_TRUE(rig.ui->handle_back());
    EXPECT_EQ(rig.phone().current_app(), "");
    EXPECT_TRUE(rig.ui->handle_back());
    EXPECT_EQ(rig.phone().state(), PhoneState::CLOSED);
}

TEST(PhoneInHub, KeyboardFocusHoldsTheCarAndBadgesLightTheChip) {
    PhoneRig rig;
    kv::InputMap map;
    HumanInput human(map);
    // The action stays pressed throughout, so the throttle going from 0.0 to 1.0 comes from the
    // phone's keyboard focus alone.
    map.action_press("accelerate");
    rig.phone().open(true);
    EXPECT_EQ(human.read(nullptr)->throttle, 0.0);
    rig.phone().set_keyboard_focus(false);
    EXPECT_EQ(human.read(nullptr)->throttle, 1.0);

    EXPECT_FALSE(PhoneChip::has_unread());
    auto app = std::make_shared<PhoneApp>();
    // The id has to match the app named in the notification below, as the badge is kept for each
    // app.
    app->id = "messages";
    ASSERT_TRUE(rig.phone().register_app(app, 10));
    rig.centre().post(PhoneNotification::make("message", "messages", PhoneNotification::Priority::NORMAL, "Salut"));
    EXPECT_TRUE(PhoneChip::has_unread());
    rig.centre().mark_read("messages");
    EXPECT_FALSE(PhoneChip::has_unread());
}

} // namespace
} // namespace korvane::test
