// Ride beacons: where they stand over a ride, their colours, their pulse, and bad nodes.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/core/road_graph.h"
#include "src/world/beacon.h"
#include "src/world/beacon_holder.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

using test::SessionHarness;

// A harness with a beacon holder in its scene and a shift already running, the starting point of
// the ride tests. The tree owns the holder, so the raw pointer is good for as long as h lives.
struct BeaconSession {
    SessionHarness h;
    BeaconHolder* holder = nullptr;

    BeaconSession() {
        holder = static_cast<BeaconHolder*>(h.tree().root()->add_child(std::make_unique<BeaconHolder>()));
        h.game().start_shift();
    }
    // The beacons in the holder after the end of the current frame.
    size_t shown() {
        // A frame of zero length: removed beacons get their end of frame, and no time is added.
        h.tree().process_frame(0.0, 0.0);
        return holder->child_count();
    }
    // Reads last_ride and its offer unchecked, so call it, like destination(), only once an offer
    // has arrived.
    glm::vec3 pickup() const { return h.node_pos(h.last_ride->offer->pickup_node); }
    glm::vec3 destination() const { return h.node_pos(h.last_ride->offer->dest_node); }
};

void expect_beacon_at(const BeaconHolder& holder, Beacon::Kind kind, const glm::vec3& where) {
    // A failed ASSERT leaves just this helper and not the calling test. The count of one also
    // catches an old beacon left beside the new one.
    ASSERT_EQ(holder.child_count(), 1u);
    const Beacon* b = holder.active();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, kind);
    EXPECT_LT(glm::distance(b->global_position(), where), 1e-4f);
}

TEST(Beacons, PickupOnAcceptanceThenDestinationOnBoardingThenNoneOnCompletion) {
    BeaconSession s;
    EXPECT_EQ(s.shown(), 0u);
    ASSERT_TRUE(s.h.wait_for_offer());
    EXPECT_EQ(s.shown(), 0u); // an offer alone shows nothing
    s.h.game().accept_offer();
    expect_beacon_at(*s.holder, Beacon::Kind::PICKUP, s.pickup());
    ASSERT_TRUE(s.h.board_next_ride());
    EXPECT_EQ(s.shown(), 1u);
    expect_beacon_at(*s.holder, Beacon::Kind::DESTINATION, s.destination());
    ASSERT_TRUE(s.h.deliver());
    EXPECT_EQ(s.shown(), 0u);
    EXPECT_EQ(s.holder->active(), nullptr);
}

// Runs each ending in a fresh session, so that no case starts from the state another one left.
TEST(Beacons, EveryOtherEndOfARideLeavesNone) {
    struct Case {
        const char* name;
        bool board;
        std::function<void(SessionHarness&)> end;
    };
    const std::vector<Case> cases = {
        {"shift ends heading to the pickup", false, [](SessionHarness& h) { h.game().debug_force_time_left(0.0); }},
        {"new session heading to the pickup", false, [](SessionHarness& h) { h.game().start_shift(); }},
        {"new session with the passenger on board", true, [](SessionHarness& h) { h.game().start_shift(); }},
        {"no-show cancelled", false,
         [](SessionHarness& h) {
             // The 60 s delay outlasts the 15.6 s stop below, so the passenger has not boarded and
             // the ride can still be cancelled as a no-show.
             h.last_ride->offer->late_delay_s = 60.0;
             const glm::vec3 p = h.node_pos(h.last_ride->offer->pickup_node);
             h.drive_to(p, 20.0);
             h.stop_at(p, 0.6 + 15.0);
             // Inside the lambda a failed ASSERT returns from the lambda alone; the check after
             // c.end still runs.
             ASSERT_TRUE(h.game().cancel_ride());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeaconSession s;
        ASSERT_TRUE(s.h.wait_for_offer());
        s.h.game().accept_offer();
        if (c.board) {
            ASSERT_TRUE(s.h.board_next_ride());
        }
        // Without a beacon here, the zero after the ending would prove nothing.
        ASSERT_EQ(s.shown(), 1u);
        c.end(s.h);
        EXPECT_EQ(s.shown(), 0u);
    }
}

TEST(Beacons, PickupTakesTheSecondaryBrandColourAndDestinationThePrimary) {
    SessionHarness h;
    // The two colours differ in every channel, so a swap of primary and secondary cannot pass.
    h.game().brand.color_primary = {0x10, 0x20, 0x30};
    h.game().brand.color_secondary = {0xA0, 0xB0, 0xC0};
    Beacon b;
    EXPECT_EQ(b.color_for_kind(), h.game().brand.color_secondary.to_vec3());
    b.set_kind(Beacon::Kind::DESTINATION);
    EXPECT_EQ(b.color_for_kind(), h.game().brand.color_primary.to_vec3());
}

TEST(Beacons, WithoutASessionTheDefaultBrandColoursApply) {
    // The session is a process-wide singleton, so this fails if an earlier harness left one
    // behind.
    ASSERT_EQ(GameState::instance(), nullptr);
    Beacon b;
    EXPECT_EQ(b.color_for_kind(), BrandConfig{}.color_secondary.to_vec3());
    b.kind = Beacon::Kind::DESTINATION;
    EXPECT_EQ(b.color_for_kind(), BrandConfig{}.color_primary.to_vec3());
}

TEST(Beacons, PartsAreBuiltOnceOnEnteringTheSceneAndCastNoShadow) {
    kv::SceneTree tree;
    auto* b = static_cast<Beacon*>(tree.root()->add_child(std::make_unique<Beacon>()));
    ASSERT_TRUE(b->is_built());
    ASSERT_EQ(b->child_count(), 4u);
    const char* names[] = {"Column", "Core", "Ring", "Disc"};
    for (size_t i = 0; i < 4; ++i) {
        auto* part = dynamic_cast<kv::MeshInstance3D*>(b->child(i));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->name(), names[i]);
        EXPECT_EQ(part->cast_shadow, kv::ShadowCasting::OFF);
    }
    // The column stands from the origin to 50 m; the ring spans radii 5.45 to 6.
    const kv::Aabb col = b->column()->mesh()->aabb();
    EXPECT_NEAR(b->column()->position().y + col.min.y, 0.0, 1e-4);
    EXPECT_NEAR(col.size().y, Beacon::HEIGHT_M, 1e-4);
    EXPECT_NEAR(b->ring()->mesh()->aabb().size().x, 12.0, 1e-3);
    // remove_child hands back ownership, which keeps b valid while it is out of the tree. On the
    // second entry the count must stay at 4; building again would add to it.
    auto again = tree.root()->remove_child(b);
    tree.root()->add_child(std::move(again));
    EXPECT_EQ(b->child_count(), 4u);
}

TEST(Beacons, PulseStaysWithinItsRanges) {
    kv::SceneTree tree;
    auto* b = static_cast<Beacon*>(tree.root()->add_child(std::make_unique<Beacon>()));
    // Starting values outside the ranges checked below, so the first frame replaces them all.
    double ring_lo = 9, ring_hi = -9, alpha_lo = 9, alpha_hi = -9, col_lo = 9, col_hi = -9;
    // 2000 steps of 0.0137 s cover 27.4 s, enough for the ring scale to come within 0.001 of both
    // ends.
    for (int i = 0; i < 2000; ++i) {
        tree.process_frame(0.0137, 0.0137);
        ring_lo = std::min(ring_lo, b->ring_scale());
        ring_hi = std::max(ring_hi, b->ring_scale());
        alpha_lo = std::min(alpha_lo, b->ring_opacity());
        alpha_hi = std::max(alpha_hi, b->ring_opacity());
        col_lo = std::min(col_lo, b->column_intensity());
        col_hi = std::max(col_hi, b->column_intensity());
        // The core keeps a fixed ratio to the column: at the column's peak of 1.4 it is at 1.61.
        ASSERT_NEAR(b->core_intensity(), 1.15 * b->column_intensity(), 1e-5);
        ASSERT_NEAR(b->ring()->transform()[1][1], 0.3f, 1e-6);
    }
    EXPECT_GE(ring_lo, 0.96 - 1e-6);
    EXPECT_LE(ring_hi, 1.04 + 1e-6);
    EXPECT_LT(ring_lo, 0.961); // the whole range is swept
    EXPECT_GT(ring_hi, 1.039);
    EXPECT_GE(alpha_lo, 0.8 - 1e-6);
    EXPECT_LE(alpha_hi, 1.0 + 1e-6);
    EXPECT_GE(col_lo, 1.0 - 1e-6);
    EXPECT_LE(col_hi, 1.4 + 1e-6);
    EXPECT_NEAR(b->clock_s(), 2000 * 0.0137, 1e-6);
}

TEST(Beacons, AnUnknownNodeLogsItsIdAndLeavesNoBeacon) {
    BeaconSession s;
    // A valid node first, so there is a beacon for the unknown one to remove.
    s.holder->show_node(12, Beacon::Kind::PICKUP);
    ASSERT_EQ(s.shown(), 1u);
    kv::LogCapture log;
    s.holder->show_node(40, Beacon::Kind::DESTINATION); // the roundabout replaced the centre junction
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "BeaconHolder: no road graph node 40"));
    EXPECT_EQ(s.holder->active(), nullptr);
    EXPECT_EQ(s.shown(), 0u);
}

TEST(Beacons, AHolderWithoutTheSessionWarnsAndNeverShowsABeacon) {
    kv::SceneTree tree;
    // Made before the holder, whose warning comes as it is added to the tree.
    kv::LogCapture log;
    auto* holder = static_cast<BeaconHolder*>(tree.root()->add_child(std::make_unique<BeaconHolder>()));
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "BeaconHolder: "));
    // Node 12 is a valid one in the test above, so it is the missing session that keeps the beacon
    // away.
    holder->show_node(12, Beacon::Kind::PICKUP);
    EXPECT_EQ(holder->active(), nullptr);
}

} // namespace
} // namespace korvane
