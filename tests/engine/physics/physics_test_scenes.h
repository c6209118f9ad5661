#pragma once
// Small scenes shared by the physics tests.

#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/kinematic_body.h"

namespace kv::test {

// A flat grid of cells x cells squares (two triangles each) of `cell` metres, centred on
// the origin at height y, facing up.
inline std::vector<glm::vec3> grid_floor(int cells, float cell, float y) {
    std::vector<glm::vec3> out;
    float half = 0.5f * cells * cell;
    for (int i = 0; i < cells; ++i) {
        for (int k = 0; k < cells; ++k) {
            glm::vec3 a(-half + i * cell, y, -half + k * cell);
            glm::vec3 b = a + glm::vec3(cell, 0, 0), c = a + glm::vec3(0, 0, cell), d = a + glm::vec3(cell, 0, cell);
            out.insert(out.end(), {a, c, b, b, c, d});
        }
    }
    return out;
}

// A road along +x: flat from x0 to 0, a slope of `angle_deg` up to `rise` metres, then flat
// again for 30 m; width 12 m centred on z = 0; cut into 1 m strips.
inline std::vector<glm::vec3> ramp(float angle_deg, float rise, float x0 = -30.f) {
    float run = rise / std::tan(glm::radians(angle_deg));
    auto height = [&](float x) { return x <= 0 ? 0.f : (x >= run ? rise : x / run * rise); };
    std::vector<float> xs;
    for (float x = x0; x < 0; x += 1.f)
        xs.push_back(x);
    int n = static_cast<int>(std::ceil(run));
    for (int i = 0; i < n; ++i)
        xs.push_back(run * i / n);
    for (float x = run; x <= run + 30.f; x += 1.f)
        xs.push_back(x);
    std::vector<glm::vec3> out;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        float xa = xs[i], xb = xs[i + 1];
        for (float z = -6.f; z < 6.f; z += 2.f) {
            glm::vec3 a(xa, height(xa), z), b(xb, height(xb), z), c(xa, height(xa), z + 2), d(xb, height(xb), z + 2);
            out.insert(out.end(), {a, c, b, b, c, d});
        }
    }
    return out;
}

// Car-like stepping: pressed down a little on a floor, otherwise falling.
struct CarStepper {
    float vertical = 0.f;
    glm::vec3 step(KinematicBody& body, glm::vec3 horizontal, float dt) {
        vertical = body.is_on_floor() ? -0.5f : vertical - 20.f * dt;
        glm::vec3 out = body.move_and_slide(horizontal + glm::vec3(0, vertical, 0), dt);
        vertical = out.y;
        return out;
    }
};

inline float horizontal_speed(glm::vec3 v) { return std::hypot(v.x, v.z); }

} // namespace kv::test
