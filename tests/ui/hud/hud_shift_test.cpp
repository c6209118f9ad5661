// A whole shift in the grid town played through the HUD with injected keys, as a player
// would: the offer shows as an urgent card, the accept key takes it, the car stops at the
// pickup and at the destination, the result shows and is dismissed by the accept key, and
// the shift ends with the HUD hidden.

#include <SDL2/SDL_scancode.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/control.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/ui/cards/notification_card.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hud.h"
#include "src/ui/menus/pause_overlay.h"
#include "tests/ui/hud/grid_hud_session.h"

namespace korvane {
namespace {

struct GridShift : test::GridHudSession {
    // A key press and release through the tree's single input path; true when consumed.
    bool press(int scancode) {
        if (NotificationCenter* c = NotificationCenter::of_hub()) c->guard_until_msec = 0; // real-time guard
        kv::InputEvent e = kv::InputEvent::key(scancode, true);
        e.synthetic = true;
        tree.dispatch_input(e);
        kv::InputEvent up = kv::InputEvent::key(scancode, false);
        up.synthetic = true;
        tree.dispatch_input(up);
        return e.consumed;
    }
    NotificationRef urgent_offer() const {
        NotificationCenter* c = NotificationCenter::of_hub();
        if (!c) return nullptr;
        for (const NotificationRef& n : c->visible())
            if (n->urgent() && n->kind == "offer") return n;
        return nullptr;
    }
};

TEST(HudShift, AWholeGridShiftPlayedByKeysThroughTheHud) {
    GridShift s;
    ASSERT_NE(s.hud, nullptr) << "the grid world attaches the HUD scene";
    s.game->shift_duration_s = 120.0;
    s.game->start_shift();
    EXPECT_TRUE(s.hud->root_control()->visible());
    // The pause menu's recover entry puts the car back on the road.
    auto* pause = dynamic_cast<PauseOverlay*>(s.hud->pause_overlay_node());
    ASSERT_NE(pause, nullptr);
    pause->recover_requested.emit();
    EXPECT_TRUE(s.world->car->is_recovering());
    s.run_until([&] { return !s.world->car->is_recovering(); }, 5.0);

    // The offer shows as an urgent card that the accept key answers.
    ASSERT_TRUE(s.run_until([&] { return s.urgent_offer() != nullptr; }, 5.0));
    EXPECT_EQ(s.game->state_name(), "OFFERED");
    s.step();
    ASSERT_NE(s.hud->notification_stack, nullptr);
    NotificationCard* card = s.hud->notification_stack->card_for(s.urgent_offer()->id);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card, static_cast<NotificationCard*>(s.hud->ride_card));
    EXPECT_TRUE(s.hud->ride_card->is_showing());
    EXPECT_EQ(s.hud->ride_card->offer(), s.game->offer());
    EXPECT_TRUE(s.press(SDL_SCANCODE_E));
    EXPECT_EQ(s.game->state_name(), "TO_PICKUP");
    ASSERT_NE(s.hud->guidance, nullptr);
    EXPECT_EQ(s.hud->guidance->mode(), Guidance::Mode::PICKUP);
    EXPECT_EQ(s.urgent_offer(), nullptr);
    const std::shared_ptr<const Ride> ride = s.game->ride();
    ASSERT_NE(ride, nullptr);

    // Stopping at the pickup boards the passenger (a late one is waited for).
    s.park_at(ride->offer->pickup_node);
    ASSERT_TRUE(s.run_until([&] { return s.game->state_name() == "ON_BOARD"; }, 40.0)) << s.game->state_name();
    EXPECT_EQ(s.hud->guidance->mode(), Guidance::Mode::DEST);
    s.park_at(ride->offer->dest_node);
    ASSERT_TRUE(s.run_until([&] { return s.game->state_name() == "COMPLETED"; }, 20.0)) << s.game->state_name();

    EXPECT_FALSE(s.hud->guidance->is_guiding());
    // The result card shows; the accept key dismisses it only after its short grace.
    ASSERT_NE(s.hud->result_card, nullptr);
    EXPECT_TRUE(s.hud->result_card->is_showing());
    EXPECT_FALSE(s.press(SDL_SCANCODE_E));
    EXPECT_TRUE(s.hud->result_card->is_showing());
    ASSERT_TRUE(s.run_until([&] { return s.hud->result_card->is_key_grace_over(); }, 1.0));
    EXPECT_TRUE(s.press(SDL_SCANCODE_E));
    EXPECT_FALSE(s.hud->result_card->is_showing());
    EXPECT_NE(s.game->state_name(), "COMPLETED");
    s.game->debug_force_time_left(0.5);
    ASSERT_TRUE(s.run_until([&] { return !s.events.empty() && s.events.back() == "shift_ended"; }, 5.0));
    EXPECT_EQ(s.events, (std::vector<std::string>{"offer_made", "ride_accepted", "passenger_boarded", "ride_completed",
                                                  "shift_ended"}));
    EXPECT_FALSE(s.hud->root_control()->visible());
}

} // namespace
} // namespace korvane
