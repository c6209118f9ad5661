#pragma once
// A CPU-simulated particle emitter drawn as camera-facing quads stretched along each
// particle's velocity (rain). Particles live in world space once emitted.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/pcg32.h"
#include "engine/render/visual_instance_3d.h"

namespace kv {

class Particles3D : public VisualInstance3D {
public:
    explicit Particles3D(std::string name = "Particles3D");

    struct Particle {
        glm::vec3 position{0.f};
        glm::vec3 velocity{0.f};
        float age_s = 0.f;
    };

    bool emitting = false;
    int amount = 1000;        // most particles alive at once
    float amount_ratio = 1.f; // share of `amount` in use
    float lifetime_s = 1.f;
    glm::vec3 emission_box_extents{1.f}; // half sizes, around the emitter
    glm::vec3 direction{0, -1, 0};
    float spread_deg = 0.f;
    float speed_min = 1.f, speed_max = 1.f;
    glm::vec3 gravity{0.f};
    float quad_width_m = 0.05f;
    float quad_length_m = 0.5f;
    // Relative to the emitter, for culling.
    Aabb visibility_aabb;
    std::shared_ptr<Material> material; // drawn with the backend's default when null

    // Advances the particles by `delta` seconds, emitting evenly (amount x ratio over a lifetime).
    void simulate(double delta);
    // Whether emitters advance on their own each frame (true unless turned off). A run with
    // nothing to draw into (--headless) turns it off: particles are only ever looked at.
    static void set_auto_simulation(bool enabled);
    static bool auto_simulation();
    const std::vector<Particle>& particles() const { return particles_; }
    Aabb local_aabb() const override { return visibility_aabb; }

protected:
    void _process(double delta) override {
        if (auto_simulation()) simulate(delta);
    }
    void _ready() override { set_process(true); }

private:
    std::vector<Particle> particles_;
    double emit_carry_ = 0.0;
    Pcg32 rng_;
};

} // namespace kv
