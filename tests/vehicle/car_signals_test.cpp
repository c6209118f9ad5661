// What the car announces and feeds others each step, and its driving figures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "src/core/tunables.h"
#include "src/vehicle/engine_sound_feed.h"
#include "tests/vehicle/car_rig.h"

namespace korvane::test {
namespace {

constexpr double DT = CarRig::DT;

TEST(CarSignals, SpeedIsAnnouncedFromTheFirstStepInHalfKilometreSteps) {
    CarRig rig(true);
    std::vector<double> said;
    rig.car->speed_changed.connect([&](double kmh) { said.push_back(kmh); });
    rig.step();
    ASSERT_EQ(said.size(), 1u); // even at a standstill
    EXPECT_EQ(said[0], 0.0);
    rig.accelerate_to(10.0);
    rig.hold(brake(1.0), 0.3);
    rig.hold(CarInput{}, 1.0);
    ASSERT_GT(said.size(), 10u);
    for (size_t i = 1; i < said.size(); ++i) {
        const bool crossed_down = said[i] < 0.5 && said[i - 1] >= 0.5;
        EXPECT_TRUE(std::abs(said[i] - said[i - 1]) >= 0.5 || crossed_down) << i;
    }
    EXPECT_LT(said.back(), 0.5); // the stop is announced
}

TEST(CarSignals, HornIsAnnouncedOnEachPress) {
    CarRig rig;
    int presses = 0;
    rig.car->horn_pressed.connect([&] { ++presses; });
    CarInput horn;
    horn.horn = true;
    rig.hold(horn, 0.2);
    rig.hold(CarInput{}, DT);
    rig.hold(horn, 0.2);
    EXPECT_EQ(presses, 2);
}

struct SoundProbe : kv::Node, EngineSoundFeed {
    SoundProbe() : kv::Node("EngineSound") {}
    void update_from_car(double speed, double throttle) override {
        ++calls;
        last_speed = speed;
        last_throttle = throttle;
    }
    int calls = 0;
    double last_speed = -1.0;
    double last_throttle = -1.0;
};

TEST(CarSignals, EveryStepReportsToTheSessionAndFeedsTheEngineSound) {
    CarRig rig;
    auto* sound = static_cast<SoundProbe*>(rig.car->add_child(std::make_unique<SoundProbe>()));
    const int before = rig.link->reports;
    rig.hold(throttle(1.5), 0.5); // the raw throttle is passed on as given
    EXPECT_EQ(rig.link->reports - before, 30);
    EXPECT_EQ(sound->calls, 30);
    EXPECT_EQ(sound->last_throttle, 1.5);
    EXPECT_EQ(sound->last_speed, rig.car->speed);
    EXPECT_EQ(rig.link->last_speed, rig.car->speed);
    EXPECT_EQ(rig.link->last_position, rig.car->global_position());
}

// Scripted figures of the car, printed so that tuning changes show up as numbers.
TEST(CarFigures, AccelerationBrakingAndTurningCircle) {
    constexpr double KMH50 = 50.0 / 3.6;
    CarRig rig;
    rig.step(10);
    int steps = 0;
    rig.input = throttle(1.0);
    while (rig.car->speed < KMH50 && steps < 600) {
        rig.step();
        ++steps;
    }
    const double zero_to_50_s = steps * DT;

    const glm::vec3 brake_start = rig.car->global_position();
    rig.input = brake(1.0);
    for (int i = 0; i < 600 && rig.car->forward_speed > 0.0; ++i)
        rig.step();
    const glm::vec3 brake_end = rig.car->global_position();
    const double braking_m = glm::length(glm::vec2(brake_end.x - brake_start.x, brake_end.z - brake_start.z));

    // Full right lock at a steady 15 km/h: the circle's width across.
    CarRig turn;
    turn.step(10);
    constexpr double KMH15 = 15.0 / 3.6;
    float min_x = 1e9f, max_x = -1e9f;
    for (int i = 0; i < 1200; ++i) {
        CarInput in;
        in.steer = 1.0;
        in.throttle = turn.car->speed < KMH15 ? 0.3 : 0.0;
        turn.input = in;
        turn.step();
        if (i > 300) {
            min_x = std::min(min_x, turn.car->global_position().x);
            max_x = std::max(max_x, turn.car->global_position().x);
        }
    }
    const double circle_m = max_x - min_x;

    std::printf("CAR_FIGURES 0-50 km/h %.2f s, braking 50-0 km/h %.2f m, turning circle %.2f m at 15 km/h\n",
                zero_to_50_s, braking_m, circle_m);
    std::fflush(stdout);

    // What the tuning implies. Full throttle pulls at CAR_ACCEL_MPS2 below 70 % of the top
    // speed, less the air drag (about 0.08 m/s^2 on average up to 50 km/h).
    const double accel = Tunables::CAR_ACCEL_MPS2 - CarController::AERO_DRAG * KMH50 * KMH50 / 3.0;
    EXPECT_NEAR(zero_to_50_s, KMH50 / accel, DT + 0.01);
    // The brake pedal ramps the deceleration up to CAR_BRAKE_MPS2 over 1 / BRAKE_RAMP_PER_S;
    // the stepped ramp starts one step early, a quarter metre at 50 km/h.
    const double a = Tunables::CAR_BRAKE_MPS2;
    const double ramp_s = 1.0 / CarController::BRAKE_RAMP_PER_S;
    const double after_ramp = KMH50 - a * ramp_s / 2.0;
    const double brake_m = KMH50 * ramp_s - a * ramp_s * ramp_s / 6.0 + after_ramp * after_ramp / (2.0 * a);
    EXPECT_NEAR(braking_m, brake_m - KMH50 * DT, 0.15);
    // The bicycle model's circle at the lock for that speed: twice WHEELBASE_M / tan(lock).
    const double lock = Tunables::CAR_STEER_LOCK_STANDSTILL_RAD +
                        (Tunables::CAR_STEER_LOCK_MAX_SPEED_RAD - Tunables::CAR_STEER_LOCK_STANDSTILL_RAD) * KMH15 /
                            Tunables::CAR_MAX_SPEED_MPS;
    EXPECT_NEAR(circle_m, 2.0 * CarController::WHEELBASE_M / std::tan(lock), 0.2);
}

} // namespace
} // namespace korvane::test
