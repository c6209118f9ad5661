// Recovery pose, the recover hold and hop, tumbling, and the car's lights and paint.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/vehicle/recovery_pose.h"
#include "src/world/model_library.h"
#include "tests/vehicle/car_rig.h"

namespace korvane::test {
namespace {

constexpr double DT = CarRig::DT;

// Two nodes joined by one sloped edge along +x.
class SlopeGraph : public RoadGraph {
public:
    // The road climbs 10 m over 100 m, so its height is a tenth of x: 5 m at x = 50, where the
    // pose tests put the car.
    SlopeGraph() {
        reset_ids(2);
        add_node(0, {0.f, 0.f, 0.f});
        add_node(1, {100.f, 10.f, 0.f});
        add_edge(0, 1, "");
    }
};

TEST(RecoveryPose, FacesAlongTheNearestGridEdgeInTheRightHandLane) {
    const std::shared_ptr<RoadGraph> g = RoadGraph::build();
    const glm::vec3 a = g->positions[size_t(RoadGraph::grid_id(1, 1))];
    const glm::vec3 b = g->positions[size_t(RoadGraph::grid_id(1, 2))];
    const glm::vec3 along = glm::normalize(b - a);
    // A point 30% along the edge, so the expected pose lies between the nodes and not at one of
    // them.
    const glm::vec3 q = a + (b - a) * 0.3f;
    const glm::vec3 car = q + glm::vec3(along.z, 0.f, -along.x) * 3.f; // 3 m off the centre line
    for (float sense : {1.f, -1.f}) {
        SCOPED_TRACE(sense);
        // The heading need not run exactly along the edge: it selects one of the edge's two
        // directions, and the pose must then follow the edge itself.
        const glm::vec3 heading = glm::normalize(along * sense + glm::vec3(0.2f, 0.f, 0.f));
        const RecoveryPose pose = RecoveryPose::compute(g.get(), false, car, heading);
        const glm::vec3 d = along * sense;
        // (-d.z, 0, d.x) is the right-hand side of d: for d = +x it gives +z. Reversing the sense
        // therefore moves the target to the other side of the centre line, 2.5 m out.
        const glm::vec3 want = q + glm::vec3(-d.z, 0.f, d.x) * 2.5f;
        EXPECT_NEAR(pose.position.x, want.x, 1e-3);
        EXPECT_NEAR(pose.position.z, want.z, 1e-3);
        EXPECT_NEAR(pose.position.y, 0.05f, 1e-6);
        // Yaw 0 faces -z, hence both minus signs; a heading of +x gives -pi/2.
        EXPECT_NEAR(pose.yaw, std::atan2(-d.x, -d.z), 1e-6);
    }
}

TEST(RecoveryPose, TakesTheRoadHeightOnlyNearADistrictRoad) {
    const SlopeGraph g;
    const glm::vec3 east(1.f, 0.f, 0.f);
    struct Case {
        bool district;
        float off_m;
        float y;
    };
    // The road height applies up to 15 m away, measured in the ground plane. The car is at y = 0
    // and the road at y = 5, so at 14.9 m sideways the straight-line distance is about 15.7 m, yet
    // the road height is still expected. The extra 0.05 is the clearance above the ground.
    const Case cases[] = {{true, 5.f, 5.05f}, {true, 14.9f, 5.05f}, {true, 15.1f, 0.05f}, {false, 5.f, 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.district << " " << c.off_m);
        const RecoveryPose pose = RecoveryPose::compute(&g, c.district, {50.f, 0.f, c.off_m}, east);
        EXPECT_NEAR(pose.position.y, c.y, 1e-4);
        EXPECT_NEAR(pose.position.z, 2.5f, 1e-4); // right of +x is +z
        // The nearest point is also found in plan: projecting onto the slope in three dimensions
        // would give x of about 49.5.
        EXPECT_NEAR(pose.position.x, 50.f, 1e-4);
    }
}

TEST(RecoveryPose, WithoutAGraphTheCarIsSetDownWhereItIs) {
    const RecoveryPose pose = RecoveryPose::compute(nullptr, false, {7.f, 3.f, -2.f}, {0.f, 0.f, 1.f});
    EXPECT_EQ(pose.position, glm::vec3(7.f, 0.05f, -2.f));
    // Facing +z is a half turn, which atan2 may return as pi or -pi depending on the sign of a
    // zero, so the sign is dropped.
    EXPECT_NEAR(std::abs(pose.yaw), M_PI, 1e-9);
}

TEST(CarRecovery, HoldingRecoverHopsOnceOntoTheLane) {
    CarRig rig;
    rig.link->graph = std::make_shared<SlopeGraph>();
    rig.car->reset_to({30.f, 0.05f, 9.f}, -M_PI / 2); // facing +x, 9 m off the road
    rig.step(5);
    CarInput hold;
    hold.recover = true;
    // Recovery needs 0.3 s of holding, which is 18 steps. After 17 nothing may happen yet, and the
    // single step below completes it.
    rig.hold(hold, 17 * DT);
    EXPECT_FALSE(rig.car->is_recovering());
    const glm::vec3 start = rig.car->global_position();
    rig.hold(hold, DT);
    ASSERT_TRUE(rig.car->is_recovering());
    int hops = 1;
    float peak = 0.f;
    bool was = true;
    // The rig keeps the last input, so recover stays pressed through these 3 s. Holding on must
    // not start a second hop.
    for (int i = 0; i < 180; ++i) {
        rig.step();
        const bool now = rig.car->is_recovering();
        if (now && !was) ++hops;
        if (now) {
            EXPECT_EQ(rig.car->speed, 0.0);
            const glm::vec3 p = rig.car->global_position();
            // Height of the straight line from start to landing, with progress read from z as it
            // goes from about 9 to 2.5. Subtracting it leaves the height of the arc alone, which
            // peaks at 1.2 m.
            const float line =
                start.y + (0.05f - start.y) * float(glm::clamp((p.z - start.z) / (2.5f - start.z), 0.f, 1.f));
            peak = std::max(peak, p.y - line);
        }
        was = now;
    }
    EXPECT_EQ(hops, 1);
    EXPECT_NEAR(peak, 1.2f, 0.02f);
    const glm::vec3 end = rig.car->global_position();
    EXPECT_NEAR(end.z, 2.5f, 0.01f);
    EXPECT_NEAR(rig.yaw(), -M_PI / 2, 1e-4);

    // One released step is enough to arm the hold again.
    rig.hold(CarInput{}, DT); // release and hold again: another hop
    rig.hold(hold, 0.3);
    EXPECT_TRUE(rig.car->is_recovering());
}

TEST(CarRecovery, ATiltedCarSlidesToAStopIgnoringItsControlsUntilRecovered) {
    CarRig rig;
    rig.hold(throttle(1.0), 1.0);
    const double v0 = rig.car->speed;
    glm::mat4 m = rig.car->global_transform();
    // Multiplying on the right rolls the car about its own z axis, the one it drives along, so its
    // heading stays the same.
    m = m * glm::mat4_cast(glm::angleAxis(float(glm::radians(30.0)), glm::vec3(0.f, 0.f, 1.f)));
    m[3].y += 0.5f;
    rig.car->set_global_transform(m);
    ASSERT_FALSE(rig.car->is_upright());
    CarInput in = throttle(1.0);
    in.steer = 1.0;
    rig.hold(in, 0.5);
    // Sliding takes off 12 m/s^2, so half a second costs 6 m/s. Full throttle must add nothing to
    // that.
    EXPECT_NEAR(rig.car->speed, v0 - 12.0 * 0.5, 0.1);
    EXPECT_EQ(rig.car->forward_speed, 0.0);
    rig.hold(in, 2.0);
    EXPECT_EQ(rig.car->speed, 0.0);
    // Coming to rest does not right the car; that takes the recovery started below.
    EXPECT_FALSE(rig.car->is_upright());
    rig.car->start_recover();
    rig.hold(CarInput{}, 0.7);
    EXPECT_TRUE(rig.car->is_upright());
    EXPECT_FALSE(rig.car->is_recovering());
}

TEST(CarRecovery, ACarFallenBelowTheLowestGroundIsPutBackOnTheLane) {
    // No floor at all: the car falls from where it stands until it is 10 m below the ground.
    CarRig rig(false);
    rig.link->graph = std::make_shared<SlopeGraph>();
    // The fall check counts from this height; the second rig below leaves it unset and is never
    // picked up.
    rig.car->lowest_ground_y = 0.0;
    rig.car->reset_to({30.f, 0.05f, 9.f}, -M_PI / 2);
    double fell_for_s = -1.0;
    for (int i = 0; i < 600 && fell_for_s < 0.0; ++i) {
        rig.step();
        if (rig.car->is_recovering()) fell_for_s = i * DT;
    }
    ASSERT_GE(fell_for_s, 0.0);
    // The car starts at 0.05 and is caught at -10, a drop of 10.05 m, which takes about 1.0 s.
    EXPECT_NEAR(fell_for_s, std::sqrt(2.0 * 10.05 / 20.0), 0.05); // 10 m at 20 m/s2
    rig.hold(CarInput{}, 0.6);
    EXPECT_FALSE(rig.car->is_recovering());
    const glm::vec3 p = rig.car->global_position();
    EXPECT_NEAR(p.z, 2.5f, 0.01f); // the right-hand lane of the road
    // With no floor the car falls again once the hop ends, so the height gets a loose bound while
    // z can be checked closely.
    EXPECT_GT(p.y, -0.5f);

    // Without a lowest ground the car is left to fall.
    CarRig free_fall(false);
    free_fall.hold(CarInput{}, 2.0);
    EXPECT_FALSE(free_fall.car->is_recovering());
    // Two seconds at 20 m/s^2 is a drop of about 40 m, well past the 10 m that triggers a recovery
    // in the first rig.
    EXPECT_LT(free_fall.car->global_position().y, -30.f);
}

TEST(CarLooks, TailLightsBrightenWhenBrakingForwardOrReversing) {
    CarRig rig;
    const auto& tail = rig.car->taillight_material();
    ASSERT_TRUE(tail);
    rig.step(10);
    EXPECT_FLOAT_EQ(tail->emission_energy, 0.5f);
    rig.accelerate_to(10.0);
    rig.hold(brake(1.0), 0.1);
    EXPECT_FLOAT_EQ(tail->emission_energy, 3.0f);
    // Braking at a crawl (0.2 m/s) stays dim; reversing lights them.
    rig.car->reset_to({0.f, 0.05f, 0.f}, 0.0);
    rig.step(5);
    // A single step of full throttle gives the crawl speed, below the 0.3 m/s at which braking
    // would light the lamps.
    rig.hold(throttle(1.0), DT);
    ASSERT_NEAR(rig.car->forward_speed, 0.2, 0.01);
    rig.hold(brake(1.0), DT);
    ASSERT_LT(rig.car->forward_speed, 0.3);
    EXPECT_FLOAT_EQ(tail->emission_energy, 0.5f);
    // Held long enough to outlast the delay before reversing and to pass -0.3 m/s backwards.
    rig.hold(brake(1.0), 0.5);
    ASSERT_LT(rig.car->forward_speed, -0.3);
    EXPECT_FLOAT_EQ(tail->emission_energy, 3.0f);
}

TEST(CarLooks, ModelIsPaintedInTheBrandColourWithHiddenHeadlights) {
    CarRig rig;
    kv::Node3D* model = rig.car->model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "Model");
    EXPECT_EQ(model->parent(), rig.car->visual());
    auto* body = dynamic_cast<kv::MeshInstance3D*>(model->find_child("Body"));
    ASSERT_NE(body, nullptr);
    // Which model the library supplies decides how the paint is applied, so both forms are
    // accepted.
    if (ModelLibrary::is_fallback(model)) {
        // The stand-in's body is one box under a whole-node material.
        ASSERT_TRUE(body->material_override);
        EXPECT_EQ(body->material_override->name, "fallback_body_f5a524");
    } else {
        // A model file's paint is its pal_body surfaces, each given the tinted copy.
        bool painted = false;
        // Surfaces without an override are skipped, and one painted surface is enough.
        for (size_t i = 0; i < body->mesh()->surface_count(); ++i)
            if (auto m = body->surface_override_material(i); m && m->name == "pal_body_f5a524") painted = true;
        EXPECT_TRUE(painted);
    }
    auto* tail = dynamic_cast<kv::MeshInstance3D*>(model->find_child("Taillight_L", true));
    ASSERT_NE(tail, nullptr);
    // Compares pointers: the lamp must use the very material object the car brightens, or the
    // change would not show on the model.
    EXPECT_EQ(tail->material_override, rig.car->taillight_material());

    ASSERT_NE(rig.car->headlights(), nullptr);
    EXPECT_EQ(rig.car->headlights()->child_count(), 2u);
    EXPECT_FALSE(rig.car->headlights_on());
    rig.car->set_headlights(true);
    EXPECT_TRUE(rig.car->headlights_on());
}

} // namespace
} // namespace korvane::test
