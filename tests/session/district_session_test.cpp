// Sessions of a district world: installing the world and its tariffs, services that
// count up and end on request, free drives with their destination marker.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "src/core/road_graph.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "tests/fixtures/bundle_writer.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

using test::SessionHarness;
using Lines = std::vector<std::string>;

// A two-node district: one named street from (0, 0, 0) to (100, 0, 0).
class DistrictSession : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes the framework skip the test body, so the tests below can
    // use graph_ without checking it for null.
    void SetUp() override {
        // The name index has to be set before write(), because load_from() reads only what is on
        // disk by then. The marker test expects this street's label, "Rue A".
        bundle_.edges[0].name = 0;
        const auto data = DistrictData::load_from(bundle_.write());
        ASSERT_NE(data, nullptr);
        graph_ = DistrictGraph::from_data(data);
        ASSERT_NE(graph_, nullptr);
        h_.game().set_world(graph_);
    }

    // Members are destroyed in reverse order, so the session goes first, then the graph, and the
    // bundle writer outlives both.
    test::BundleWriter bundle_;
    std::shared_ptr<DistrictGraph> graph_;
    SessionHarness h_;
};

// Installs a district world through SetUp, then swaps in a grid town and checks that the district
// pointer and the tariff go away with the old world.
TEST_F(DistrictSession, WorldBringsItsBundleAndTheShiftTariff) {
    GameState& g = h_.game();
    EXPECT_TRUE(g.district_mode());
    EXPECT_EQ(g.district(), graph_->district);
    ASSERT_TRUE(g.tariff().has_value());
    EXPECT_EQ(g.tariff()->cancel_fee_fcfa, 300);
    g.set_world(RoadGraph::build());
    EXPECT_FALSE(g.district_mode());
    EXPECT_EQ(g.district(), nullptr);
    EXPECT_FALSE(g.tariff().has_value());
}

// SetUp has already installed this graph with its tariffs, so the second set_world() also shows
// that the files are read again on each install and that old values do not survive a failed read.
TEST_F(DistrictSession, MissingTariffFilesFallBackToDefaultsWithWarnings) {
    const std::string saved = kv::resource_root();
    test::BundleWriter empty_root; // a folder without resources
    kv::set_resource_root(empty_root.dir());
    kv::LogCapture log;
    h_.game().set_world(graph_);
    // The resource root is shared by the whole process. It is put back before the first assertion,
    // since a fatal one would return early and leave later tests with the empty folder.
    kv::set_resource_root(saved);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING,
                             "GameState: could not load resources/tariff_douala.json, using TariffConfig defaults"));
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING,
                             "GameState: could not load resources/tariff_service.json, using TariffConfig defaults"));
    ASSERT_TRUE(h_.game().tariff().has_value());
    EXPECT_EQ(*h_.game().tariff(), TariffConfig{});
}

TEST_F(DistrictSession, ServiceCountsUpAndEndsOnRequest) {
    GameState& g = h_.game();
    g.start_service(3);
    EXPECT_EQ(g.mode(), GameState::Mode::SERVICE);
    // The number given to start_service() comes back in shift_started, and the clock starts from
    // zero upwards.
    EXPECT_EQ(h_.events(), (Lines{"shift_started(3)", "earnings_changed(0)", "elapsed_changed(0.0)"}));
    h_.clear_events();
    h_.idle(1.0);
    // One second is 60 reports of 1/60 s, each with one elapsed_changed. The countdown signal
    // time_changed stays silent in a service.
    EXPECT_EQ(h_.count("elapsed_changed"), 60);
    EXPECT_EQ(h_.count("time_changed"), 0);
    EXPECT_NEAR(g.session_elapsed_s(), 1.0, 1e-9);
    h_.clear_events();
    EXPECT_TRUE(g.request_end_service());
    // With no ride under way the request ends the service within the same call, so both signals
    // are there without a further report.
    EXPECT_EQ(h_.events(), (Lines{"service_end_requested(false)", "shift_ended(0)"}));
    ASSERT_NE(h_.last_summary, nullptr);
    EXPECT_NEAR(h_.last_summary->duration_s, 1.0, 1e-9);
    // The service is over by now, so a second request is refused, and idling on moves no clock.
    EXPECT_FALSE(g.request_end_service());
    h_.clear_events();
    h_.idle(1.0);
    EXPECT_TRUE(h_.events().empty());
}

TEST_F(DistrictSession, FreeDriveHasNoRidesAndNeverEnds) {
    GameState& g = h_.game();
    g.start_free();
    EXPECT_EQ(g.mode(), GameState::Mode::FREE);
    EXPECT_EQ(h_.events(), (Lines{"shift_started(20261106)", "elapsed_changed(0.0)"}));
    h_.clear_events();
    // Twenty seconds is ten times the two-second wait before a shift's first offer, so a running
    // offer timer would show up here.
    h_.idle(20.0);
    EXPECT_EQ(h_.key_events(), Lines{});
    EXPECT_FALSE(g.request_end_service());
    EXPECT_EQ(g.state_name(), "IDLE");
    // Without a marker there is no target, which the session reports as a position that is not
    // finite.
    EXPECT_FALSE(std::isfinite(g.target_position().x));
}

TEST_F(DistrictSession, MarkerSnapsToTheNearerEndOfTheNearestStreet) {
    GameState& g = h_.game();
    EXPECT_FALSE(g.set_free_marker_at({10.f, 0.f, 10.f})); // no free drive yet
    g.start_free();
    h_.clear_events();
    struct Case {
        glm::vec3 pos;
        bool set;
        int64_t node;
    };
    // The street runs along z = 0 from x = 0 to x = 100. A point at x = 30 is nearer to node 0,
    // one at x = 70 nearer to node 1, and the tie at x = 50 goes to node 0. The distance limit
    // includes 150 m itself: 150.1 m sets nothing and leaves node -1.
    const std::vector<Case> cases = {
        {{30.f, 0.f, 40.f}, true, 0},  {{70.f, 0.f, -40.f}, true, 1},    {{50.f, 0.f, 10.f}, true, 0},
        {{50.f, 0.f, 150.f}, true, 0}, {{50.f, 0.f, 150.1f}, false, -1},
    };
    for (const Case& c : cases) {
        // Without this a refused case would still see the marker of the case before it. The events
        // are cleared afterwards because clearing a set marker emits a signal of its own.
        g.clear_free_marker();
        h_.clear_events();
        EXPECT_EQ(g.set_free_marker_at(c.pos), c.set) << c.pos.x << "," << c.pos.z;
        EXPECT_EQ(g.free_marker().node, c.node) << c.pos.x << "," << c.pos.z;
        if (c.set) {
            EXPECT_EQ(h_.events(), Lines{"free_marker_changed(" + std::to_string(c.node) + ")"});
            EXPECT_EQ(g.free_marker().label, "Rue A");
            // The target is the node's own position, not the point that was asked for.
            EXPECT_EQ(g.target_position(), graph_->positions[size_t(c.node)]);
        } else {
            EXPECT_TRUE(h_.events().empty());
        }
    }
    EXPECT_FALSE(g.set_free_marker_place("nowhere"));
}

TEST_F(DistrictSession, MarkerIsReachedWithinTwentyFiveMetres) {
    GameState& g = h_.game();
    g.start_free();
    ASSERT_TRUE(g.set_free_marker_at({90.f, 0.f, 5.f})); // node 1 at (100, 0, 0)
    h_.clear_events();
    // A tenth of a metre outside the radius. The car passes at 5 m/s in both reports, so reaching
    // a marker needs no stop.
    h_.report_at({100.f, 0.f, 25.1f}, 5.0);
    EXPECT_TRUE(h_.events_named("free_marker_reached").empty());
    // With the 4 m of height the distance would be about 25.3 m and miss. On the ground plane it
    // is exactly 25 m, which still counts.
    h_.report_at({100.f, 4.f, 25.f}, 5.0); // height is ignored
    // Reaching the marker also removes it: first the signal with the node, then the change to an
    // empty marker.
    EXPECT_EQ(h_.key_events(), (Lines{"free_marker_reached(1)", "free_marker_changed()"}));
    EXPECT_TRUE(g.free_marker().empty());
    h_.clear_events();
    g.clear_free_marker(); // nothing set: no signal
    h_.report_at({100.f, 0.f, 0.f}, 0.0);
    EXPECT_EQ(h_.key_events(), Lines{});
}

TEST_F(DistrictSession, ClearingOrResettingTheMarker) {
    GameState& g = h_.game();
    g.start_free();
    ASSERT_TRUE(g.set_free_marker_at({10.f, 0.f, 0.f}));
    h_.clear_events();
    g.clear_free_marker();
    // An explicit clear reports the change with an empty argument, unlike the silent reset by a
    // new session below.
    EXPECT_EQ(h_.events(), Lines{"free_marker_changed()"});
    ASSERT_TRUE(g.set_free_marker_at({10.f, 0.f, 0.f}));
    h_.clear_events();
    g.start_free(); // a session start clears it without a signal
    EXPECT_TRUE(g.free_marker().empty());
    EXPECT_TRUE(h_.events_named("free_marker_changed").empty());
}

} // namespace
} // namespace korvane
