#pragma once
// LampGlow: the lit look of street lamps without any light source. For every lamp head of
// a set it draws a large soft pool of warm light on the ground below and a small bright
// halo around the head, both added on top of the scene, in two instanced meshes. The day
// cycle fades every node of the group "lamp_glow" with the street light of the evening.
// Hidden while its level is at or below 0.01. Main thread only.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/node_3d.h"

namespace kv {
class Image;
class MultiMeshInstance3D;
class StandardMaterial;
} // namespace kv

namespace korvane {

class LampGlow : public kv::Node3D {
public:
    static constexpr const char* GROUP = "lamp_glow";
    static constexpr float POOL_SIZE_M = 17.0f;
    static constexpr float POOL_Y = 0.135f; // just above the roads and pavements
    static constexpr float HALO_SIZE_M = 4.6f;
    static constexpr glm::vec3 POOL_COLOR{1.0f, 0.62f, 0.28f};
    static constexpr glm::vec3 HALO_COLOR{1.0f, 0.74f, 0.4f};
    static constexpr float POOL_GAIN = 1.0f;
    static constexpr float HALO_GAIN = 1.7f;
    static constexpr double HIDDEN_LEVEL = 0.01;
    static constexpr int TEXTURE_PX = 128;
    static constexpr float CULL_MARGIN_M = 16.0f;

    explicit LampGlow(std::string name = "LampGlow");
    ~LampGlow() override;

    // Replaces all pools and halos with one per lamp head (points in this node's space).
    // An empty list leaves the node with nothing to draw. Keeps the level.
    void build(const std::vector<glm::vec3>& lamp_heads);
    // Brightness of every pool and halo, clamped to 0..1; visible only above 0.01.
    void set_level(double level);
    double level() const { return level_; }
    size_t instance_count() const { return count_; }

    // The two radial textures' pictures (grey, opaque), 128 x 128.
    static kv::Image pool_image();
    static kv::Image halo_image();

protected:
    void _enter_tree() override;

private:
    void apply_level();

    kv::MultiMeshInstance3D* pools_ = nullptr;
    kv::MultiMeshInstance3D* halos_ = nullptr;
    std::shared_ptr<kv::StandardMaterial> pool_material_;
    std::shared_ptr<kv::StandardMaterial> halo_material_;
    double level_ = 0.0;
    size_t count_ = 0;
};

} // namespace korvane
