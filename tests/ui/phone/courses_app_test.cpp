// The phone's rides app on real sessions: where it shows, its badge, the panel it opens on,
// how it follows the session while shown, its links, the offer's countdown, the wait and
// cash prompts, its cues, the demand hint and the district names.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/kit/brand_theme.h"
#include "tests/ui/phone/courses_rig.h"

namespace korvane::test {
namespace {

using Mode = GameState::Mode;
using Availability = PhoneApp::Availability;

// Null when the control is missing or is not a progress bar, so a test asserts the pointer before
// it reads a value through it.
kv::ProgressBar* bar(CoursesRig& rig, const std::string& name) {
    return dynamic_cast<kv::ProgressBar*>(rig.find(name));
}
// Null counts as not urgent, so a false answer does not prove that the bar exists.
bool urgent(kv::ProgressBar* b) { return b && b->theme_type_variation() == BrandTheme::BAR_URGENT; }

// The app's redraw requests over `seconds` of reports standing still.
int redraws_over(CoursesRig& rig, double seconds) {
    // Counting takes session time: the ride, an offer's time left and a wait all move on by
    // `seconds` before the caller's next check.
    int n = 0;
    // The lambda holds n by reference. c is declared after n and so is destroyed before it, which
    // ends the listening before the counter goes.
    kv::ScopedConnection c = rig.phone().redraw_requested().connect([&n](std::string id) {
        if (id == CoursesApp::APP_ID) ++n;
    });
    rig.session.idle(seconds);
    return n;
}

TEST(CoursesApp, ShowsInShiftsAndServicesOnlyAndBadgesAPendingOffer) {
    // No rig is needed here: the answer comes from the context passed in, so a bare app is enough.
    const CoursesApp app;
    struct Case {
        Mode mode;
        bool district;
        Availability want;
    };
    // A shift shows the app with or without a district, while a free drive hides it even when a
    // district is loaded.
    for (const Case& c :
         {Case{Mode::SHIFT, false, Availability::AVAILABLE}, Case{Mode::SHIFT, true, Availability::AVAILABLE},
          Case{Mode::SERVICE, true, Availability::AVAILABLE}, Case{Mode::FREE, true, Availability::HIDDEN}})
        EXPECT_EQ(app.availability({c.mode, c.district, true}), c.want) << int(c.mode) << c.district;

    CoursesRig rig;
    rig.start();
    EXPECT_EQ(rig.app->badge({}), 0);
    ASSERT_TRUE(rig.session.wait_for_offer());
    EXPECT_EQ(rig.app->badge({}), 1);
    // badge() asks the app directly, while badge_of() reads what the phone holds for it, so the
    // phone is refreshed before the two are compared.
    rig.phone().refresh_badges();
    EXPECT_EQ(rig.phone().badge_of(CoursesApp::APP_ID), 1);
    rig.game().accept_offer();
    EXPECT_EQ(rig.app->badge({}), 0);

    // A free drive has no tile for it.
    rig.use_town();
    rig.game().start_free();
    for (const PhoneModel::Tile& t : rig.phone().tiles())
        EXPECT_NE(t.id, CoursesApp::APP_ID);
}

TEST(CoursesApp, OpensOnTheOfferTheRideUnderWayOrTheIdlePage) {
    CoursesRig rig;
    // The rows share one rig and build on each other: each step starts from the state the row
    // above left, so their order cannot change.
    struct Case {
        const char* label;
        std::function<void()> step;
        const char* panel;
        const char* control;
    };
    const std::vector<Case> cases = {
        {"no session", [] {}, CoursesApp::PANEL_IDLE, "IdleText"},
        {"offer pending",
         [&] {
             rig.start();
             // A failed ASSERT inside a lambda leaves the lambda and not the test, so the panel
             // checks for that row still run.
             ASSERT_TRUE(rig.session.wait_for_offer());
         },
         CoursesApp::PANEL_OFFER, "AcceptButton"},
        {"to the pickup", [&] { rig.game().accept_offer(); }, CoursesApp::PANEL_RIDE, "RideTitle"},
        {"on board", [&] { ASSERT_TRUE(rig.session.board_next_ride()); }, CoursesApp::PANEL_RIDE, "RideTitle"},
        {"completed", [&] { ASSERT_TRUE(rig.session.deliver()); }, CoursesApp::PANEL_IDLE, "IdleText"},
    };
    for (const Case& c : cases) {
        // Closing before the step makes the panel the choice of opening, not of following the
        // session. That is why the completed ride opens on the idle page here, while a ride
        // completed with the app shown leads to its result.
        rig.phone().close();
        c.step();
        rig.open();
        EXPECT_EQ(rig.app->panel_name, c.panel) << c.label;
        EXPECT_TRUE(rig.shown(c.control)) << c.label;
    }
}

TEST(CoursesApp, FollowsAGridRideWhileShownAndOnlyThen) {
    CoursesRig rig;
    rig.start();
    rig.open();
    EXPECT_EQ(rig.text("RideCount"), "0 courses aujourd'hui");
    EXPECT_FALSE(rig.shown("ZoneHint")) << "the grid town has no demand zones";

    ASSERT_TRUE(rig.session.wait_for_offer());
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_OFFER);
    EXPECT_EQ(rig.text("Fare"), OfferText::fare_text(*rig.game().offer()));
    EXPECT_TRUE(rig.shown("AcceptButton"));
    EXPECT_FALSE(rig.shown("DeclineButton")) << "grid offers are only accepted";

    // tap() runs a frame after the press, so the ride panel is already in place when it is
    // checked.
    ASSERT_TRUE(rig.tap("AcceptButton"));
    EXPECT_EQ(rig.game().state_name(), "TO_PICKUP");
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_RIDE);
    // A shared pointer keeps the offer's texts readable for the comparisons below, whatever the
    // session does with its own reference.
    const std::shared_ptr<const RideOffer> offer = rig.game().ride()->offer;
    EXPECT_EQ(plain(rig.text("RideTitle")), "Rejoins " + offer->passenger_name);
    EXPECT_EQ(plain(rig.text("Remaining")), "Il reste 0 m") << "no route guide in the grid town";
    EXPECT_EQ(plain(rig.text("RideFare")), plain("Course : " + OfferText::money(offer->est_fare)));
    EXPECT_FALSE(rig.shown("Cash"));
    EXPECT_FALSE(rig.shown("CancelButton"));

    ASSERT_TRUE(rig.session.board_next_ride());
    EXPECT_EQ(plain(rig.text("RideTitle")), "Dépose " + offer->dest_street) << "refreshed in place";
    ASSERT_TRUE(rig.session.deliver());
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_RESULT);
    const RideResult& result = *rig.session.last_result;
    EXPECT_EQ(rig.text("Total"), OfferText::money(result.total));
    EXPECT_EQ(rig.text("RowLabel"), "Course");

    // The result stays until the next offer, which a dismissed result lets come.
    rig.game().dismiss_result();
    // The result is dismissed in the session, yet the panel keeps it: a second of reports with no
    // offer pending must not change the page.
    rig.session.idle(1.0);
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_RESULT);
    ASSERT_TRUE(rig.session.wait_for_offer());
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_OFFER);
    // An expiry leads back to the idle page, with the day's count.
    rig.session.idle(Tunables::OFFER_TTL_S + 0.1);
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_IDLE);
    EXPECT_EQ(rig.text("RideCount"), "1 course aujourd'hui");

    // Closed, it hears nothing.
    rig.phone().close();
    EXPECT_EQ(rig.app->screen_root(), nullptr);
    // An offer is pending again, so an app still listening would have switched to the offer panel.
    // The idle name left from before shows that it did not.
    ASSERT_TRUE(rig.session.wait_for_offer());
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_IDLE);
}

TEST(CoursesApp, LinksShowTheirPanelAndAMissingOneShowsTheIdlePage) {
    CoursesRig rig;
    rig.start();
    rig.open();
    struct Case {
        PhoneApp::Route route;
        const char* panel;
        const char* control;
    };
    // The order matters for the ignored links: they leave the panel as it was, so both expect the
    // result panel set by the row above them. A link whose subject is missing still sets its panel
    // name, and the idle text stands in as the content.
    const std::vector<Case> cases = {
        {{{"screen", "offer"}}, CoursesApp::PANEL_OFFER, "IdleText"},
        {{{"screen", "ride"}}, CoursesApp::PANEL_RIDE, "IdleText"},
        {{{"screen", "result"}}, CoursesApp::PANEL_RESULT, "IdleText"}, // no ride completed yet
        {{{"screen", "map"}}, CoursesApp::PANEL_RESULT, "IdleText"},    // ignored
        {{{"app", "idle"}}, CoursesApp::PANEL_RESULT, "IdleText"},      // ignored
        {{{"screen", "idle"}}, CoursesApp::PANEL_IDLE, "IdleText"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.phone().open_app(CoursesApp::APP_ID, c.route));
        // Each route has a single entry, so its value is enough to label a failure.
        EXPECT_EQ(rig.app->panel_name, c.panel) << c.route.begin()->second;
        EXPECT_TRUE(rig.shown(c.control)) << c.route.begin()->second;
    }

    // A ride completed while the app was closed is reached through the ledger.
    rig.phone().close();
    ASSERT_TRUE(rig.session.board_next_ride());
    ASSERT_TRUE(rig.session.deliver());
    rig.open();
    ASSERT_TRUE(rig.phone().open_app(CoursesApp::APP_ID, {{"screen", "result"}}));
    EXPECT_TRUE(rig.shown("ResultTitle"));
    EXPECT_EQ(rig.text("Total"), OfferText::money(rig.session.last_result->total));

    // The next ride, completed while shown, is held; a held result belongs to its session, and
    // the next session has none to show.
    rig.game().dismiss_result();
    ASSERT_TRUE(rig.session.board_next_ride());
    ASSERT_TRUE(rig.session.deliver());
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_RESULT);
    EXPECT_EQ(rig.text("Total"), OfferText::money(rig.session.last_result->total));
    rig.start(7);
    // Starting a session closes the phone, so the app has to be opened again before the link is
    // followed.
    rig.open();
    ASSERT_TRUE(rig.phone().open_app(CoursesApp::APP_ID, {{"screen", "result"}}));
    // The panel name alone would not tell an old result from none, as both read as the result
    // panel; the idle text on the next line settles it.
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_RESULT);
    EXPECT_TRUE(rig.shown("IdleText"));
}

TEST(CoursesApp, TheCountdownStartsFullAtTheTimeLeftAndTurnsUrgentAtFiveSeconds) {
    CoursesRig rig;
    rig.start();
    ASSERT_TRUE(rig.session.wait_for_offer());
    // Five seconds of the offer pass before the app opens. The bar must then take the time left as
    // its full length and start at 1.0, not at the share left of the whole offer.
    rig.session.idle(5.0);
    rig.open();
    EXPECT_NEAR(rig.app->bar_length_s(), Tunables::OFFER_TTL_S - 5.0, 0.05);
    kv::ProgressBar* countdown = bar(rig, "Countdown");
    ASSERT_NE(countdown, nullptr);
    EXPECT_NEAR(countdown->value(), 1.0, 0.01);
    EXPECT_FALSE(urgent(countdown));
    EXPECT_EQ(redraws_over(rig, 1.0), 10) << "ten redraws a second while an offer shows";

    // Reading the time left from the offer allows for the second spent counting redraws. This
    // stops at 5.2 s, just above the limit, and the next 0.3 s brings it to 4.9 s, just below.
    rig.session.idle(rig.game().offer()->ttl - 5.2);
    EXPECT_FALSE(urgent(countdown)) << rig.game().offer()->ttl;
    rig.session.idle(0.3);
    EXPECT_TRUE(urgent(countdown)) << rig.game().offer()->ttl;
    // The value is measured against the bar's own length: 4.9 s left of a bar about 10 s long is
    // 0.49, within the tolerance of 0.5.
    EXPECT_NEAR(countdown->value(), 0.5, 0.03);
    // Longer than the 4.9 s left, so the offer expires while the app is shown.
    rig.session.idle(5.0);
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_IDLE);
    EXPECT_EQ(redraws_over(rig, 1.0), 0) << "the idle page is not redrawn by the timer";
}

TEST(CoursesApp, RidePanelWaitsForALatePassengerThenCancelsTheNoShow) {
    CoursesRig rig;
    rig.use_town();
    rig.start(3);
    rig.open();
    ASSERT_TRUE(rig.session.wait_for_offer());
    EXPECT_TRUE(rig.shown("DeclineButton")) << "district offers may be declined";
    // Changed while the offer is still pending, so the ride is accepted with a passenger late
    // enough for the free wait to run out first.
    rig.session.last_offer->late_delay_s = 60.0;
    ASSERT_TRUE(rig.tap("AcceptButton"));
    ASSERT_EQ(rig.app->panel_name, CoursesApp::PANEL_RIDE);
    EXPECT_EQ(redraws_over(rig, 1.0), 2) << "twice a second on the way";
    EXPECT_FALSE(rig.shown("Wait"));

    const glm::vec3 pickup = rig.session.node_pos(rig.game().ride()->offer->pickup_node);
    rig.session.drive_to(pickup, 20.0);
    rig.session.stop_at(pickup, 0.7);
    ASSERT_TRUE(rig.game().is_waiting());
    EXPECT_EQ(redraws_over(rig, 1.0), 10) << "ten times a second while waiting";
    EXPECT_TRUE(rig.shown("Wait"));
    EXPECT_EQ(rig.text("WaitLabel"), rig.game().ride()->offer->passenger_name + " arrive…");
    kv::ProgressBar* wait = bar(rig, "WaitBar");
    ASSERT_NE(wait, nullptr);
    const double free_s = rig.game().tariff()->free_wait_s;
    // Read after the redraw count, which already used a second of the wait. The bar shows the
    // share of free time left: 18 s left of 20 would give 0.9.
    const double left = free_s - rig.game().ride()->waited_s;
    EXPECT_NEAR(wait->value(), left / free_s, 0.02);
    // The expectation is worked out from the time left, so it holds whatever free wait the tariff
    // sets.
    EXPECT_EQ(urgent(wait), left <= 5.0);
    EXPECT_FALSE(rig.shown("CancelButton"));

    // Once the free time is used up the bar is full and urgent, and the no-show may be cancelled.
    rig.session.idle(free_s);
    // The pointer found earlier is read again, which relies on the panel refreshing its bar in
    // place during the wait and not building a new one.
    EXPECT_DOUBLE_EQ(wait->value(), 1.0);
    EXPECT_TRUE(urgent(wait));
    ASSERT_TRUE(rig.game().can_cancel_ride());
    // Clears the cue from accepting, so the count below belongs to the cancel tap, which shares
    // its cue with declining.
    rig.cues()->reset_counts();
    ASSERT_TRUE(rig.tap("CancelButton"));
    EXPECT_EQ(rig.game().state_name(), "IDLE");
    EXPECT_EQ(rig.cues()->play_count("decline"), 1);
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_IDLE);
}

TEST(CoursesApp, AnswersPlayTheirCueOnlyWhenTheSessionTookThem) {
    CoursesRig rig;
    rig.use_town();
    rig.start(5);
    rig.open();
    ASSERT_TRUE(rig.session.wait_for_offer());
    rig.cues()->reset_counts();
    ASSERT_TRUE(rig.tap("DeclineButton"));
    EXPECT_EQ(rig.cues()->play_count("decline"), 1);
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_IDLE);

    ASSERT_TRUE(rig.session.wait_for_offer());
    // The button is found by hand because rig.tap() would run a frame after the press, and the old
    // button has to outlive the press for the second one below.
    auto* accept = dynamic_cast<kv::Button*>(rig.find("AcceptButton"));
    ASSERT_NE(accept, nullptr);
    const kv::Rect2 r = accept->global_rect();
    // The session has taken the answer by the time send() returns, so state and cue are checked
    // with no frame in between.
    rig.phone().send(PhoneInput::tap(r.position + r.size * 0.5f));
    EXPECT_EQ(rig.game().state_name(), "TO_PICKUP");
    EXPECT_EQ(rig.cues()->play_count("accept"), 1);
    // The old button lives until the end of the frame; pressed again it takes nothing.
    accept->pressed.emit();
    EXPECT_EQ(rig.cues()->play_count("accept"), 1);
    // From here the old button must not be touched; the new panel is looked at instead.
    rig.frame();
    EXPECT_EQ(rig.app->panel_name, CoursesApp::PANEL_RIDE);
}

TEST(CoursesApp, TheDemandHintNamesTheNearestActiveZoneWithinSixHundredMetres) {
    CoursesRig rig;
    rig.use_town({{{"id", "z1"}, {"x", 1000}, {"z", 1000}, {"radius_m", 100}, {"max_multiplier", 1.5}}});
    rig.start();
    struct Case {
        float x;
        const char* want;
    };
    // The distance counts from the zone's edge, not its centre. At x = 1699 the car is 699 m from
    // the centre and 599 m from the edge, so the hint shows; at x = 1701 it is 601 m from the edge
    // and the hint is empty.
    for (const Case& c : {Case{1000.f, "Forte demande près de toi : Quartier akwa"},
                          Case{1000.f + 100.f + 599.f, "Forte demande près de toi : Quartier akwa"},
                          Case{1000.f + 100.f + 601.f, ""}}) {
        rig.session.report_at({c.x, 0.f, 1000.f});
        // The hint is worked out on request, with the phone not yet opened.
        EXPECT_EQ(plain(rig.app->zone_hint()), c.want) << c.x;
    }
    // The last case left the car out of range, so it goes back to the centre before the page is
    // checked.
    rig.session.report_at({1000.f, 0.f, 1000.f});
    rig.open();
    EXPECT_TRUE(rig.shown("ZoneHint"));

    CoursesRig grid;
    grid.start();
    EXPECT_EQ(grid.app->zone_hint(), "") << "no demand zones";
}

TEST(CoursesApp, DistrictNamesComeFromTheNearestPlace) {
    CoursesRig rig;
    // Must come before use_town(), which brings the places the names are taken from.
    EXPECT_EQ(CoursesApp::district_name_at({0.f, 0.f, 0.f}), "") << "no catalogue";
    rig.use_town();
    struct Case {
        glm::vec3 pos;
        const char* want;
    };
    // One point near each corner of the town. The 10 m offsets show that the nearest place is
    // enough and an exact match is not needed.
    for (const Case& c : {Case{{0.f, 0.f, 0.f}, "Quartier akwa"}, Case{{1900.f, 0.f, 10.f}, "Quartier bonanjo"},
                          Case{{10.f, 0.f, 1900.f}, "Quartier deido"}, Case{{1900.f, 0.f, 1900.f}, "Quartier bali"}})
        EXPECT_EQ(CoursesApp::district_name_at(c.pos), c.want);
}

} // namespace
} // namespace korvane::test
