#pragma once
// How a world looks around and over its objects: gradient sky, ambient light, exponential
// fog, filmic tone mapping, glow above a brightness threshold, saturation and contrast.
// Colours are linear.

#include <memory>

#include <glm/glm.hpp>

#include "engine/render/render_kind.h"
#include "engine/scene/node.h"

namespace kv {

enum class ToneMapper { LINEAR, FILMIC, ACES };
// How the glow joins the picture.
enum class GlowBlend { ADDITIVE, SOFT_LIGHT, SCREEN };

class Environment {
public:
    // --- sky: top -> horizon above, horizon -> bottom below, each with its own curve ---
    glm::vec3 sky_top_color{0.385f, 0.454f, 0.55f};
    glm::vec3 sky_horizon_color{0.646f, 0.656f, 0.67f};
    float sky_curve = 0.15f;
    glm::vec3 ground_horizon_color{0.646f, 0.656f, 0.67f};
    glm::vec3 ground_bottom_color{0.2f, 0.169f, 0.133f};
    float ground_curve = 0.02f;
    float sky_energy = 1.f;
    float ground_energy = 1.f;
    float sun_angle_max_deg = 30.f; // sun disc fades out at this angle from its centre
    float sun_curve = 0.15f;
    bool draw_sky = true;
    glm::vec3 background_color{0.f}; // when the sky is not drawn

    // --- ambient ---
    glm::vec3 ambient_color{0.2f};
    float ambient_energy = 1.f;

    // --- fog: factor = 1 - exp(-density * distance) ---
    bool fog_enabled = false;
    glm::vec3 fog_color{0.5f, 0.6f, 0.7f};
    float fog_density = 0.01f;
    float fog_sun_scatter = 0.f;
    float fog_sky_affect = 1.f;

    // --- tone mapping ---
    ToneMapper tonemap = ToneMapper::LINEAR;
    float exposure = 1.f;
    float white = 1.f;

    // --- glow ---
    bool glow_enabled = false;
    float glow_intensity = 0.8f;
    float glow_strength = 1.f;
    float glow_bloom = 0.f;
    float glow_hdr_threshold = 1.f;
    GlowBlend glow_blend = GlowBlend::SOFT_LIGHT;

    // --- adjustments ---
    bool adjustments_enabled = false;
    float saturation = 1.f;
    float contrast = 1.f;
    float brightness = 1.f;

    // Sky colour along a view direction (y up), without the sun disc.
    glm::vec3 sky_color(const glm::vec3& dir) const;
};

// The node that gives its world an environment.
class WorldEnvironment : public Node {
public:
    explicit WorldEnvironment(std::string name = "WorldEnvironment") : Node(std::move(name)) {
        render_kind_ = render_kind::WORLD_ENV;
    }
    std::shared_ptr<Environment> environment;
};

} // namespace kv
