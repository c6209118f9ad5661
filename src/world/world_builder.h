#pragma once
// WorldBuilder: the node "WorldBuilder" of the grid world. build(seed) makes the whole grid
// town in one pass from the grid road graph and one seeded generator, so the same seed
// always gives the same town.
//
// The town's frame, metres, y up, origin at the roundabout's centre: nine grid lines along
// x and nine along z at (k - 4) x 50; roads 10 m kerb to kerb (8 m of asphalt); 8 x 8
// blocks of 40 m, each cut into 2 x 2 lots of 20 m; the centre junction is a roundabout
// (ring road between radii 10 and 18); roads end at 205; walls close the town at 215.
//
// Files of the class:
//   world_builder.cpp        build order, materials, lot layout, model placing, far cull, walls
//   world_builder_roads.cpp  ground, asphalt and markings, kerbs and lot floors, roundabout
//   world_builder_lots.cpp   buildings, market stalls and awnings on the lots
//   world_builder_props.cpp  street lamps and their glow, palms, billboards, barriers, crowd
//
// Colliders go into the collision world handed to the builder (layer 1, mask 0); the
// collision world must outlive the builder's nodes. Main thread only.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/pcg32.h"
#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "src/core/tunables.h"
#include "src/world/grid_footprint.h"

namespace kv {
class Material;
class Mesh;
class MeshInstance3D;
class PhysicsWorld;
class VisualInstance3D;
class StandardMaterial;
} // namespace kv

namespace korvane {

class FlatMeshBuilder;
class RoadGraph;
class StaticBody;
class StaticModelBatch;
class StaticMeshCells;
struct BrandConfig;

// One lot of the grid town.
struct GridLot {
    glm::ivec2 block{0};   // block column bi and row bj, 0 to 7
    glm::ivec2 lot{0};     // lot column lx and row ly within the block, 0 or 1
    glm::vec3 center{0.f}; // at height 0
    std::string zone;      // ZONE_MARKET, ZONE_CENTER or ZONE_OUTER
    bool empty = false;    // a plaza: no building
    std::string model;     // what stands on it ("" for a plaza)
    float yaw = 0.f;       // heading of what stands on it, radians
};

class WorldBuilder : public kv::Node3D {
public:
    static constexpr int BLOCKS = 8;
    static constexpr float SPACING_M = 50.f;
    static constexpr float ROAD_HALF_M = 5.f;
    static constexpr float ASPHALT_HALF_M = 4.f;
    static constexpr float ROAD_END_M = 205.f;
    static constexpr float LOT_SIZE_M = 20.f;
    static constexpr float MAX_FOOTPRINT_M = 18.f;
    static constexpr float RING_INNER_M = 10.f;
    static constexpr float RING_OUTER_M = 18.f;
    static constexpr float FAR_CULL_M = 180.f;
    static constexpr float FAR_CULL_MARGIN_M = 8.f;
    // Street furniture and market stalls draw instanced, one batch per model part and square
    // of this side.
    static constexpr float BATCH_CELL_M = 50.f;
    // Buildings and awnings draw merged per material, one mesh per square of this side.
    static constexpr float BUILDING_CELL_M = 50.f;
    // The flat layers (roads, markings, kerbs, lot floors, plazas) draw one mesh per square
    // of this side, so that each is shaded with only the lights that reach its square; the
    // ground, which they cover but for the town's edges, in larger squares (fewer draws).
    static constexpr float FLAT_CELL_M = 50.f;
    static constexpr float GROUND_CELL_M = 200.f;
    // The ground reaches this far from the centre; the flat layers cover the square of this
    // half side whole (the outer roads' asphalt edge) but for the roundabout; the ground reaches
    // this far under that square's edge, and lies under the square of this half side at the centre.
    static constexpr float GROUND_EXTENT_M = 400.f;
    static constexpr float COVERED_HALF_M = 4.f * SPACING_M + ASPHALT_HALF_M;
    static constexpr float GROUND_TUCK_M = 1.f;
    static constexpr float GROUND_CENTRE_HALF_M = 25.f;
    static constexpr float CENTER_ZONE_M = 110.f;
    static constexpr float PLAZA_Y = 0.011f;
    static constexpr float ROAD_Y = 0.02f;
    static constexpr float MARK_Y = 0.04f;
    static constexpr float LOT_FLOOR_Y = 0.1f;
    static constexpr float SIDEWALK_Y = 0.12f;
    static constexpr float ISLAND_Y = 0.22f;
    static constexpr std::array<int, 12> BILLBOARD_DESIGNS = {0, 1, 2, 0, 3, 1, 0, 2, 3, 0, 1, 2};
    static constexpr int ROOF_BOARDS = 6;

    static constexpr const char* ZONE_MARKET = "market";
    static constexpr const char* ZONE_CENTER = "center";
    static constexpr const char* ZONE_OUTER = "outer";

    static constexpr const char* GROUP_ROAD_SURFACE = "road_surface";
    static constexpr const char* GROUP_STREET_LAMPS = "street_lamps";
    static constexpr const char* GROUP_FAR_CULL = "far_cull";

    static constexpr std::uint32_t COLLISION_LAYER = 1;
    static constexpr std::uint32_t COLLISION_MASK = 0;

    explicit WorldBuilder(kv::PhysicsWorld* physics = nullptr);
    ~WorldBuilder() override;

    // The collision world of the next build (none: colliders are only recorded).
    void set_physics_world(kv::PhysicsWorld* physics) { physics_ = physics; }
    kv::PhysicsWorld* physics_world() const { return physics_; }

    // --- the town of the last build ---
    int64_t world_seed = Tunables::DEFAULT_SEED;
    std::shared_ptr<RoadGraph> graph;
    std::vector<GridLot> lots;
    std::vector<GridFootprint> footprints;
    // Billboard model roots in registration order, and the design each one shows
    // (-1: the board has no "Face").
    std::vector<kv::Node3D*> billboards;
    std::vector<int> billboard_designs;
    // The instanced street lamp heads (one node per batch cell), in the lamps' group.
    std::vector<kv::VisualInstance3D*> streetlight_lamps;
    // One per design number: 0 the brand board, 1 to 3 the adverts.
    std::vector<std::shared_ptr<kv::StandardMaterial>> billboard_face_materials;

    std::shared_ptr<kv::StandardMaterial> road_material;
    std::shared_ptr<kv::StandardMaterial> marking_material;
    std::shared_ptr<kv::StandardMaterial> sidewalk_material;
    std::shared_ptr<kv::StandardMaterial> lot_floor_material;
    std::shared_ptr<kv::StandardMaterial> plaza_material;
    std::shared_ptr<kv::StandardMaterial> ground_material;
    std::shared_ptr<kv::StandardMaterial> island_material;
    std::shared_ptr<kv::StandardMaterial> lamp_material;

    // Builds the town, replacing everything the builder held; a seed of 0 or more first
    // becomes world_seed. Hands the graph to the session singleton when there is one.
    void build(int64_t seed = -1);
    kv::Signal<> built;

    // Indices (in lot order) of the centre-zone lots holding building_a or building_b,
    // as shuffled by the billboard step.
    const std::vector<int>& tall_candidates() const { return tall_candidates_; }
    // World positions of the lamp heads the glow was built from.
    const std::vector<glm::vec3>& lamp_heads() const { return lamp_heads_; }
    // The static bodies of the last build: buildings and stalls, and every other placed object.
    StaticBody* buildings_body() const { return buildings_; }
    StaticBody* prop_colliders() const { return prop_colliders_; }

    // The walls that close the town at +-WORLD_WALL_M: four boxes 6 m thick and 30 m high.
    static std::unique_ptr<StaticBody> create_boundary_walls(kv::PhysicsWorld* physics);
    // The first descendant of a model root named "Face", at any depth, or null.
    static kv::MeshInstance3D* billboard_face(kv::Node& root);
    // Keeps the parts of a kerb strip (x0, x1, z0, z1) that lie outside the ring's cut radius.
    static std::vector<glm::vec4> clip_strip_to_ring(const glm::vec4& strip);
    // The signed angle about the vertical that turns `from` onto `to` (both in the ground plane).
    static float signed_yaw(const glm::vec3& from, const glm::vec3& to);

private:
    // world_builder.cpp
    void make_materials();
    void lot_layout();
    // `merge`: as ModelLibrary::instantiate.
    kv::Node3D* place_model(std::string_view model, kv::Node& parent, const std::string& node_name,
                            const glm::vec3& position, float yaw, float scale = 1.f, bool merge = true);
    // A copy of a model that never moves: a bare node named `node_name` where the model stands,
    // and the model's parts (`parts`, "" for all of it) in the instanced batches.
    kv::Node3D* place_static(std::string_view model, kv::Node& parent, const std::string& node_name,
                             const glm::vec3& position, float yaw, float scale = 1.f,
                             std::initializer_list<std::string_view> parts = {""});
    // The batches' nodes under "Batches", far-culled, the lamp heads among the street lamps;
    // the building cells' nodes under "Cells", far-culled.
    void build_batches();
    // A mesh node of the builder that casts no shadow.
    kv::MeshInstance3D* add_mesh(const std::string& name, std::shared_ptr<kv::Mesh> mesh);
    // The cells of `flat` (FlatMeshBuilder::commit_cells) as mesh nodes "Cell_<i>_<j>" that
    // cast no shadow, under a node `name` of the builder.
    std::vector<kv::MeshInstance3D*> add_cells(const std::string& name, const FlatMeshBuilder& flat,
                                               const std::string& mesh_name, std::shared_ptr<kv::Material> material);
    static void setup_far_cull(kv::Node& root);
    // Far-culls a node that stands for things spread over a cell (copies, merged buildings,
    // people): drawn while the camera is within the far-cull distance of the farthest of them
    // from the middle of the bounds of `measured` (null: the node's own), in "far_cull".
    static void far_cull_cell(kv::VisualInstance3D& node, const kv::VisualInstance3D* measured = nullptr);
    void hand_over_graph();

    // world_builder_roads.cpp
    void build_ground();
    void build_roads_and_markings();
    void build_block_surfaces();
    void build_roundabout();

    // world_builder_lots.cpp
    void build_lots();
    float lot_yaw(const GridLot& lot);
    std::string pick_model(const GridLot& lot);
    void place_building(int lot_index);
    void place_stall_cluster(int lot_index);
    void add_awning(int lot_index);
    void record_footprint(const std::string& model, glm::vec2 center, glm::vec2 size, float box_height,
                          float box_center_y, int lot_index);

    // world_builder_props.cpp
    void build_streetlights();
    void place_streetlight(const glm::vec3& position, const glm::vec3& facing);
    void build_lamp_glow();
    void build_palms();
    bool palm_allowed(int k, float s, const glm::vec3& p) const;
    static float palm_chance(const glm::vec3& p);
    void place_palm(const glm::vec3& p);
    void build_billboards();
    void make_billboard_faces();
    void register_billboard(kv::Node3D* board);
    void build_barriers();
    void build_crowd();

    kv::PhysicsWorld* physics_ = nullptr;
    kv::Pcg32 rng_;
    kv::Node3D* lots_node_ = nullptr;
    kv::Node3D* props_node_ = nullptr;
    StaticBody* buildings_ = nullptr;
    StaticBody* prop_colliders_ = nullptr;
    std::unique_ptr<StaticModelBatch> batch_;
    std::unique_ptr<StaticMeshCells> cells_;
    std::vector<int> tall_candidates_;
    std::vector<float> lot_tops_; // top of each lot's building as placed, metres (0: none)
    std::vector<glm::vec3> lamp_heads_;
    int palm_count_ = 0;
    int streetlight_count_ = 0;
};

} // namespace korvane
