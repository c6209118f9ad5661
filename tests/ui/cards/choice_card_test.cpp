// The wait and cash card: its views, the bar that drains and turns urgent, the cancel chip
// that comes and goes with the record's action, and answers through the centre.

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "src/core/strings.h"
#include "src/core/tariff_fare.h"
#include "src/ui/cards/choice_card.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/offer_text.h"

namespace korvane {
namespace {

using Priority = PhoneNotification::Priority;

// Both views are static calls with no card built, so the texts and ratios are checked without a
// scene tree, a centre or a clock.
TEST(ChoiceCardViews, WaitAndCashViewsFollowTheSecondsAndTheFee) {
    const TariffConfig tariff;
    ChoiceCard::View free = ChoiceCard::wait_view(&tariff, 9.2, false, 0.8, false, false);
    EXPECT_EQ(free.title, "Le client arrive…");
    // Seconds are rounded up in the title: 9.2 s left reads as 10, so the count does not show 0
    // while free time remains.
    EXPECT_EQ(free.card_title, Strings::t("hud.notify.wait_free", {{"s", "10"}}));
    EXPECT_EQ(free.value, ChoiceCard::seconds_text(9.2));
    EXPECT_NEAR(free.ratio, 9.2 / tariff.free_wait_s, 1e-9);
    EXPECT_EQ(free.fee_text, "Indemnité d'annulation\u00a0: +" + OfferText::money(tariff.cancel_fee_fcfa));

    // Without a tariff the view falls back to the default figures, since the fee expected here
    // comes from a default TariffConfig. Once the wait is paid, the 2 s overrun is not shown as a
    // negative: seconds stop at 0 and the bar is full.
    ChoiceCard::View paying = ChoiceCard::wait_view(nullptr, -2.0, true, 40.0, true, false);
    const std::string fee = OfferText::money(TariffFare::waiting_fee(tariff, 40.0));
    EXPECT_EQ(paying.title, "Attente payante");
    EXPECT_EQ(paying.card_title, "Attente payante · " + fee);
    EXPECT_EQ(paying.value, fee);
    EXPECT_DOUBLE_EQ(paying.ratio, 1.0);
    EXPECT_DOUBLE_EQ(paying.seconds, 0.0);

    ChoiceCard::View cash = ChoiceCard::cash_view(4.5, false);
    EXPECT_EQ(cash.card_title, "Encaisser les espèces");
    // The collection lasts 6 s, so 4.5 s left gives 4.5 / 6 = 0.75.
    EXPECT_DOUBLE_EQ(cash.ratio, 0.75);
    struct Case {
        double seconds;
        const char* text;
    };
    // The cases sit on the edges of the rounding: 4.1 goes up to 5, an exact 5.0 stays 5, and -3.0
    // is held at 0. The number and its unit are joined by a no-break space.
    for (const Case& c : {Case{4.1, "5\u00a0s"}, Case{5.0, "5\u00a0s"}, Case{0.0, "0\u00a0s"}, Case{-3.0, "0\u00a0s"}})
        EXPECT_EQ(ChoiceCard::seconds_text(c.seconds), c.text) << c.seconds;
}

class ChoiceCardView : public ::testing::Test {
protected:
    // The centre's clock stands still at 1000 ms, so time reaches the card only through the frame
    // steps and `left`. The card gets its centre before the first frame, and that zero-length
    // frame lays it out.
    void SetUp() override {
        centre->now_msec_source = [] { return int64_t{1000}; };
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        card = static_cast<ChoiceCard*>(tree.root()->add_child(std::make_unique<ChoiceCard>()));
        card->set_center(centre);
        frame(0.0);
    }
    // Layout comes after processing so that it works on what the nodes changed in the same frame.
    void frame(double dt) {
        tree.process_frame(dt, dt);
        gui->layout();
    }
    void run(double seconds) {
        // The frame count is rounded, not truncated, so a product that falls just below a whole
        // number does not lose a frame: 1.1 s gives 66 frames. `left` drops before the frame, so a
        // follow callback reads the new value in it.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0)); ++i) {
            left -= 1.0 / 60.0;
            frame(1.0 / 60.0);
        }
    }
    std::string line1() { return static_cast<kv::Label*>(kv::Control::find(card, "**/Line1"))->text(); }

    // Declared before the tree, so the centre is destroyed after the tree and the card in it.
    std::shared_ptr<NotificationCenter> centre = std::make_shared<NotificationCenter>();
    kv::SceneTree tree;
    kv::Gui* gui = nullptr;
    ChoiceCard* card = nullptr;
    double left = 0.0; // the owner's seconds, as the notifier's follow reads them
};

TEST_F(ChoiceCardView, ACashCollectionDrainsOverSixSecondsAndConfirmsThroughTheCentre) {
    int confirmed = 0;
    left = 6.0;
    NotificationRef n = PhoneNotification::make("cash", "courses", Priority::URGENT, "Encaisser les espèces");
    n->countdown = PhoneNotification::Countdown{6.0, 6.0};
    // Follow supplies the seconds left from the fixture, so the countdown's own starting value
    // does not decide what the bar shows later.
    n->follow = [this] { return std::optional<double>(left); };
    n->actions.push_back(PhoneNotification::action("confirm_cash", "Encaisser", "accept_ride", [&] { ++confirmed; }));
    centre->post(n);
    card->bind(n);
    EXPECT_TRUE(card->is_showing());
    EXPECT_EQ(card->mode, ChoiceCard::Mode::CASH);
    EXPECT_DOUBLE_EQ(card->bar_ratio(), 1.0);
    EXPECT_FALSE(card->bar_is_urgent());
    EXPECT_TRUE(card->cash_button->visible());
    EXPECT_FALSE(card->cancel_button->visible());
    run(1.1);
    // 66 frames take 1.1 s off the 6 s, which leaves 4.9. The tolerance absorbs the error of
    // adding up 1/60 steps.
    EXPECT_NEAR(card->bar_ratio(), 4.9 / 6.0, 1e-3);
    EXPECT_TRUE(card->bar_is_urgent()) << "urgent from 5 s left";
    // Pressing the button must run the action's callback exactly once and also close the record as
    // answered.
    card->cash_button->activate();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(n->result, "answered");
}

TEST_F(ChoiceCardView, TheCancelChipAndFeeLineFollowTheRecordsAction) {
    left = 10.0;
    NotificationRef n = PhoneNotification::make("wait", "courses", Priority::URGENT, "Attente");
    n->countdown = PhoneNotification::Countdown{10.0, 10.0};
    n->follow = [this] { return std::optional<double>(left); };
    centre->post(n);
    card->bind(n);
    EXPECT_EQ(card->mode, ChoiceCard::Mode::WAIT);
    EXPECT_FALSE(card->is_paying());
    EXPECT_FALSE(card->cancel_button->visible());
    EXPECT_FALSE(kv::Control::find(card, "**/Line1")->visible());
    // `left` ends near -0.5. Paying is derived from the time that ran out, while the cancel chip
    // depends on the record's action, so the chip stays hidden here.
    run(10.5); // the free time ran out; the car is outside the pickup circle
    EXPECT_TRUE(card->is_paying());
    EXPECT_DOUBLE_EQ(card->bar_ratio(), 1.0);
    EXPECT_TRUE(card->bar_is_urgent());
    EXPECT_FALSE(card->cancel_button->visible());
    // Back in the circle: the notifier gives the record its cancel action.
    n->actions.push_back(PhoneNotification::action("cancel", "Annuler", "secondary", nullptr));
    // The action was added to the record in place, so the centre is told of the change before the
    // next frame checks the chip and the fee line.
    centre->refresh(n->id);
    frame(1.0 / 60.0);
    EXPECT_TRUE(card->cancel_button->visible());
    EXPECT_EQ(line1(), ChoiceCard::fee_text(TariffConfig().cancel_fee_fcfa));
    card->hide_card();
    EXPECT_FALSE(card->is_showing());
    EXPECT_EQ(card->mode, ChoiceCard::Mode::NONE);
}

} // namespace
} // namespace korvane
