// One whole ride in the grid town answered only through the HUD's cards, with injected
// pointer presses and no key: the offer card's accept chip takes the offer, the car stops at
// the pickup and at the destination, the result card shows the ride and a press on its
// panel dismisses it, after which the next offer comes as a new offer card.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hud/hud.h"
#include "tests/ui/hud/grid_hud_session.h"

namespace korvane {
namespace {

struct CardRide : test::GridHudSession {
    CardRide() : GridHudSession({&RideCard::register_scene, &ResultCard::register_scene}) { layout_each_step = true; }

    kv::Control* find(const char* name) const { return kv::Control::find(hud, std::string("**/") + name); }
    bool shown(const char* name) const {
        kv::Control* c = find(name);
        return c && c->is_visible_in_tree();
    }
    // A left press and release at the middle of a control, through the tree's single input
    // path; true when the press was consumed.
    bool click(kv::Control* c) {
        const kv::Rect2 r = c->global_rect();
        const glm::vec2 at = r.position + r.size * 0.5f;
        kv::InputEvent down = kv::InputEvent::mouse_button(1, true, at.x, at.y);
        down.synthetic = true;
        tree.dispatch_input(down);
        kv::InputEvent up = kv::InputEvent::mouse_button(1, false, at.x, at.y);
        up.synthetic = true;
        tree.dispatch_input(up);
        return down.consumed;
    }
};

TEST(CardRide, AWholeGridRideAnsweredOnlyThroughTheCards) {
    CardRide s;
    ASSERT_NE(s.hud, nullptr);
    s.game->shift_duration_s = 150.0;
    s.game->start_shift();

    // The offer comes as the offer card, whose accept chip takes it once the card is in.
    ASSERT_TRUE(s.run_until([&] { return s.shown("RideCard"); }, 6.0)) << "no offer card";
    s.run_until([] { return false; }, 0.5);
    auto* ride_card = dynamic_cast<RideCard*>(s.find("RideCard"));
    ASSERT_NE(ride_card, nullptr);
    ASSERT_NE(ride_card->offer(), nullptr);
    EXPECT_EQ(static_cast<kv::Label*>(kv::Control::find(ride_card, "**/Line1"))->text(),
              RideCard::card_lines(ride_card->offer().get())[0]);
    EXPECT_FALSE(ride_card->decline_button->is_visible_in_tree()) << "a grid offer only accepts";
    ASSERT_TRUE(s.shown("AcceptChip"));
    EXPECT_TRUE(s.click(s.find("AcceptChip")));
    EXPECT_EQ(s.game->state_name(), "TO_PICKUP");
    const std::shared_ptr<const Ride> ride = s.game->ride();
    ASSERT_NE(ride, nullptr);
    EXPECT_TRUE(s.run_until([&] { return !s.shown("RideCard"); }, 1.0)) << "the answered card leaves";

    s.park_at(ride->offer->pickup_node);
    ASSERT_TRUE(s.run_until([&] { return s.game->state_name() == "ON_BOARD"; }, 40.0)) << s.game->state_name();
    s.park_at(ride->offer->dest_node);
    ASSERT_TRUE(s.run_until([&] { return s.game->state_name() == "COMPLETED"; }, 20.0)) << s.game->state_name();

    // The result card shows the ride; a press on its panel closes it before its 4 s.
    ASSERT_TRUE(s.run_until([&] { return s.shown("ResultPanel"); }, 1.0));
    auto* result_card = dynamic_cast<ResultCard*>(s.find("ResultCard"));
    ASSERT_NE(result_card, nullptr);
    ASSERT_FALSE(result_card->shown_rows().empty());
    EXPECT_EQ(result_card->shown_rows().front().label, "Course");
    s.run_until([] { return false; }, 1.0);
    ASSERT_TRUE(result_card->is_showing());
    EXPECT_TRUE(s.click(s.find("ResultPanel")));
    EXPECT_FALSE(result_card->is_showing());

    // The session heard that the result was seen: the next offer comes as a new card.
    ASSERT_TRUE(s.run_until([&] { return s.shown("RideCard") && s.events.back() == "offer_made"; }, 4.0))
        << s.game->state_name();
    EXPECT_EQ(s.events, (std::vector<std::string>{"offer_made", "ride_accepted", "passenger_boarded", "ride_completed",
                                                  "offer_made"}));
}

} // namespace
} // namespace korvane
