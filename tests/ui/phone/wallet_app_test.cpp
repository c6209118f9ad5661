// The phone's wallet: its totals and rows from the session's ledger, the service's running
// duration, the route lines it remembers for the session (and hands the summary screen), and
// which of its subscriptions last how long.
#include "src/ui/phone/apps/wallet_app.h"

#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "src/core/shift_model.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/menus/summary_screen.h"
#include "tests/ui/phone/phone_rig.h"

namespace korvane::test {
namespace {

// The phone rig with the wallet as a built-in app, registered at the first session start.
struct WalletRig : PhoneRig {
    explicit WalletRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"})
        : PhoneRig(std::move(args)) {
        PhoneModel::set_app_maker(WalletApp::APP_ID, [] { return std::make_shared<WalletApp>(); });
    }
    // The maker is set on PhoneModel itself and not on this rig's phone. Left in place, it would
    // give later rigs in the same process a wallet too.
    ~WalletRig() { PhoneModel::set_app_maker(WalletApp::APP_ID, nullptr); }

    // The session start registers the wallet, so start a shift or a service before using the
    // result. open_page() uses it without a null check.
    WalletApp* wallet() { return dynamic_cast<WalletApp*>(phone().app(WalletApp::APP_ID).get()); }
    // Opens the wallet and puts the page it builds into the window, where its timer runs.
    kv::Control* open_page() {
        EXPECT_TRUE(phone().open_app(WalletApp::APP_ID));
        page = static_cast<kv::Control*>(gui->add_child(wallet()->build_screen({360.f, 700.f}, ui->tokens())));
        frame();
        return page;
    }
    // Null before open_page() and for a name the page does not have, so a test can also check that
    // a row is absent.
    kv::Control* node(const std::string& name) { return page ? kv::Control::find(page, "**/" + name) : nullptr; }
    // The texts of the labels under a node, joined with " | ".
    std::string texts(const std::string& name) {
        std::string out;
        collect(node(name), out);
        return out;
    }
    // Visits the node itself and then its children in order, so the texts come out in tree order.
    // A null node adds nothing, and texts() of a missing row is empty.
    static void collect(const kv::Node* n, std::string& out) {
        if (n == nullptr) return;
        if (auto* l = dynamic_cast<const kv::Label*>(n)) out += (out.empty() ? "" : " | ") + plain(l->text());
        for (const auto& child : n->children())
            collect(child.get(), out);
    }
    // Casts away const so that a test can put fees and results straight into the ledger, without
    // driving the rides.
    std::shared_ptr<ShiftModel> ledger() { return std::const_pointer_cast<ShiftModel>(game().shift()); }

    kv::Control* page = nullptr;
};

std::shared_ptr<RideResult> result(int64_t ride_id, const std::string& name, int64_t total, int64_t stars) {
    auto r = std::make_shared<RideResult>();
    r->ride_id = ride_id;
    r->passenger_name = name;
    r->total = total;
    r->stars = stars;
    r->rating_exact = double(stars);
    // The same length for each result; a ride without a remembered route line shows it as "1,8
    // km".
    r->route_len_m = 1800.0;
    return r;
}

std::shared_ptr<RideOffer> offer(int64_t id, const std::string& from_label, const std::string& to_label,
                                 const std::string& from_street = "", const std::string& to_street = "") {
    auto o = std::make_shared<RideOffer>();
    o->id = id;
    o->pickup_label = from_label;
    o->dest_label = to_label;
    o->pickup_street = from_street;
    o->dest_street = to_street;
    return o;
}

TEST(WalletApp, TotalCountsTheFeesAndRidesRunNewestFirst) {
    WalletRig rig;
    rig.game().start_shift();
    ASSERT_NE(rig.wallet(), nullptr) << "the session start registers the wallet";
    rig.ledger()->add_cancel_fee(300);
    rig.open_page();
    // A no-show fee and no ride yet: the fee is in the total, there is no average.
    EXPECT_EQ(rig.texts("Total"), "300 FCFA");
    EXPECT_EQ(rig.texts("RidesRow"), "Courses | 0");
    EXPECT_EQ(rig.texts("CancelFees"), "Dont indemnités d'annulation : 300 FCFA");
    EXPECT_NE(rig.node("Empty"), nullptr);
    EXPECT_EQ(rig.node("AverageRow"), nullptr);

    // Rides 1 and 3 get a route line. Ride 2 gets none, so its row has to fall back to the route
    // length.
    rig.wallet()->remember_offer(offer(1, "Akwa", "Bonanjo"));
    rig.wallet()->remember_offer(offer(3, "Marché Central", "Deïdo"));
    for (auto r : {result(1, "Aïcha", 1500, 4), result(2, "Brice", 2450, 0), result(3, "Chantal", 1500, 7)})
        rig.ledger()->add_result(r);
    // The results went straight into the ledger, so the test sends the signal itself.
    rig.game().earnings_changed.emit(rig.game().earnings()); // the open wallet follows the earnings
    // 300 + 1500 + 2450 + 1500 = 5750. The fee is part of the total but not of the ride count.
    EXPECT_EQ(rig.texts("Total"), "5 750 FCFA");
    EXPECT_EQ(rig.texts("RidesRow"), "Courses | 3");
    // The average takes the ratings as they are: (4 + 0 + 7) / 3 is about 3,7. Held to 1 to 5
    // first, as the star rows below do, they would give 3,3.
    EXPECT_EQ(rig.texts("AverageRow"), "Note moyenne | 3,7");
    EXPECT_NE(rig.node("AverageStar"), nullptr);
    EXPECT_EQ(rig.node("Empty"), nullptr);
    EXPECT_EQ(rig.texts("RideRow_0"), "Chantal | Marché Central → Deïdo | 1 500 FCFA");
    EXPECT_EQ(rig.texts("RideRow_1"), "Brice | 1,8 km | 2 450 FCFA") << "no remembered line: the route length";
    EXPECT_EQ(rig.texts("RideRow_2"), "Aïcha | Akwa → Bonanjo | 1 500 FCFA");
    auto stars = [&](const char* row) {
        auto* s = dynamic_cast<StarRow*>(kv::Control::find(rig.node(row), "**/Stars"));
        // -1 stands for a row without stars and matches none of the expected values.
        return s ? s->value() : -1.0;
    };
    EXPECT_EQ(stars("RideRow_0"), 5.0);
    EXPECT_EQ(stars("RideRow_1"), 1.0);
    EXPECT_EQ(stars("RideRow_2"), 4.0);
    EXPECT_EQ(rig.node("DurationRow"), nullptr) << "a timed shift shows no duration";
    EXPECT_EQ(rig.node("DistanceRow"), nullptr);
}

TEST(WalletApp, TheDurationRunsInAServiceOnly) {
    {
        WalletRig rig;
        rig.game().start_shift();
        rig.open_page();
        int redraws = 0;
        rig.phone().redraw_requested().connect([&](const std::string&) { ++redraws; });
        rig.session.idle(2.5);
        EXPECT_EQ(rig.node("DurationRow"), nullptr);
        // An open wallet must not ask for a redraw every second when it has no running duration to
        // show.
        EXPECT_EQ(redraws, 0) << "the tick has nothing to change in a shift";
    }
    WalletRig rig({"--profile=pc", "--district=douala_b"});
    rig.use_district();
    rig.game().start_service();
    rig.session.idle(0.5); // half a second off the tick's beat
    rig.open_page();
    EXPECT_EQ(rig.texts("Duration"), "00:01") << "seconds are rounded up";
    EXPECT_NE(rig.node("DistanceRow"), nullptr) << "a district service keeps its visits";
    int redraws = 0;
    rig.phone().redraw_requested().connect([&](const std::string&) { ++redraws; });
    rig.session.idle(2.5);
    EXPECT_EQ(rig.texts("Duration"), "00:03");
    // The page was opened about 0.5 s into the service, so its timer fires at about 1.5 and 2.5 s.
    // That makes two redraws, and the second rounds 2.5 s up to 00:03. Without the half second,
    // the ticks would fall on whole seconds, where the rounding could go either way.
    EXPECT_EQ(redraws, 2);
}

TEST(WalletApp, RouteLinesOfOffers) {
    struct Case {
        std::shared_ptr<RideOffer> offer;
        const char* text;
    };
    // Two equal places are written once. Labels win over streets, the streets step in when the
    // labels are empty, and an offer with neither gives an empty line.
    const Case cases[] = {
        {offer(1, "Akwa", "Akwa"), "Akwa"},
        {offer(2, "Akwa", "Bonanjo", "Rue Joss", "Boulevard de la Liberté"), "Akwa → Bonanjo"},
        {offer(3, "", "", "Rue 2", "Avenue 5"), "Rue 2 → Avenue 5"},
        {offer(4, "", ""), ""},
    };
    WalletApp wallet;
    for (const Case& c : cases)
        wallet.remember_offer(c.offer);
    // A null offer is ignored and leaves the remembered lines as they are.
    wallet.remember_offer(nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(wallet.route_text_of(c.offer->id), c.text) << c.offer->id;
    EXPECT_EQ(wallet.route_text_of(99), "");
}

TEST(WalletApp, AcceptedRidesAreRememberedForTheSessionOnly) {
    WalletRig rig;
    rig.game().start_shift();
    ASSERT_TRUE(rig.session.board_next_ride());
    // This copy of the pointer keeps the offer alive past the next start_shift(), when its id is
    // looked up once more.
    const auto accepted = rig.game().ride()->offer;
    const std::string line = OfferText::route_line(accepted.get());
    EXPECT_NE(line.find(" → "), std::string::npos) << "a grid offer names its two streets: " << line;
    EXPECT_EQ(rig.wallet()->route_text_of(accepted->id), line) << "remembered without ever opening the wallet";
    // A new session start drops the lines, so a ride of an earlier shift no longer has one.
    rig.game().start_shift();
    EXPECT_EQ(rig.wallet()->route_text_of(accepted->id), "");
}

TEST(WalletApp, SubscriptionsEndWithTheOpenPageAndWithTheObject) {
    WalletRig rig;
    GameState& gs = rig.game();
    rig.game().start_shift();
    // The counts already include the phone's own wallet and other listeners, so the checks below
    // compare against them and not against zero.
    const size_t accepted = gs.ride_accepted.connection_count();
    const size_t started = gs.shift_started.connection_count();
    const size_t completed = gs.ride_completed.connection_count();
    {
        WalletApp extra;
        // The constructor itself connects to ride_accepted and shift_started, because routes must
        // be remembered even if the wallet is not opened. ride_completed is connected only between
        // on_opened() and on_closed().
        EXPECT_EQ(gs.ride_accepted.connection_count(), accepted + 1);
        EXPECT_EQ(gs.shift_started.connection_count(), started + 1);
        extra.on_opened();
        extra.on_opened();
        EXPECT_TRUE(extra.listening());
        EXPECT_EQ(gs.ride_completed.connection_count(), completed + 1) << "opened twice, listening once";
        extra.on_closed();
        EXPECT_FALSE(extra.listening());
        EXPECT_EQ(gs.ride_completed.connection_count(), completed);
        // Still open when the block ends, so destroying the object has to end the open page's
        // subscriptions too, without on_closed().
        extra.on_opened();
    }
    EXPECT_EQ(gs.ride_accepted.connection_count(), accepted);
    EXPECT_EQ(gs.shift_started.connection_count(), started);
    EXPECT_EQ(gs.ride_completed.connection_count(), completed);
    gs.start_shift(); // nothing of the freed wallet may run
    // In free mode the wallet hides itself.
    EXPECT_EQ(rig.phone().app(WalletApp::APP_ID)->availability({GameState::Mode::FREE}),
              PhoneApp::Availability::HIDDEN);
}

TEST(WalletApp, TheSummaryOfAScriptedShiftListsEachRidesRoute) {
    WalletRig rig;
    rig.game().shift_duration_s = 600.0;
    rig.game().start_shift();
    std::vector<std::string> routes;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rig.session.board_next_ride()) << i;
        // Noted while the ride is under way, to compare with the summary's rows later.
        routes.push_back(OfferText::route_line(rig.game().ride()->offer.get()));
        ASSERT_TRUE(rig.session.deliver()) << i;
        rig.game().dismiss_result();
    }
    // Runs the shift's time out. The idle that follows lets the game finish the shift and produce
    // the summary.
    rig.game().debug_force_time_left(0.0);
    rig.session.idle(6.0);
    ASSERT_NE(rig.session.last_summary, nullptr);
    ASSERT_EQ(rig.session.last_summary->rides, 3);
    auto* screen = rig.add_screen<SummaryScreen>(SummaryScreen::SCENE_PATH);
    ASSERT_NE(screen, nullptr);
    screen->show_summary(rig.session.last_summary);
    rig.frame();
    // The summary lists the rides in the order they were driven, so row 0 is the first ride; the
    // wallet's own list runs the other way. The wallet is not opened in this test, so the routes
    // come from what it remembered in the background.
    for (size_t i = 0; i < routes.size(); ++i) {
        std::string row;
        WalletRig::collect(kv::Control::find(screen, "**/RideRow_" + std::to_string(i)), row);
        EXPECT_NE(row.find(plain(routes[i])), std::string::npos) << row;
    }
}

} // namespace
} // namespace korvane::test
