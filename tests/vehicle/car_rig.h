/*
 * Gives the vehicle tests a car that can be driven step by step without the rest of the game. The
 * rig puts a car in its scene tree, attaches it to its physics world and feeds it whatever the
 * input member holds. Tests set that input, advance in fixed steps of 1/60 s and then read the
 * car's state or what the link recorded. The link also answers the car's questions about the road
 * graph, so a test can swap the graph after construction.
 */
#pragma once
// A car on a flat floor in its own scene tree, driven by a scripted input and reporting to
// a recording session link.

#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/core/road_graph.h"
#include "src/vehicle/car_controller.h"
#include "src/vehicle/car_session_link.h"
#include "src/world/library_car_models.h"

namespace korvane::test {

struct RecordingLink : CarSessionLink {
    std::vector<double> impacts;
    int hard_brakes = 0;
    int reports = 0;
    glm::vec3 last_position{0.f};
    double last_speed = 0.0;
    // Null until a test sets it, so by default the car is told of no road.
    std::shared_ptr<const RoadGraph> graph;
    bool district = false;

    void report_vehicle(const glm::vec3& position, double speed, double) override {
        ++reports;
        last_position = position;
        last_speed = speed;
    }
    void report_impact(double loss) override { impacts.push_back(loss); }
    void report_hard_brake() override { ++hard_brakes; }
    std::shared_ptr<const RoadGraph> road_graph() const override { return graph; }
    bool is_district() const override { return district; }
    BrandConfig brand() const override { return BrandConfig{}; }
};

// Holds the whole setup for one car; a test that compares two cars makes two rigs, which share
// neither tree nor physics world.
class CarRig {
public:
    static constexpr double DT = 1.0 / 60.0;

    explicit CarRig(bool flat_floor = true) {
        if (flat_floor) {
            kv::Pose floor;
            floor.position = {0.f, -0.5f, 0.f};
            world.add_static_box(floor, {2000.f, 0.5f, 2000.f}, 1, 0);
        }
        auto made = std::make_unique<CarController>();
        // Set before the car enters the tree, while the test code still owns it.
        made->model_source = &LibraryCarModels::shared();
        car = static_cast<CarController*>(tree.root()->add_child(std::move(made)));
        link = std::make_shared<RecordingLink>();
        car->set_session_link(link);
        car->attach_physics(world);
        // Reads the member anew at each call, so assigning to it is enough to change the controls.
        // The lambda keeps this rig's address, so the rig must stay where it is.
        car->set_input_source([this]() { return input; });
        car->reset_to({0.f, 0.05f, 0.f}, 0.0);
    }

    void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            tree.physics_step(DT);
    }
    // Steps with `in` for `seconds` (rounded to whole steps).
    void hold(const CarInput& in, double seconds) {
        // Stays in force after the call; later plain steps go on with the same controls.
        input = in;
        // Rounds because a quotient such as 0.3 / DT may land just under 18, and truncation would
        // then lose a step.
        step(int(std::lround(seconds / DT)));
    }
    // Full throttle until the speed reaches `target` (gives up after a minute).
    void accelerate_to(double target) {
        input = CarInput{};
        input.throttle = 1.0;
        for (int i = 0; i < 3600 && car->speed < target; ++i)
            step();
        // Releases the pedals, so the car coasts from here unless the caller sets a new input.
        input = CarInput{};
    }
    // Zero when facing -z and negative towards +x, so turning right lowers it. It wraps at half a
    // turn.
    double yaw() const { return std::atan2(-double(car->heading().x), -double(car->heading().z)); }

    kv::SceneTree tree;
    kv::PhysicsWorld world;
    // Not owned: the tree holds the car, and this pointer is valid as long as the tree keeps it.
    CarController* car = nullptr;
    std::shared_ptr<RecordingLink> link;
    CarInput input;
};

inline CarInput throttle(double t) {
    CarInput in;
    in.throttle = t;
    return in;
}

inline CarInput brake(double b) {
    CarInput in;
    in.brake = b;
    return in;
}

} // namespace korvane::test
