/*
 * Moves, retires and then emits particles in one step per call. Survivors are moved before new
 * ones are added, so a newborn gets only its own partial step. Fractions of a particle wait in
 * emit_carry_ between calls. The emitter's position is read only at birth, so moving the node
 * leaves live particles where they are.
 */
#include "engine/render/particles_3d.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/render_kind.h"

namespace kv {

Particles3D::Particles3D(std::string name) : VisualInstance3D(std::move(name)), rng_(0x9a1e5eedULL) {
    render_kind_ = render_kind::PARTICLES;
    cast_shadow = ShadowCasting::OFF;
    visibility_aabb.expand({-1, -1, -1});
    visibility_aabb.expand({1, 1, 1});
}

namespace {
bool& auto_simulation_flag() {
    static bool on = true;
    return on;
}
} // namespace

void Particles3D::set_auto_simulation(bool enabled) { auto_simulation_flag() = enabled; }
bool Particles3D::auto_simulation() { return auto_simulation_flag(); }

void Particles3D::simulate(double delta) {
    if (delta <= 0.0) return;
    float dt = float(delta);
    for (Particle& p : particles_) {
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.age_s += dt;
    }
    // The floor keeps the emission rate below finite when the lifetime is zero.
    float life = std::max(lifetime_s, 1e-3f);
    std::erase_if(particles_, [life](const Particle& p) { return p.age_s >= life; });

    size_t cap = size_t(std::max(0.f, float(std::max(amount, 0)) * std::clamp(amount_ratio, 0.f, 1.f)));
    // Stopping drops the carried fraction; particles already alive still age out above.
    if (!emitting || cap == 0) {
        emit_carry_ = 0.0;
        return;
    }
    // With a cap of 1000, a life of 1 s and a delta of 0.02 s, 20 are due.
    emit_carry_ += double(cap) / double(life) * delta;
    glm::vec3 origin = global_position();
    glm::vec3 dir = glm::length(direction) > 0.f ? glm::normalize(direction) : glm::vec3(0, -1, 0);
    // A helper axis nearly parallel to dir would give a cross product near zero, which cannot be
    // normalized.
    glm::vec3 side = std::abs(dir.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 t1 = glm::normalize(glm::cross(dir, side)), t2 = glm::cross(dir, t1);
    float spread = glm::radians(spread_deg);
    while (emit_carry_ >= 1.0 && particles_.size() < cap) {
        emit_carry_ -= 1.0;
        Particle p;
        glm::vec3 r(float(rng_.randf_range(-1, 1)), float(rng_.randf_range(-1, 1)), float(rng_.randf_range(-1, 1)));
        p.position = origin + r * emission_box_extents;
        float a = float(rng_.randf()) * spread, b = float(rng_.randf()) * glm::two_pi<float>();
        glm::vec3 d = dir * std::cos(a) + (t1 * std::cos(b) + t2 * std::sin(b)) * std::sin(a);
        p.velocity = d * float(rng_.randf_range(speed_min, std::max(speed_min, speed_max)));
        // Spread the new ones over the step so an even stream has no bands.
        p.age_s = float(rng_.randf()) * dt;
        p.position += p.velocity * p.age_s;
        particles_.push_back(p);
    }
    // At the cap the backlog would keep growing and burst out once room appeared.
    if (emit_carry_ > 1.0) emit_carry_ = 1.0;
}

} // namespace kv
