// Cost of one fixed physics step of the kinematic bodies in a town of 300 static boxes on a
// 20,000-triangle floor: the player car alone, and 60 traffic bodies.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"

namespace {

constexpr float DT = 1.f / 60.f;
constexpr float BLOCK_M = 26.f; // one building per block, streets between them
constexpr int BLOCKS_X = 20;
constexpr int BLOCKS_Z = 15;
constexpr float ORIGIN_X = -0.5f * BLOCKS_X * BLOCK_M;
constexpr float ORIGIN_Z = -0.5f * BLOCKS_Z * BLOCK_M;

// Street centre lines run along x at these z values (between block rows).
float street_z(int row) { return ORIGIN_Z + row * BLOCK_M; }

struct Town {
    kv::PhysicsWorld world;

    Town() {
        // Floor: 100 x 100 cells of 6 m, two triangles each.
        std::vector<glm::vec3> floor;
        const int cells = 100;
        const float cell = 6.f, half = 0.5f * cells * cell;
        for (int i = 0; i < cells; ++i)
            for (int k = 0; k < cells; ++k) {
                glm::vec3 a(-half + i * cell, 0, -half + k * cell);
                glm::vec3 b = a + glm::vec3(cell, 0, 0), c = a + glm::vec3(0, 0, cell),
                          d = a + glm::vec3(cell, 0, cell);
                floor.insert(floor.end(), {a, c, b, b, c, d});
            }
        world.add_static_mesh({}, floor, true, 1, 0);
        // 300 buildings, 16 x 16 m footprints, 8 to 20 m high.
        for (int i = 0; i < BLOCKS_X; ++i)
            for (int k = 0; k < BLOCKS_Z; ++k) {
                float h = 4.f + static_cast<float>((i * 7 + k * 3) % 7);
                glm::vec3 center(ORIGIN_X + (i + 0.5f) * BLOCK_M, h, ORIGIN_Z + (k + 0.5f) * BLOCK_M);
                world.add_static_box({center}, {8.f, h, 8.f}, 1, 0);
            }
    }
};

void BM_CarStep(benchmark::State& state) {
    Town town;
    kv::KinematicBody car(town.world, {0.95f, 0.75f, 2.15f}, {0, 0.75f, 0}, 2, 5);
    car.floor_snap_length_m = 0.5f;
    car.floor_max_angle_rad = 0.8726646f;
    car.max_slides = 5;
    const float start_x = ORIGIN_X + 10.f, end_x = -ORIGIN_X - 10.f;
    const float lane_z = street_z(7) + 1.5f;
    car.set_position({start_x, 0.01f, lane_z});
    car.set_rotation(glm::angleAxis(-1.5707963f, glm::vec3(0, 1, 0)));
    float vertical = 0.f;
    // Drifts a little toward the kerb side so the building walls are met now and then.
    const glm::vec3 drive(24.f, 0.f, 0.4f);
    for (auto _ : state) {
        vertical = car.is_on_floor() ? -0.5f : vertical - 20.f * DT;
        glm::vec3 out = car.move_and_slide(drive + glm::vec3(0, vertical, 0), DT);
        vertical = out.y;
        benchmark::DoNotOptimize(out);
        if (car.position().x > end_x) car.set_position({start_x, 0.01f, lane_z});
    }
    state.counters["contacts"] = static_cast<double>(car.contacts().size());
}
BENCHMARK(BM_CarStep)->Unit(benchmark::kMicrosecond);

void BM_TrafficStep60(benchmark::State& state) {
    Town town;
    struct Agent {
        std::unique_ptr<kv::KinematicBody> body;
        float direction;
        float lane_z;
    };
    std::vector<Agent> agents;
    const float min_x = ORIGIN_X + 5.f, max_x = -ORIGIN_X - 5.f;
    for (int n = 0; n < 60; ++n) {
        int row = 1 + n % (BLOCKS_Z - 1);
        float direction = (n / (BLOCKS_Z - 1)) % 2 == 0 ? 1.f : -1.f;
        float lane_z = street_z(row) + direction * 1.75f;
        auto body = std::make_unique<kv::KinematicBody>(town.world, glm::vec3(0.9f, 0.6f, 2.f), glm::vec3(0, 0.65f, 0),
                                                        4, 1 | 2 | 4);
        body->motion_mode = kv::MotionMode::FLOATING;
        float x = min_x + std::fmod(37.f * n, max_x - min_x);
        body->set_pose({{x, 0.02f, lane_z}, glm::angleAxis(-direction * 1.5707963f, glm::vec3(0, 1, 0))});
        agents.push_back({std::move(body), direction, lane_z});
    }
    for (auto _ : state) {
        for (Agent& a : agents) {
            glm::vec3 out = a.body->move_and_slide({a.direction * 10.f, 0.f, 0.f}, DT);
            benchmark::DoNotOptimize(out);
            float x = a.body->position().x;
            if (x > max_x || x < min_x) a.body->set_position({a.direction > 0 ? min_x : max_x, 0.02f, a.lane_z});
        }
    }
}
BENCHMARK(BM_TrafficStep60)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
