// Rides of a district world: offers from the district generator (on a worker thread in
// services), cash collection, district pricing, the visit log and the end of a service.

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "src/core/ride_model.h"
#include "src/core/service_ranges.h"
#include "src/core/tariff_fare.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/district_visits.h"
#include "src/district/place_catalog.h"
#include "tests/fixtures/district_town.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

using test::SessionHarness;
using Lines = std::vector<std::string>;

class DistrictOffers : public ::testing::Test {
protected:
    void SetUp() override {
        test::DistrictTown town;
        town.demand_zones = {{{"id", "z1"}, {"x", 1000}, {"z", 1000}, {"radius_m", 300}, {"max_multiplier", 1.4}}};
        town.bottlenecks = {{{"id", "b1"}, {"x", 900}, {"z", 900}, {"radius_m", 300}, {"min_factor", 0.5}}};
        town.write_into(bundle_);
        const auto data = DistrictData::load_from(bundle_.write());
        ASSERT_NE(data, nullptr);
        graph_ = DistrictGraph::from_data(data);
        ASSERT_NE(graph_, nullptr);
        spawn_ = graph_->positions[size_t(data->spawn.node)];
        h_.game().set_world(graph_);
        h_.place_car(spawn_);
    }

    // Reports standing until the ride state changes from `state` (at most max_s).
    void stand_while(const std::string& state, double max_s) {
        for (int i = 0; i < int(max_s * 60) && h_.game().state_name() == state; ++i)
            h_.report_at(h_.car());
    }
    // Accepts the pending offer and stands at the pickup until the passenger is on board.
    void pick_up() {
        GameState& g = h_.game();
        ASSERT_EQ(g.state_name(), "OFFERED");
        g.accept_offer();
        h_.drive_to(g.ride()->offer->pickup_node, 25.0);
        stand_while("TO_PICKUP", 20.0);
        ASSERT_EQ(g.state_name(), "ON_BOARD");
    }
    // Starts a service and stands two seconds at the spawn: with worker offers, the last
    // report starts the task of the first offer.
    void start_service_and_stand(int64_t seed) {
        h_.game().start_service(seed);
        for (int i = 0; i < 120; ++i)
            h_.report_at(spawn_);
    }
    // Stands at the spawn until `done` holds (at most 5000 reports), giving the worker real
    // time between reports: they come much faster here than in a game.
    void stand_for_worker(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            h_.report_at(spawn_);
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::string> validation(const RideOffer& o, const ServiceRanges& r) const {
        return o.validation_errors(*graph_, graph_->nearest_node(h_.car()), &r);
    }

    test::BundleWriter bundle_;
    std::shared_ptr<DistrictGraph> graph_;
    glm::vec3 spawn_{0.f};
    SessionHarness h_;
};

TEST_F(DistrictOffers, SessionsGetTheirDemandZonesAndVisitLogs) {
    GameState& g = h_.game();
    ASSERT_NE(g.place_catalog(), nullptr);
    EXPECT_GT(g.place_catalog()->size(), 100u);
    ASSERT_NE(g.congestion(), nullptr);
    EXPECT_EQ(g.congestion()->items().size(), 1u);
    g.start_shift(5);
    ASSERT_NE(g.demand_zones(), nullptr);
    EXPECT_EQ(g.demand_zones()->period_s(), 45.0);
    EXPECT_EQ(g.visits(), nullptr);
    g.start_service(5);
    ASSERT_NE(g.demand_zones(), nullptr);
    EXPECT_EQ(g.demand_zones()->period_s(), 300.0);
    ASSERT_NE(g.visits(), nullptr);
    g.start_free(5);
    EXPECT_EQ(g.demand_zones(), nullptr);
    EXPECT_NE(g.visits(), nullptr);
}

TEST_F(DistrictOffers, AShiftOffersAtOnceEvenWithWorkerOffersAllowed) {
    GameState& g = h_.game();
    g.async_offers = true;
    g.start_shift(11);
    for (int i = 0; i < 119; ++i)
        h_.report_at(spawn_);
    EXPECT_EQ(g.offer(), nullptr);
    h_.report_at(spawn_); // 2.0 s: made in this very report
    ASSERT_NE(g.offer(), nullptr);
    EXPECT_TRUE(g.offer()->is_district());
    EXPECT_EQ(validation(*g.offer(), ServiceRanges::shift_002()), Lines{});
}

TEST_F(DistrictOffers, ServiceOffersArriveFromAWorkerTaskInALaterReport) {
    GameState& g = h_.game();
    g.async_offers = true;
    start_service_and_stand(12);
    EXPECT_EQ(g.offer(), nullptr); // the task was started by the last report
    EXPECT_EQ(g.state_name(), "IDLE");
    stand_for_worker([&] { return g.offer() != nullptr; });
    ASSERT_NE(g.offer(), nullptr);
    EXPECT_EQ(h_.count("offer_made"), 1);
    EXPECT_EQ(validation(*g.offer(), ServiceRanges::service()), Lines{});

    // The same seed on the main thread gives the same first offer, in the report itself.
    SessionHarness sync;
    sync.game().set_world(graph_);
    sync.place_car(spawn_);
    sync.game().async_offers = false;
    sync.game().start_service(12);
    for (int i = 0; i < 120; ++i)
        sync.report_at(spawn_);
    ASSERT_NE(sync.game().offer(), nullptr);
    EXPECT_EQ(sync.game().offer()->pickup_place, g.offer()->pickup_place);
    EXPECT_EQ(sync.game().offer()->dest_place, g.offer()->dest_place);
    EXPECT_EQ(sync.game().offer()->route_nodes, g.offer()->route_nodes);
}

TEST_F(DistrictOffers, EndingAServiceWhileATaskRunsDropsItsResult) {
    GameState& g = h_.game();
    g.async_offers = true;
    start_service_and_stand(13);
    ASSERT_TRUE(g.offer_task_running()); // started by the last report
    h_.clear_events();
    ASSERT_TRUE(g.request_end_service());
    EXPECT_EQ(h_.key_events(), (Lines{"service_end_requested(false)", "shift_ended(0)"}));
    // Reports until one has taken the task's answer.
    stand_for_worker([&] { return !g.offer_task_running(); });
    ASSERT_FALSE(g.offer_task_running());
    EXPECT_EQ(h_.count("offer_made"), 0);
    EXPECT_EQ(g.state_name(), "IDLE");
}

TEST_F(DistrictOffers, ANewSessionOrWorldWhileATaskRunsNeverPresentsItsOffer) {
    GameState& g = h_.game();
    g.async_offers = true;
    for (int variant = 0; variant < 2; ++variant) {
        g.set_world(graph_);
        start_service_and_stand(14);
        h_.clear_events();
        if (variant == 0) g.start_service(15);
        if (variant == 1) g.return_to_menu();
        h_.idle(1.5); // less than the new session's first delay
        EXPECT_EQ(h_.count("offer_made"), 0) << variant;
    }
}

TEST_F(DistrictOffers, AWorldInstalledWhileATaskRunsDropsItsOfferAndTheServiceOffersAgain) {
    GameState& g = h_.game();
    g.async_offers = true;
    start_service_and_stand(14);
    h_.clear_events();
    g.set_world(graph_); // the session goes on without its answer
    h_.idle(1.0);        // less than the delay before the next offer
    EXPECT_EQ(h_.count("offer_made"), 0);
    // The next offer comes from a new task.
    stand_for_worker([&] { return g.offer() != nullptr; });
    ASSERT_NE(g.offer(), nullptr);
    EXPECT_EQ(h_.count("offer_made"), 1);
    EXPECT_EQ(validation(*g.offer(), ServiceRanges::service()), Lines{});
}

TEST_F(DistrictOffers, CashRidesWaitForTheDriverCardRidesCompleteAtOnce) {
    GameState& g = h_.game();
    g.shift_duration_s = 5000.0;
    g.start_shift(21);
    bool confirmed = false, timed_out = false, card = false;
    for (int ride = 0; ride < 20 && !(confirmed && timed_out && card); ++ride) {
        ASSERT_TRUE(h_.wait_for_offer(5.0));
        const std::shared_ptr<const RideOffer> offer = g.offer();
        pick_up();
        const double waiting_fee = double(g.ride()->waiting_fee);
        h_.drive_to(offer->dest_node, 25.0);
        h_.clear_events();
        const bool cash = offer->payment == RideOffer::PAY_CASH;
        int collecting_reports = 0;
        if (!cash) {
            stand_while("ON_BOARD", 1.0);
        } else {
            for (int i = 0; i < 60 && !g.is_collecting(); ++i)
                h_.report_at(h_.car()); // the stop begins it
            for (; confirmed && collecting_reports < 600 && g.state_name() == "ON_BOARD"; ++collecting_reports)
                h_.report_at(h_.car());
        }
        if (!cash) {
            EXPECT_EQ(h_.count("cash_collection_started"), 0) << "card: completes at once";
            EXPECT_EQ(h_.count("ride_completed"), 1);
            card = true;
        } else if (!confirmed) {
            ASSERT_TRUE(g.is_collecting());
            EXPECT_EQ(h_.key_events(), Lines{"cash_collection_started"});
            EXPECT_TRUE(g.confirm_cash());
            EXPECT_FALSE(g.confirm_cash());
            EXPECT_EQ(h_.events_named("cash_collected"), Lines{"cash_collected(true)"});
            confirmed = true;
        } else {
            const Lines events = h_.key_events();
            ASSERT_GE(events.size(), 3u);
            EXPECT_EQ(events[0], "cash_collection_started");
            EXPECT_EQ(events[1], "cash_collected(false)");
            EXPECT_EQ(events[2].rfind("ride_completed(", 0), 0u);
            EXPECT_NEAR(collecting_reports, 360, 1); // 6 s of reports
            timed_out = true;
        }
        ASSERT_EQ(g.state_name(), "COMPLETED");
        // Priced by the shift tariff with the offer's factors.
        const RideResult& r = *h_.last_result;
        const TariffConfig t = *g.tariff();
        const double raw = TariffFare::fare_raw(t, offer->route_len_m, offer->par_factor, offer->demand_multiplier);
        EXPECT_EQ(r.fare, TariffFare::fare_final(t, raw, 0));
        EXPECT_EQ(r.approach_fee, offer->approach_fee);
        EXPECT_EQ(double(r.waiting_fee), waiting_fee);
        EXPECT_EQ(r.tip, TariffFare::tip(t, r.fare, r.stars));
        EXPECT_EQ(r.total, r.fare + r.approach_fee + r.waiting_fee + r.tip);
        EXPECT_EQ(r.payment, offer->payment);
        EXPECT_EQ(r.demand_multiplier, offer->demand_multiplier);
        g.dismiss_result();
    }
    EXPECT_TRUE(confirmed && timed_out && card);
}

TEST_F(DistrictOffers, AServiceEndedWithARideOnBoardFinishesItThenSumsUpTheDistricts) {
    GameState& g = h_.game();
    g.async_offers = false;
    g.start_service(31);
    ASSERT_TRUE(h_.wait_for_offer(5.0));
    pick_up();
    h_.clear_events();
    ASSERT_TRUE(g.request_end_service());
    EXPECT_EQ(h_.key_events(), (Lines{"service_end_requested(true)", "shift_overtime_started"}));
    h_.drive_to(g.ride()->offer->dest_node, 25.0);
    stand_while("ON_BOARD", 0.7);
    g.confirm_cash(); // a cash ride would otherwise wait
    stand_while("ON_BOARD", 1.0);
    ASSERT_EQ(g.state_name(), "COMPLETED");
    EXPECT_EQ(h_.count("shift_ended"), 0);
    h_.idle(5.0);
    ASSERT_EQ(h_.count("shift_ended"), 1);
    EXPECT_EQ(h_.count("offer_made"), 0); // none after the end was asked for
    const ShiftSummary& s = *h_.last_summary;
    EXPECT_EQ(s.rides, 1);
    ASSERT_NE(g.visits(), nullptr);
    EXPECT_FALSE(s.districts.empty());
    EXPECT_EQ(s.districts, g.visits()->order);
    EXPECT_GT(s.distance_m, 1000.0);
    EXPECT_EQ(s.distance_m, g.visits()->distance_m);
}

TEST_F(DistrictOffers, ServiceEndFollowsTheStateOfTheRide) {
    // Each row: bring a service's ride to a state, ask for the end, then finish what is
    // left; the key signals from the request on.
    struct Row {
        const char* name;
        std::function<void()> setup;
        std::function<void()> finish;
        Lines signals;
    };
    const auto offered = [this] { ASSERT_TRUE(h_.wait_for_offer(5.0)); };
    const auto waiting = [this] {
        GameState& g = h_.game();
        ASSERT_TRUE(h_.wait_for_offer(5.0));
        h_.last_offer->late_delay_s = 60.0; // the offer on the table, as offer_made gave it
        g.accept_offer();
        const glm::vec3 pickup = h_.node_pos(g.ride()->offer->pickup_node);
        h_.drive_to(pickup, 25.0);
        h_.stop_at(pickup, 0.6);
        ASSERT_TRUE(g.is_waiting());
    };
    const std::vector<Row> rows = {
        {"offered", offered, [] {}, {"ride_cancelled(SHIFT_ENDED)", "service_end_requested(false)", "shift_ended(0)"}},
        {"late passenger awaited, then a no-show",
         waiting,
         [this] {
             h_.idle(10.0); // the free wait, in overtime
             EXPECT_TRUE(h_.game().cancel_ride());
         },
         {"service_end_requested(true)", "shift_overtime_started", "ride_cancelled(NO_SHOW)", "earnings_changed(300)",
          "ride_cancelled_by_player(NO_SHOW,300)", "shift_ended(300)"}},
        {"result on show",
         [this] {
             ASSERT_TRUE(h_.wait_for_offer(5.0));
             pick_up();
             h_.drive_to(h_.game().ride()->offer->dest_node, 25.0);
             stand_while("ON_BOARD", 0.7);
             h_.game().confirm_cash();
             ASSERT_EQ(h_.game().state_name(), "COMPLETED");
         },
         [this] { h_.game().dismiss_result(); },
         {"service_end_requested(false)", "shift_ended(*)"}},
    };
    for (const Row& row : rows) {
        GameState& g = h_.game();
        g.async_offers = false;
        h_.place_car(spawn_);
        g.start_service(41);
        row.setup();
        if (HasFatalFailure()) return;
        h_.clear_events();
        ASSERT_TRUE(g.request_end_service()) << row.name;
        h_.idle(0.5); // an open-ended clock keeps counting in overtime, never after the end
        const bool overtime = g.shift()->phase == ShiftModel::Phase::OVERTIME;
        EXPECT_EQ(h_.count("elapsed_changed"), overtime ? 30 : 0) << row.name;
        row.finish();
        Lines got;
        for (const std::string& e : h_.key_events())
            if (!e.starts_with("music_intensity_changed(")) got.push_back(e);
        test::expect_lines(got, row.signals, row.name);
        if (HasFatalFailure()) return;
        EXPECT_EQ(g.state_name(), "IDLE") << row.name;
        EXPECT_EQ(g.shift()->phase, ShiftModel::Phase::ENDED) << row.name;
    }
}

TEST_F(DistrictOffers, AFreeDriveMarksAPlaceAtItsAccessNode) {
    GameState& g = h_.game();
    const std::string id = "p00010";
    const PlacePtr place = g.place_catalog()->get_place(id);
    ASSERT_NE(place, nullptr);
    g.start_shift();
    EXPECT_FALSE(g.set_free_marker_place(id)); // markers belong to free drives
    g.start_free();
    h_.clear_events();
    EXPECT_FALSE(g.set_free_marker_place("nowhere"));
    EXPECT_TRUE(h_.events().empty());
    ASSERT_TRUE(g.set_free_marker_place(id));
    EXPECT_EQ(g.free_marker().node, place->access_node);
    EXPECT_EQ(g.free_marker().label, g.place_catalog()->name_of(id));
    EXPECT_EQ(h_.events(), Lines{"free_marker_changed(" + std::to_string(place->access_node) + ")"});
}

} // namespace
} // namespace korvane
