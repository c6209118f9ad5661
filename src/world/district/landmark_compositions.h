#pragma once
// LandmarkCompositions: the landmarks that are places rather than single models (a market,
// a port, a square, a hospital, a bus station, a park and a museum), each laid out as one
// node tree of ground surfaces, library models, instanced groups, own meshes and box
// colliders from the landmark's footprint and a random source seeded by the landmark, so a
// landmark looks the same every time its chunk streams in. The port snaps to the nearest
// water shore and faces the water.
//
// It also holds the mesh helpers every piece of district dressing draws with: a library
// model (or one named part of it) merged into one mesh, instanced multi-mesh nodes with
// fixed bounds, cached primitives and flat colour materials, and the shared crowd material.
// Static operations; the caches are process-wide, filled on first use and never emptied.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "src/district/district_records.h"

namespace kv {
class Material;
class Mesh;
class MultiMeshInstance3D;
class Node;
class Node3D;
class PhysicsWorld;
class StandardMaterial;
} // namespace kv

namespace korvane {

class LandmarkCompositions {
public:
    LandmarkCompositions() = delete;

    static constexpr const char* COMPOSITION_PREFIX = "composition:";
    static constexpr const char* IDS[7] = {"marche", "port", "place", "hopital", "gare", "parc", "musee"};
    static constexpr const char* PLAZA_COLOR = "#cfa57c";
    static constexpr const char* LAWN_COLOR = "#4f8a47";
    static constexpr const char* PATH_COLOR = "#cdbf9f";
    static constexpr const char* EARTH_COLOR = "#7b6a52";
    static constexpr const char* APRON_COLOR = "#6d6c68";
    static constexpr const char* LOT_COLOR = "#55575c";
    static constexpr const char* LINE_COLOR = "#ece6d2";
    static constexpr const char* SHELL_COLORS[4] = {"#b8452f", "#2f5d8a", "#c89b3c", "#3f7a4a"};
    // What makes the market, the square and the hospital read as what they are: the market's
    // covered hall, the square's monument, the hospital's white block and its red crosses.
    static constexpr float HALL_EAVE_M = 5.5f;
    static constexpr float HALL_RISE_M = 2.6f;
    static constexpr float HALL_OVERHANG_M = 0.8f;
    static constexpr const char* HALL_ROOF_COLOR = "#66777c";
    static constexpr const char* HOSPITAL_WHITE = "#f2f1ea";
    static constexpr const char* HOSPITAL_RED = "#d32222";
    static constexpr float HOSPITAL_HEIGHT_M = 15.0f;
    static constexpr float HOSPITAL_DEPTH_M = 13.0f;
    static constexpr float HOSPITAL_MAX_WIDTH_M = 48.0f;
    static constexpr float HOSPITAL_SIGN_M = 5.0f;
    static constexpr uint32_t BODY_LAYER = 1;
    static constexpr float MAX_QUAY_DISTANCE_M = 250.0f;
    static constexpr float QUAY_INSET_M = 4.0f;
    static constexpr float BOUNDS_MARGIN_M = 0.5f;

    struct QuayFrame {
        bool found = false;
        glm::vec2 shore{0.f};
        glm::vec2 water_dir{0.f, -1.f};
        float yaw = 0.f;
        float distance = INFINITY;
    };

    // --- compositions ---
    static std::string id_of(const LandmarkRecord& lm);
    static bool has_rule(std::string_view id);
    static glm::vec2 default_size(std::string_view id);
    // The composition root "Composition_<id>", or null for an id without a rule. `water`
    // (the bundle's water) is where the port looks for its quay; colliders join `physics`.
    static std::unique_ptr<kv::Node3D> build(const LandmarkRecord& lm, const std::vector<WaterRecord>* water = nullptr,
                                             kv::PhysicsWorld* physics = nullptr);
    static QuayFrame quay_frame(const glm::vec2& point, const std::vector<WaterRecord>& water,
                                float max_distance = MAX_QUAY_DISTANCE_M);
    // A hash of a node tree: names, kinds, transforms to 3 decimals, instance transforms.
    static uint64_t signature(const kv::Node& root);

    // --- mesh helpers ---
    // The merged mesh of a library model, or of its mesh parts named `node_name`; one per
    // (model, part) for the whole run, its surfaces merged by material kind.
    static std::shared_ptr<kv::Mesh> model_mesh(const std::string& model_name, const std::string& node_name = "");
    // One instance per transform; `custom` (per-instance colours) is used only when it is
    // exactly as long as `transforms`. Bounds are the instances' grown by 0.5 m.
    static std::unique_ptr<kv::MultiMeshInstance3D> multimesh_node(const std::string& node_name,
                                                                   std::shared_ptr<kv::Mesh> mesh,
                                                                   const std::vector<glm::mat4>& transforms,
                                                                   const std::vector<glm::vec4>& custom = {});
    // The model library's cached flat colour material (an sRGB hex code; first colour wins).
    static std::shared_ptr<kv::StandardMaterial> flat_material(const std::string& key, std::string_view hex);
    static std::shared_ptr<kv::Mesh> box_mesh(const glm::vec3& size);
    static std::shared_ptr<kv::Mesh> cylinder_mesh(float radius, float height, int sides);
    static std::shared_ptr<kv::Mesh> quad_mesh(const glm::vec2& size); // flat, facing up
    static std::shared_ptr<kv::Mesh> disc_mesh(float radius, int segments);
    static size_t triangles_of(const kv::Mesh& mesh);
    static std::shared_ptr<kv::Material> crowd_material();
};

} // namespace korvane
