// The offer card: its lines for grid and district offers, its chips, its own clock that
// never runs ahead of the offer's, and answers that go through the centre while the record
// is live there and to the session otherwise.

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "src/core/input_setup.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/kit/ui_kit.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

// Sets streets but no place, district labels, approach or payment; the card then offers no way to
// decline.
RideOffer grid_offer() {
    RideOffer o;
    o.id = 3;
    o.passenger_name = "Awa";
    o.pickup_street = "Rue Joss";
    o.dest_street = "Boulevard de la Liberté";
    o.est_fare = 640;
    o.ttl = 15.0;
    return o;
}

// Builds on the grid offer and keeps its street names, so the lines test also shows that the
// district labels win over the streets.
RideOffer district_offer() {
    RideOffer o = grid_offer();
    o.pickup_place = "akwa_market";
    o.pickup_label = "Akwa";
    o.dest_label = "Bonapriso";
    o.approach_m = 180.0;
    o.payment = RideOffer::PAY_CARD;
    return o;
}

TEST(RideCardLines, GridOffersNameTheStreetsAndDistrictOffersTheRouteAndFacts) {
    RideOffer grid = grid_offer();
    EXPECT_EQ(RideCard::card_lines(&grid),
              (std::vector<std::string>{"Départ\u00a0: Rue Joss", "Arrivée\u00a0: Boulevard de la Liberté"}));
    RideOffer district = district_offer();
    const std::vector<std::string> lines = RideCard::card_lines(&district);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Akwa → Bonapriso");
    // The approach distance and the payment share one line; the distance goes through UiKit so
    // that its format is not repeated here.
    EXPECT_EQ(lines[1], "Approche " + UiKit::format_distance(180.0) + " · Carte");
}

// Runs the card inside a session harness, with a notification centre of its own. A test decides
// whether the card has a record to answer through by calling bind() or leaving it out.
class RideCardView : public ::testing::Test {
protected:
    void SetUp() override {
        InputSetup::ensure_registered();
        // A fixed time keeps the centre's own clock still while frames advance the card.
        centre->now_msec_source = [] { return int64_t{1000}; };
        gui = harness.tree().root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        // The tree takes ownership and hands back a base pointer, hence the cast; card is borrowed
        // from then on.
        card = static_cast<RideCard*>(harness.tree().root()->add_child(std::make_unique<RideCard>()));
        card->set_center(centre);
        card->accept_pressed.connect([this] { ++accepts; });
        frame(0.0);
    }
    void frame(double dt) {
        harness.tree().process_frame(dt, dt);
        gui->layout();
    }
    void run(double seconds) {
        // Rounded to whole frames at 60 per second, so run(2.0) is 120 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0)); ++i)
            frame(1.0 / 60.0);
    }
    std::string text(const char* name) {
        return static_cast<kv::Label*>(kv::Control::find(card, std::string("**/") + name))->text();
    }
    bool visible(const char* name) { return kv::Control::find(card, std::string("**/") + name)->visible(); }

    test::SessionHarness harness;
    std::shared_ptr<NotificationCenter> centre = std::make_shared<NotificationCenter>();
    kv::Gui* gui = nullptr;
    RideCard* card = nullptr;
    int accepts = 0;
};

TEST_F(RideCardView, AGridOfferOnlyAccepts) {
    auto offer = std::make_shared<RideOffer>(grid_offer());
    card->show_offer(offer);
    frame(0.0);
    EXPECT_TRUE(card->is_showing());
    EXPECT_EQ(text("Title"), OfferText::title_line(offer.get()));
    EXPECT_EQ(text("Line1"), "Départ\u00a0: Rue Joss");
    EXPECT_EQ(text("Line2"), "Arrivée\u00a0: Boulevard de la Liberté");
    EXPECT_TRUE(card->accept_button->visible());
    // rfind from position 0 is a prefix test: the button may show more text after the word.
    EXPECT_EQ(card->accept_button->text().rfind("Accepter", 0), 0u);
    EXPECT_FALSE(card->decline_button->visible());
    EXPECT_EQ(card->last_motion().kind, "enter");

    // A second offer replaces the first without a hide in between, and the decline button must
    // follow the new one.
    card->show_offer(std::make_shared<RideOffer>(district_offer()));
    EXPECT_TRUE(card->decline_button->visible());
    card->hide_offer();
    EXPECT_FALSE(card->is_showing());
    EXPECT_FALSE(card->visible());
}

TEST_F(RideCardView, ItsClockStartsFullAndNeverRunsAheadOfTheOffer) {
    auto offer = std::make_shared<RideOffer>(grid_offer());
    // The card takes its total from the time left when it is shown, so the bar starts full at 9 s
    // and not at 9 of 15.
    offer->ttl = 9.0; // shown 6 s late
    card->show_offer(offer);
    EXPECT_DOUBLE_EQ(card->seconds_total(), 9.0);
    EXPECT_DOUBLE_EQ(card->bar_ratio(), 1.0);
    // The offer's ttl stays at 9 meanwhile, so this is the card's own countdown: 9 - 2 = 7, a
    // ratio of 7/9.
    run(2.0);
    EXPECT_NEAR(card->bar_ratio(), 7.0 / 9.0, 1e-6);
    EXPECT_FALSE(card->bar_is_urgent());
    // The card stood just under 7 s and takes the lower value as it is, without subtracting the
    // frame as well. At 3 of 9 s the bar is urgent, at 7 it was not.
    offer->ttl = 3.0; // the session's clock ran faster: the card follows it down
    frame(1.0 / 60.0);
    EXPECT_NEAR(card->seconds_remaining(), 3.0, 1e-9);
    EXPECT_TRUE(card->bar_is_urgent());
    // The card goes on from 3 s by its own clock, to about 2.98.
    offer->ttl = 8.0; // but never back up
    frame(1.0 / 60.0);
    EXPECT_LT(card->seconds_remaining(), 3.0);
}

// Presses the same chip three times: with the record live, with the record ended, and with the
// ride already accepted. The route of the answer changes each time, though the card stays bound to
// the same record.
TEST_F(RideCardView, AnswersThroughTheLiveRecordElseAsksTheSession) {
    harness.game().start_shift(7);
    ASSERT_TRUE(harness.wait_for_offer());
    auto offer = harness.last_offer;
    int answered = 0;
    NotificationRef n = PhoneNotification::make("offer", "courses", PhoneNotification::Priority::URGENT, "Course");
    n->actions.push_back(PhoneNotification::action("accept", "Accepter", "accept_ride", [&] { ++answered; }));
    // Posted before it is bound, so that the record is live in the centre when the chip is
    // pressed.
    centre->post(n);
    card->bind(n);
    card->show_offer(offer);
    // Kept to show that the first press leaves the session alone and the second moves it on.
    const std::string offered = harness.game().state_name();
    card->press("accept");
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(n->result, "answered");
    EXPECT_EQ(harness.game().state_name(), offered) << "the record's own action decides, here it only counted";

    // The record ended elsewhere: the chip asks the session, which takes the offer.
    card->press("accept");
    EXPECT_EQ(answered, 1);
    EXPECT_NE(harness.game().state_name(), offered);
    // Once the ride is under way the session refuses a second accept: nothing changes.
    const std::string state = harness.game().state_name();
    card->press("accept");
    EXPECT_EQ(harness.game().state_name(), state);
    // The signal fires for each press, whichever way the answer went and even when the session
    // refused it.
    EXPECT_EQ(accepts, 3);
}

TEST_F(RideCardView, TakesTheAcceptKeyOnlyWhileItOwnsIt) {
    card->show_offer(std::make_shared<RideOffer>(grid_offer()));
    // The event is a named variable because its consumed flag is read after dispatch.
    kv::InputEvent e = kv::InputEvent::key(SDL_SCANCODE_E, true);
    harness.tree().dispatch_input(e);
    // Releases the key, so that the next event is a fresh press and its refusal comes from
    // own_key.
    harness.tree().dispatch_input(kv::InputEvent::key(SDL_SCANCODE_E, false));
    EXPECT_TRUE(e.consumed);
    EXPECT_EQ(accepts, 1);
    card->own_key = false;
    kv::InputEvent again = kv::InputEvent::key(SDL_SCANCODE_E, true);
    harness.tree().dispatch_input(again);
    EXPECT_FALSE(again.consumed);
    EXPECT_EQ(accepts, 1);
}

} // namespace
} // namespace korvane
