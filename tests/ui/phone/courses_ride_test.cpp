// A whole cash ride in the test district taken from the phone alone (the offer accepted in the
// rides app, the cash collected with its button, each a tap through the phone) ends as the
// same ride answered through the records the HUD's cards answer: the same signals, the same
// result and the same ledger for the same seed.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/shift_model.h"
#include "tests/ui/phone/courses_rig.h"

namespace korvane::test {
namespace {

enum class Way { PHONE, CARDS };

struct Outcome {
    bool cash = false;
    std::string result;
    std::vector<std::string> events;
    int64_t earnings = 0;
    size_t rides = 0;
};

std::string describe(const RideResult& r) {
    std::string s =
        kv::str_format("ride %lld %s fare %lld tip %lld approach %lld waiting %lld damage %lld total %lld "
                       "stars %lld rating %.6f elapsed %.4f payment %s demand %.3f",
                       (long long)r.ride_id, r.passenger_name.c_str(), (long long)r.fare, (long long)r.tip,
                       (long long)r.approach_fee, (long long)r.waiting_fee, (long long)r.damage_fee, (long long)r.total,
                       (long long)r.stars, r.rating_exact, r.elapsed_s, r.payment.c_str(), r.demand_multiplier);
    for (const auto& [key, value] : r.breakdown)
        s += kv::str_format(" %s %.6f", key.c_str(), value);
    return s;
}

// Answers as the HUD's card would: through the centre's live record.
void answer_card(CoursesRig& rig, int64_t id, const std::string& action) {
    rig.frame();
    rig.centre().guard_until_msec = 0; // the real-time guard against double presses
    EXPECT_TRUE(rig.centre().answer(id, action)) << action;
    rig.frame();
}

Outcome play(int64_t seed, Way way) {
    Outcome out;
    CoursesRig rig;
    rig.use_town();
    if (::testing::Test::HasFatalFailure()) return out;
    rig.start(seed);
    if (way == Way::PHONE) rig.open();
    EXPECT_TRUE(rig.session.wait_for_offer());
    const std::shared_ptr<const RideOffer> offer = rig.game().offer();
    if (!offer) return out;
    out.cash = offer->payment == RideOffer::PAY_CASH;
    if (way == Way::PHONE) {
        EXPECT_TRUE(rig.tap("AcceptButton"));
    } else {
        answer_card(rig, rig.notifier().offer_id(), "accept");
    }
    EXPECT_EQ(rig.game().state_name(), "TO_PICKUP");
    EXPECT_TRUE(rig.session.board_next_ride());
    rig.session.drive_to(offer->dest_node, 20.0);
    for (int i = 0; i < 120 && rig.game().state_name() == "ON_BOARD" && !rig.game().is_collecting(); ++i)
        rig.session.report_at(rig.session.car());
    if (rig.game().is_collecting()) {
        rig.session.idle(1.0);
        if (way == Way::PHONE) {
            EXPECT_TRUE(rig.shown("Cash"));
            EXPECT_TRUE(rig.tap("CashButton"));
        } else {
            answer_card(rig, rig.notifier().cash_id(), "confirm_cash");
        }
    }
    EXPECT_EQ(rig.game().state_name(), "COMPLETED");
    if (!rig.session.last_result) return out;
    if (way == Way::PHONE) {
        EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_RESULT);
    }
    out.result = describe(*rig.session.last_result);
    out.events = rig.session.key_events();
    out.earnings = rig.game().earnings();
    out.rides = rig.game().shift()->results.size();
    return out;
}

TEST(CoursesRide, ACashRideTakenOnThePhoneEndsAsTheSameRideAnsweredOnTheCards) {
    int64_t seed = 0;
    Outcome phone;
    for (int64_t s = 1; s <= 12 && !phone.cash; ++s) {
        phone = play(s, Way::PHONE);
        ASSERT_FALSE(HasFatalFailure());
        seed = s;
    }
    ASSERT_TRUE(phone.cash) << "no cash ride among the seeds";
    EXPECT_NE(std::find(phone.events.begin(), phone.events.end(), "cash_collected(true)"), phone.events.end())
        << "collected with the button, not by the 6 s timeout";
    const Outcome cards = play(seed, Way::CARDS);
    EXPECT_EQ(phone.result, cards.result);
    EXPECT_EQ(phone.events, cards.events);
    EXPECT_EQ(phone.earnings, cards.earnings);
    EXPECT_EQ(phone.rides, 1u);
    EXPECT_EQ(cards.rides, 1u);
}

} // namespace
} // namespace korvane::test
