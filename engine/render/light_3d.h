#pragma once
// Lights. A directional light (the sun) shines along its -z axis; spot lights too, within
// their cone; omni lights all around. Colours are linear.

#include <glm/glm.hpp>

#include "engine/render/render_kind.h"
#include "engine/scene/node_3d.h"

namespace kv {

class Light3D : public Node3D {
public:
    glm::vec3 color{1.f};
    float energy = 1.f;
    bool shadows = false;
    float specular = 1.f; // 0: no highlights
    // False: lights the scene only (draws no sun disc in the sky).
    bool in_sky = true;

protected:
    explicit Light3D(std::string name) : Node3D(std::move(name)) { render_kind_ = render_kind::LIGHT; }
};

class DirectionalLight3D : public Light3D {
public:
    explicit DirectionalLight3D(std::string name = "DirectionalLight3D") : Light3D(std::move(name)) {
        render_kind_ = render_kind::SUN;
    }
    float shadow_max_distance_m = 140.f;
    // Direction the light travels, world space, unit.
    glm::vec3 direction() const { return forward(); }
    // Aims the light down from `elevation_deg` above the horizon, coming from `azimuth_deg`
    // (0 = from -z, 90 = from +x).
    void aim(float elevation_deg, float azimuth_deg);
};

class OmniLight3D : public Light3D {
public:
    explicit OmniLight3D(std::string name = "OmniLight3D") : Light3D(std::move(name)) {}
    float range_m = 10.f;
    float attenuation = 1.f; // falloff exponent
};

class SpotLight3D : public Light3D {
public:
    explicit SpotLight3D(std::string name = "SpotLight3D") : Light3D(std::move(name)) {}
    float range_m = 10.f;
    float attenuation = 1.f;
    float angle_deg = 45.f; // half angle of the cone
    float angle_attenuation = 1.f;
};

} // namespace kv
