#pragma once
// StreetProps: the street life of a district chunk and the instancing it shares with the
// markets. Everything is placed from the unit hash of PropScatter over edge ids, slot numbers
// and node or place keys, so a chunk looks the same each time it streams in.
//
//   street_props.cpp            parasol, cart and person records, the seeded parasol, the
//                               record transforms, the parasol material and the nodes of lists
//   street_props_context.cpp    the street context of a chunk (segments, obstacles, road cells),
//                               the district character, the other-road test, the hashed parasol
//   street_props_poles.cpp      utility poles, their links and the sagging wires
//   street_props_stalls.cpp     roadside stalls with carts, market clusters
//   street_props_sidewalks.cpp  street trees and pedestrians
//   street_props_junctions.cpp  the street index, gantry nodes, billboard gantries, corner kiosks
//   street_props_chunk.cpp      the lists of one chunk and its "StreetLife" node
//
// Static operations; the materials are made once and shared. Main thread only.
//
// The salts: one per purpose, as the look was tuned with. Some numbers serve two purposes
// (113 is both the parasol colour and the cart scale; 139 to 142 the market layout and the
// pedestrians' look); they are kept as they are, since changing one would move every stall,
// market or pedestrian of the district.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "src/district/district_records.h"
#include "src/world/district/prop_scatter.h"

namespace kv {
class Material;
class Mesh;
class Node;
class Node3D;
class Pcg32;
} // namespace kv

namespace korvane {

class DistrictData;
class QualitySettings;

class StreetProps {
public:
    StreetProps() = delete;

    static constexpr std::array<const char*, 9> PARASOL_COLORS = {"#d63a2f", "#2f6fd6", "#2f9e4f", "#f2b632", "#7b4bc2",
                                                                  "#ef7d2a", "#1b9c97", "#e0609a", "#1f3f7a"};
    static constexpr std::array<const char*, 10> WAX_COLORS = {"#d62f2f", "#1f5fbf", "#f2b632", "#2f9e4f", "#e56a1f",
                                                               "#8e3fa8", "#e0488a", "#1aa3a3", "#f2e6c8", "#14307a"};
    static constexpr float PARASOL_SCALE_MIN = 0.85f;
    static constexpr float PARASOL_SCALE_MAX = 1.2f;
    static constexpr float PARASOL_HEIGHT_MIN = 0.92f;
    static constexpr float PARASOL_HEIGHT_MAX = 1.12f;
    static constexpr float PARASOL_TILT_MAX = 0.1f;
    static constexpr float PARASOL_STRIPE_CHANCE = 0.25f;
    static constexpr float CROWD_BOUNDS_EXTRA_M = 4.0f; // people stroll several metres along x

    struct Parasol {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        float scale = 1.f;
        float height = 1.f;
        glm::vec2 tilt{0.f}; // about local x, then about local forward (-z)
        int color = 0;
        bool stripe = false;
    };
    struct Cart {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        float scale = 1.f;
    };
    struct Person {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        float scale = 1.f;
        int shirt = 0;
        float phase = 0.f;
        int32_t edge = -1; // street pedestrians
    };

    // Draws yaw, scale, height, tilt x, tilt y, the colour (only when `color` < 0) and the
    // stripe, in this order.
    static Parasol random_parasol(const glm::vec3& pos, kv::Pcg32& rng, int color = -1);
    static glm::mat4 parasol_transform(const Parasol& p);
    static glm::mat4 cart_transform(const Cart& c);
    static glm::mat4 person_transform(const Person& p);
    // Nodes under `parent`; each returns the list's length (0 and no node when empty).
    static int add_parasols(kv::Node& parent, const std::vector<Parasol>& parasols);
    static int add_carts(kv::Node& parent, const std::vector<Cart>& carts);
    static int add_people(kv::Node& parent, const std::vector<Person>& people);
    static std::shared_ptr<kv::Material> parasol_material();
    // A palette entry as a linear colour.
    static glm::vec3 linear(const char* hex);

    // ------------------------------------------------------------------ street life

    static constexpr uint8_t FLAG_BRIDGE = PropScatter::FLAG_BRIDGE;
    static constexpr uint8_t FLAG_ROUNDABOUT = PropScatter::FLAG_ROUNDABOUT;
    static constexpr float CELL_M = 32.0f;
    static constexpr float ROAD_GRID_EXTRA_M = 4.0f;
    static constexpr float JUNCTION_MIN_M = 6.0f;

    // Utility poles and wires.
    static constexpr int POLE_MIN_CLASS = 2;
    static constexpr int POLE_MAX_CLASS = 4;
    static constexpr float POLE_SPACING_M = 40.0f;
    static constexpr float POLE_MIN_EDGE_M = 20.0f;
    static constexpr float POLE_LATERAL_M = 1.15f;
    static constexpr float POLE_LAMP_GAP_M = 3.0f;
    static constexpr float POLE_PALM_GAP_M = 2.5f;
    static constexpr float POLE_BUILDING_MARGIN_M = 0.5f;
    static constexpr float POLE_ROAD_MARGIN_M = 0.3f;
    static constexpr float POLE_JUNCTION_EXTRA_M = 4.5f;
    static constexpr float LINK_MAX_M = 75.0f;
    static constexpr float LINK_STRAIGHT_DOT = -0.766f; // about 140 degrees between the two roads
    static constexpr int WIRE_SEGMENTS = 3;
    static constexpr float SAG_FRACTION = 0.016f;
    static constexpr float WIRE_WIDTH_M = 0.07f;
    static constexpr const char* WIRE_COLOR = "#1d1d22";
    // Wire ports in pole space: the top, the cross-arm ends (across the road), a lower arm.
    static constexpr std::array<glm::vec3, 5> WIRE_PORTS = {
        {{0.f, 9.25f, 0.f}, {0.f, 8.76f, -0.7f}, {0.f, 8.76f, 0.7f}, {0.f, 7.96f, -0.5f}, {0.f, 7.96f, 0.5f}}};
    static constexpr std::array<int, 5> PORT_MIRROR = {0, 2, 1, 4, 3};

    // Roadside stalls and markets.
    static constexpr int STALL_MIN_CLASS = 2;
    static constexpr int STALL_MAX_CLASS = 4;
    static constexpr float STALL_STEP_M = 30.0f;
    static constexpr float STALL_LATERAL_M = 0.8f;
    static constexpr float STALL_CART_LATERAL_M = 0.55f;
    static constexpr float STALL_PARASOL_SPACING_M = 2.5f;
    static constexpr float STALL_BUILDING_MARGIN_M = 0.7f;
    static constexpr float STALL_CART_BUILDING_MARGIN_M = 0.5f;
    static constexpr float STALL_JUNCTION_EXTRA_M = 7.0f;
    static constexpr float STALL_AVOID_M = 1.2f;
    static constexpr float STALL_CART_AVOID_M = 1.0f;
    static constexpr float STALL_CART_CHANCE = 0.3f;
    static constexpr float MARKET_RADIUS_M = 40.0f;
    static constexpr int MARKET_CLUSTERS = 3;
    static constexpr int MARKET_CENTRE_TRIES = 48;
    static constexpr int MARKET_CLUSTER_MIN = 3;
    static constexpr int MARKET_CLUSTER_MAX = 12;
    static constexpr float MARKET_CLUSTER_RADIUS_M = 4.5f;
    static constexpr float MARKET_CLUSTER_GAP_M = 14.0f;
    static constexpr float MARKET_PARASOL_GAP_M = 1.6f;
    static constexpr float MARKET_BUILDING_MARGIN_M = 1.2f;
    static constexpr float MARKET_ROAD_MARGIN_M = 0.6f;

    // Trees and pedestrians.
    static constexpr int TREE_MIN_CLASS = 3;
    static constexpr int TREE_MAX_CLASS = 5;
    static constexpr float TREE_STEP_M = 18.0f;
    static constexpr float TREE_MIN_GAP_M = 9.0f;
    static constexpr float TREE_AVOID_M = 3.0f;
    static constexpr float TREE_BUILDING_MARGIN_M = 2.5f;
    static constexpr float TREE_ROAD_MARGIN_M = 1.0f;
    static constexpr float TREE_JUNCTION_EXTRA_M = 4.0f;
    static constexpr float TREE_SCALE_MIN = 0.9f;
    static constexpr float TREE_SCALE_MAX = 1.25f;
    static constexpr int PEOPLE_MIN_CLASS = 2;
    static constexpr int PEOPLE_MAX_CLASS = 4;
    static constexpr float PEOPLE_STEP_M = 14.0f;
    static constexpr float PEOPLE_JUNCTION_EXTRA_M = 1.5f;
    static constexpr float PEOPLE_BUILDING_MARGIN_M = 0.3f;
    static constexpr int PEOPLE_MAX_PER_CHUNK = 180;

    // Gantries and kiosks.
    static constexpr int GANTRY_MAX_CLASS = 2;
    static constexpr int GANTRY_MIN_ROADS = 3;
    static constexpr float GANTRY_SPACING_M = 300.0f;
    static constexpr float GANTRY_MIN_FROM_NODE_M = 14.0f;
    static constexpr float GANTRY_NODE_EXTRA_M = 8.0f;
    static constexpr float GANTRY_POST_X = 5.25f;
    static constexpr float GANTRY_SCALE_MAX = 1.35f;
    static constexpr float GANTRY_POST_MARGIN_M = 0.6f;
    static constexpr float KIOSK_CHANCE = 0.25f;
    static constexpr int KIOSK_MAX_CLASS = 4;
    static constexpr float KIOSK_SETBACK_M = 2.2f;
    static constexpr float KIOSK_BUILDING_MARGIN_M = 1.8f;
    static constexpr float KIOSK_MIN_GAP_DEG = 60.0f;
    static constexpr float KIOSK_MAX_M = 40.0f;
    static constexpr float KIOSK_LAMP_GAP_M = 1.5f;
    // Draw distances beyond a node's own extent: the small things (people, stalls, carts,
    // kiosks) and the tall ones (poles, wires, trees). Gantries are seen from any distance.
    static constexpr float NEAR_DRAW_M = 100.0f;
    static constexpr float FAR_DRAW_M = 200.0f;

    static constexpr int64_t SALT_POLE_SIDE = 101;
    static constexpr int64_t SALT_SAG = 103;
    static constexpr int64_t SALT_STALL_JITTER = 105;
    static constexpr int64_t SALT_STALL_CHANCE = 107;
    static constexpr int64_t SALT_STALL_COUNT = 109;
    static constexpr int64_t SALT_STALL_CART = 111; // and 112, 113: the cart's turn and scale
    static constexpr int64_t SALT_PARASOL = 113;    // and 114 to 119
    static constexpr int64_t SALT_TREE_CHANCE = 127;
    static constexpr int64_t SALT_TREE_LOOK = 129; // and 130
    static constexpr int64_t SALT_PEOPLE_CHANCE = 131;
    static constexpr int64_t SALT_PEOPLE_COUNT = 133;
    static constexpr int64_t SALT_PEOPLE_LOOK = 137; // and 138 to 142
    static constexpr int64_t SALT_MARKET = 139;      // and 140 to 147
    static constexpr int64_t SALT_GANTRY = 149;      // and 150
    static constexpr int64_t SALT_KIOSK = 151;       // and 152

    using Segment = PropScatter::Segment;

    // What the placement of one chunk tests against.
    struct StreetContext {
        std::vector<Segment> segs;
        PropScatter::ObstacleIndex obstacles;                // the chunk's buildings and the water, near its roads
        std::map<uint64_t, std::vector<int32_t>> road_cells; // 32 m cell -> indices into segs
    };

    struct Pole {
        glm::vec3 pos{0.f};
        float yaw = 0.f; // local -z points at the road
        int32_t edge = 0;
        int k = 0; // slot on the edge
        int n = 0; // slots on the edge
        int side = 1;
        float s = 0.f; // distance from end a
        int cls = 0;
        int32_t na = 0, nb = 0;
        float len = 0.f;
        glm::vec3 dir{0.f};
    };
    using Link = std::pair<int, int>; // indices into the pole list

    struct Tree {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        float scale = 1.f;
        int32_t edge = 0;
    };
    struct Kiosk {
        glm::vec3 pos{0.f};
        float yaw = 0.f; // local -z toward the junction
        int32_t node = 0;
    };
    struct Gantry {
        glm::vec3 pos{0.f};
        float yaw = 0.f; // local -z along the road, away from the junction
        float scale = 1.f;
        int design = 1; // advert 1 to 3
        int32_t node = 0;
        int32_t edge = 0;
    };
    struct Stalls {
        std::vector<Parasol> parasols;
        std::vector<Cart> carts;
    };
    // Made once per bundle.
    struct StreetIndex {
        std::vector<std::vector<int32_t>> edges; // per node, the edges ending at it (a loop twice)
        std::vector<int32_t> gantry;             // the gantry nodes, ascending
        bool empty() const { return edges.empty() && gantry.empty(); }
    };
    struct Lists {
        std::vector<Pole> poles;
        std::vector<Link> links;
        std::vector<Parasol> parasols;
        std::vector<Cart> carts;
        std::vector<Tree> trees;
        std::vector<Kiosk> kiosks;
        std::vector<Gantry> gantries;
        std::vector<Person> people;
    };

    // --- street context and tests ---
    static StreetContext
    context_from_arrays(const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                        const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
                        const std::vector<uint8_t>& edge_flags, const std::vector<uint8_t>& edge_width_half,
                        const std::vector<int32_t>& refs, const std::vector<BuildingRecord>& buildings,
                        const std::vector<WaterRecord>& water);
    // The `character` of the label nearest p; "" without labels.
    static std::string character_at(const glm::vec2& p, const std::vector<LabelRecord>& labels);
    // Whether p lies on or beside a road of the chunk other than edge `skip` (-1: any).
    static bool near_road(const StreetContext& ctx, const glm::vec2& p, float margin, int32_t skip);
    // The half width of an edge: its stored byte, or its class's default.
    static float half_width(int cls, int width_byte);
    // The distance an item keeps from end node `node` of `s`: 0 unless it is a junction.
    static float clearance(const Segment& s, const std::vector<int32_t>& degree, int32_t node, float extra);

    // --- poles and wires ---
    static std::vector<Pole> pole_points(const StreetContext& ctx, const std::vector<int32_t>& degree,
                                         const std::vector<glm::vec3>& lamps, const std::vector<glm::vec3>& palms);
    static std::vector<Link> pole_links(const std::vector<Pole>& poles, const std::vector<int32_t>& degree);
    static int wire_count(int cls) { return cls <= 3 ? 3 : 2; }
    static std::vector<std::pair<glm::vec3, glm::vec3>> wire_ends(const Pole& a, const Pole& b, int count);
    static std::array<glm::vec3, 4> wire_points(const glm::vec3& a, const glm::vec3& b, float sag);
    // All wires of the links as one mesh ("street_wires"); null without links.
    static std::shared_ptr<kv::Mesh> wire_mesh(const std::vector<Pole>& poles, const std::vector<Link>& links);
    static std::shared_ptr<kv::Material> wire_material();

    // --- stalls and markets ---
    static Parasol parasol_at(const glm::vec3& pos, int64_t a, int64_t b, int color = -1);
    static Stalls stall_points(const StreetContext& ctx, const std::vector<int32_t>& degree,
                               const std::vector<LabelRecord>& labels, const std::vector<glm::vec3>& avoid);
    static Stalls market_points(const PlaceRecord& place, const StreetContext& ctx);
    // The stable text hash that keys a market (low 26 bits).
    static int64_t market_key(const std::string& place_id);

    // --- trees and pedestrians ---
    static std::vector<Tree> tree_points(const StreetContext& ctx, const std::vector<int32_t>& degree,
                                         const std::vector<LabelRecord>& labels, const std::vector<glm::vec3>& avoid);
    // At most PEOPLE_MAX_PER_CHUNK.
    static std::vector<Person> pedestrian_points(const StreetContext& ctx, const std::vector<int32_t>& degree,
                                                 const std::vector<LabelRecord>& labels);
    // Every c-th from the first, c = ceil(size / cap): the cap of the pedestrians.
    static std::vector<Person> cap_people(const std::vector<Person>& people, size_t cap = PEOPLE_MAX_PER_CHUNK);

    // --- junctions ---
    static StreetIndex street_index(const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                                    const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
                                    const std::vector<uint8_t>& edge_flags);
    static std::vector<std::vector<int32_t>> node_edges(const std::vector<int32_t>& edge_a,
                                                        const std::vector<int32_t>& edge_b, size_t node_count);
    static std::vector<int32_t> gantry_nodes(const std::vector<glm::vec3>& positions,
                                             const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b,
                                             const std::vector<uint8_t>& edge_class,
                                             const std::vector<uint8_t>& edge_flags = {});
    static std::optional<Kiosk> kiosk_at(int32_t node, const std::vector<std::vector<int32_t>>& node_edges_of,
                                         const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                                         const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
                                         const std::vector<uint8_t>& edge_flags,
                                         const std::vector<uint8_t>& edge_width_half, const StreetContext& ctx);
    static std::optional<Gantry> gantry_at(int32_t node, const StreetIndex& index,
                                           const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                                           const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
                                           const std::vector<uint8_t>& edge_flags,
                                           const std::vector<uint8_t>& edge_width_half, const StreetContext& ctx);

    // --- one chunk ---
    // `lamps` and `palms`: the chunk's lamp and palm points after thinning.
    static Lists for_chunk(const DistrictData& data, const ChunkRecord& chunk, const ChunkKey& key,
                           const std::vector<int32_t>& degree, const StreetIndex& index,
                           const std::vector<glm::vec3>& lamps, const std::vector<glm::vec3>& palms,
                           const QualitySettings& quality);
    // The "StreetLife" node, or null when it would be empty. `billboards`: the advert
    // materials, design - 1 indexing them.
    static std::unique_ptr<kv::Node3D> build_nodes(const Lists& lists,
                                                   const std::vector<std::shared_ptr<kv::Material>>& billboards);
};

} // namespace korvane
