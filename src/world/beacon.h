#pragma once
// Beacon: the marker of where the player must stop, a tall column of light on a road-graph
// node with a pulsing ring and a translucent disc on the ground outlining the stop circle.
// Purely visual: arrival is decided by the session, never by the beacon. It is an inert
// trigger volume (ride-marker layer, no mask, detecting nothing and never detected).
//
// Parts, built in code when it first enters a scene, none casting shadows: "Column" and
// "Core" (open cylinders drawn by COLUMN_SHADER), "Ring" (a flat torus) and "Disc".
// Colours come from the session's brand record (secondary for a pickup, primary for a
// destination), or from the default record when there is no session.

#include <memory>

#include <glm/glm.hpp>

#include "engine/scene/node_3d.h"

namespace kv {
class MeshInstance3D;
class ShaderMaterial;
class StandardMaterial;
} // namespace kv

namespace korvane {

class Beacon : public kv::Node3D {
public:
    enum class Kind { PICKUP, DESTINATION };

    static constexpr const char* SCENE_PATH = "scenes/beacon";
    static constexpr double HEIGHT_M = 50.0;
    static constexpr double RING_WIDTH_M = 0.55;
    static constexpr double CORE_SHARE = 0.3;
    static constexpr double WHITEN = 0.1;
    static constexpr unsigned COLLISION_LAYER = 8;
    static constexpr unsigned COLLISION_MASK = 0;
    static const char* const COLUMN_SHADER;

    explicit Beacon(std::string name = "Beacon");
    ~Beacon() override;

    // Set by the holder before the beacon enters the scene.
    Kind kind = Kind::PICKUP;

    // The trigger volume's settings: inert.
    unsigned collision_layer() const { return COLLISION_LAYER; }
    unsigned collision_mask() const { return COLLISION_MASK; }
    bool monitoring() const { return false; }
    bool monitorable() const { return false; }

    // Places the origin (world space once in a scene, else local).
    void set_target(const glm::vec3& position);
    // Changes the kind and recolours the parts at once.
    void set_kind(Kind k);
    // The brand colour of the kind, as a display colour (channels 0 to 1).
    glm::vec3 color_for_kind() const;

    // --- read-outs of the current look ---
    bool is_built() const { return column_ != nullptr; }
    kv::MeshInstance3D* column() const { return column_; }
    kv::MeshInstance3D* core() const { return core_; }
    kv::MeshInstance3D* ring() const { return ring_; }
    kv::MeshInstance3D* disc() const { return disc_; }
    double clock_s() const { return clock_s_; }
    // Horizontal scale of the ring, its opacity, and the two shafts' intensities.
    double ring_scale() const { return ring_scale_; }
    double ring_opacity() const;
    double column_intensity() const;
    double core_intensity() const;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void build_();
    void apply_color_();
    void animate_();

    kv::MeshInstance3D* column_ = nullptr;
    kv::MeshInstance3D* core_ = nullptr;
    kv::MeshInstance3D* ring_ = nullptr;
    kv::MeshInstance3D* disc_ = nullptr;
    std::shared_ptr<kv::ShaderMaterial> column_material_;
    std::shared_ptr<kv::ShaderMaterial> core_material_;
    std::shared_ptr<kv::StandardMaterial> ring_material_;
    std::shared_ptr<kv::StandardMaterial> disc_material_;
    double clock_s_ = 0.0;
    double ring_scale_ = 1.0;
};

} // namespace korvane
