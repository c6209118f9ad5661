// The arcade driving model's figures, measured on a flat floor.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh_instance_3d.h"
#include "src/core/tunables.h"
#include "tests/vehicle/car_rig.h"

namespace korvane::test {
namespace {

constexpr double DT = CarRig::DT;

// The speed full throttle settles at: the taper's pull equals the air drag.
double settled_top_speed(double vtop) {
    double v = vtop;
    for (int i = 0; i < 200; ++i)
        v = vtop - 0.3 * vtop * CarController::AERO_DRAG * v * v / Tunables::CAR_ACCEL_MPS2;
    return v;
}

struct DecelCase {
    const char* name;
    CarInput input;
    double expected_extra_mps2; // besides the air drag
};

TEST(CarDrivingModel, DecelerationPerStepMatchesTheDragFigures) {
    CarInput handbrake;
    handbrake.handbrake = true;
    const DecelCase cases[] = {
        {"coasting", CarInput{}, CarController::COAST_DECEL_MPS2},
        {"coasting with handbrake", handbrake, CarController::COAST_DECEL_MPS2 + CarController::HANDBRAKE_DECEL_MPS2},
        // The smoothed brake has ramped to 7/60 in the first step.
        {"first braking step", brake(1.0), Tunables::CAR_BRAKE_MPS2 * CarController::BRAKE_RAMP_PER_S * DT},
    };
    for (const DecelCase& c : cases) {
        SCOPED_TRACE(c.name);
        CarRig rig;
        rig.hold(throttle(1.0), 20.0);
        const double v0 = rig.car->forward_speed;
        ASSERT_GT(v0, 25.0);
        rig.hold(c.input, DT);
        const double v1 = rig.car->forward_speed;
        // Drag is taken at the speed after the pedals acted; close enough at this size.
        const double decel = (v0 - v1) / DT;
        EXPECT_NEAR(decel, c.expected_extra_mps2 + CarController::AERO_DRAG * v0 * v0, 0.05);
    }
}

TEST(CarDrivingModel, TopSpeedsFollowTheLimitScale) {
    struct Case {
        double scale;
        double top;
    };
    // A scale that is not a number leaves the top speed alone.
    const Case cases[] = {{1.0, 26.0}, {0.5, 13.0}, {0.0, 1.3}, {-3.0, 1.3}, {7.0, 26.0}, {NAN, 26.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CarRig rig;
        rig.car->speed_limit_scale = c.scale;
        rig.hold(throttle(1.0), 30.0);
        EXPECT_LE(rig.car->speed, c.top + 1e-9);
        EXPECT_NEAR(rig.car->speed, settled_top_speed(c.top), 0.02);
    }
}

TEST(CarDrivingModel, LoweredTopSpeedEasesDownAtTwelveEvenAtFullThrottle) {
    CarRig rig;
    rig.hold(throttle(1.0), 20.0);
    const double v0 = rig.car->speed;
    rig.car->speed_limit_scale = 0.5;
    rig.hold(throttle(1.0), 0.5);
    // 12 m/s^2 of easing plus the air drag while above 13 m/s.
    EXPECT_NEAR(v0 - rig.car->speed, 0.5 * (12.0 + 0.0012 * 22.0 * 22.0), 0.1);
    rig.hold(throttle(1.0), 2.0);
    EXPECT_NEAR(rig.car->speed, settled_top_speed(13.0), 0.02);
}

TEST(CarDrivingModel, BrakeAtStandstillReversesAfterTheDelay) {
    CarRig rig;
    rig.step(10);
    int moved_at = 0;
    rig.input = brake(1.0);
    for (int i = 1; i <= 30 && moved_at == 0; ++i) {
        rig.step();
        if (rig.car->forward_speed < 0.0) moved_at = i;
    }
    // 0.12 s is 7.2 steps: the eighth step is the first to reverse.
    EXPECT_EQ(moved_at, 8);
    rig.hold(brake(1.0), 5.0);
    EXPECT_NEAR(rig.car->forward_speed, -Tunables::CAR_REVERSE_MAX_MPS, 0.01);
}

TEST(CarDrivingModel, BrakeWithThrottleAtACrawlNeitherReversesNorResetsTheDelay) {
    CarRig rig;
    rig.step(10);
    rig.hold(brake(1.0), 5 * DT); // the reverse timer has counted five steps
    CarInput both = brake(1.0);
    both.throttle = 0.1;
    rig.hold(both, 6 * DT);
    EXPECT_GE(rig.car->forward_speed, 0.0);
    // Brake alone again: the timer goes on from five steps, so the third step reverses.
    int moved_at = 0;
    rig.input = brake(1.0);
    for (int i = 1; i <= 10 && moved_at == 0; ++i) {
        rig.step();
        if (rig.car->forward_speed < 0.0) moved_at = i;
    }
    EXPECT_EQ(moved_at, 3);
}

TEST(CarDrivingModel, ThrottleWhileRollingBackBrakesWithoutCarryingIntoForwardMotion) {
    CarRig rig;
    rig.hold(brake(1.0), 3.0);
    ASSERT_NEAR(rig.car->forward_speed, -8.0, 0.02);
    rig.hold(throttle(1.0), DT);
    EXPECT_NEAR(rig.car->forward_speed, -8.0 + Tunables::CAR_BRAKE_MPS2 * DT, 0.02);

    CarRig slow;
    slow.hold(brake(1.0), 0.25); // a little reverse speed
    const double v0 = slow.car->forward_speed;
    ASSERT_LT(v0, -0.5);
    slow.hold(throttle(1.0), DT);
    EXPECT_NEAR(slow.car->forward_speed, v0 + Tunables::CAR_BRAKE_MPS2 * DT, 0.01);
    EXPECT_LT(slow.car->forward_speed, 0.0);
}

TEST(CarDrivingModel, PedalsOrSteeringThatAreNotANumberCountAsReleased) {
    struct Case {
        const char* name;
        double CarInput::*field;
    };
    const Case cases[] = {{"throttle", &CarInput::throttle}, {"brake", &CarInput::brake}, {"steer", &CarInput::steer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarRig rig, coasting;
        for (CarRig* r : {&rig, &coasting})
            r->hold(throttle(1.0), 1.0);
        CarInput bad;
        bad.*c.field = NAN;
        rig.hold(bad, 1.0);
        coasting.hold(CarInput{}, 1.0);
        // Then a turning stop: the smoothed brake and steer must have stayed in range.
        CarInput stop = brake(1.0);
        stop.steer = 0.5;
        for (CarRig* r : {&rig, &coasting})
            r->hold(stop, 0.4);
        EXPECT_NEAR(rig.car->speed, coasting.car->speed, 1e-9);
        EXPECT_NEAR(rig.yaw(), coasting.yaw(), 1e-6);
        EXPECT_NEAR(glm::length(rig.car->global_position() - coasting.car->global_position()), 0.f, 1e-4f);
    }
}

// The front-left wheel shows the smoothed steer: its turn is -steer x lock (0.55 rad at rest).
double wheel_steer(const CarRig& rig) {
    auto* wheel = dynamic_cast<kv::Node3D*>(rig.car->model()->find_child("Wheel_FL", true));
    if (wheel == nullptr) return NAN;
    const glm::vec3 axle = glm::vec3(wheel->transform()[0]);
    return -std::atan2(-double(axle.z), double(axle.x)) / Tunables::CAR_STEER_LOCK_STANDSTILL_RAD;
}

TEST(CarDrivingModel, SteeringRampsOutwardSlowerThanItReturns) {
    CarRig rig;
    CarInput right;
    right.steer = 1.0;
    CarInput left;
    left.steer = -1.0;
    struct Step {
        CarInput in;
        double expected;
    };
    // Leaving the centre takes the fast rate for one step, then 7 per s outward; back or
    // across at 11 per s.
    const Step steps[] = {
        {right, 11.0 / 60},     {right, 18.0 / 60}, {right, 25.0 / 60}, {CarInput{}, 14.0 / 60},
        {CarInput{}, 3.0 / 60}, {left, -8.0 / 60},  {left, -15.0 / 60},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        rig.hold(s.in, DT);
        EXPECT_NEAR(wheel_steer(rig), s.expected, 1e-4);
    }
    EXPECT_EQ(rig.car->steer_amount, -1.0);
}

TEST(CarDrivingModel, FullSteerAtStandstillDoesNotTurn) {
    CarRig rig;
    CarInput right;
    right.steer = 1.0;
    rig.hold(right, 1.0);
    EXPECT_NEAR(rig.yaw(), 0.0, 1e-6);
}

TEST(CarDrivingModel, YawRateIsCappedWithoutHandbrakeAndBoostedWithIt) {
    for (bool handbrake : {false, true}) {
        SCOPED_TRACE(handbrake);
        CarRig rig;
        rig.hold(throttle(1.0), 20.0);
        CarInput in;
        in.steer = 1.0;
        in.throttle = 1.0;
        in.handbrake = handbrake;
        rig.hold(in, 0.3);
        const double v = rig.car->forward_speed;
        const double before = rig.yaw();
        rig.hold(in, DT);
        const double omega = -(rig.yaw() - before) / DT; // positive: turning right
        if (handbrake) {
            const double lock = 0.55 + (0.18 - 0.55) * std::abs(v) / 26.0;
            EXPECT_GT(omega, 22.0 / v * 1.3);
            EXPECT_NEAR(omega, 1.35 * v * std::tan(lock) / 2.6, 0.1);
        } else {
            EXPECT_NEAR(omega, 22.0 / v, 0.02);
        }
    }
}

TEST(CarDrivingModel, HandbrakeLetsTheCarSlideSideways) {
    double slip[2] = {0.0, 0.0};
    for (int h = 0; h < 2; ++h) {
        CarRig rig;
        rig.hold(throttle(1.0), 3.0);
        CarInput in;
        in.steer = 1.0;
        in.handbrake = h == 1;
        rig.hold(in, 0.5);
        slip[h] =
            std::sqrt(std::max(0.0, rig.car->speed * rig.car->speed - rig.car->forward_speed * rig.car->forward_speed));
    }
    EXPECT_GT(slip[1], 3.0 * slip[0]);
}

} // namespace
} // namespace korvane::test
