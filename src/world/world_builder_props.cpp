// Dressing along the streets: street lamps and their glow, palms, billboards, barriers,
// and the crowd. Draw order: street palms, plaza palms, the shuffle of the tall
// candidates, then one draw per barrier spot.

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/format.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/world/billboard_face.h"
#include "src/world/crowd.h"
#include "src/world/lamp_glow.h"
#include "src/world/model_library.h"
#include "src/world/static_body.h"
#include "src/world/world_builder.h"

namespace korvane {

namespace {

constexpr float PI = glm::pi<float>();
constexpr float KERB_LINE_M = 4.5f; // lamps and palms stand this far from a road's centre line
constexpr float LAMP_FIRST_M = -187.5f;
// Sixteen positions from -187.5 to 187.5, each 12.5 m from the nearest junction.
constexpr float LAMP_STEP_M = 25.f;
constexpr float LAMP_LAST_BELOW_M = 195.f;
constexpr float RING_CLEARANCE_M = 26.f; // 18 + 8: nothing stands this near the roundabout
constexpr glm::vec3 LAMP_COLLIDER_M{0.4f, 7.f, 0.4f};
constexpr float PALM_FIRST_M = -195.f;
constexpr float PALM_STEP_M = 10.f;
constexpr float PALM_LAST_BELOW_M = 200.f;
constexpr float PALM_JUNCTION_GAP_M = 9.f;
constexpr float PALM_LAMP_GAP_M = 3.f;
constexpr float PLAZA_PALM_CLEARANCE_M = 21.f; // 18 + 3
constexpr glm::vec3 PALM_COLLIDER_M{0.6f, 4.f, 0.6f};
constexpr glm::vec3 BOARD_COLLIDER_M{6.f, 5.f, 0.8f};
constexpr float BARRIER_SPACING_M = 3.4f;
constexpr glm::vec3 BARRIER_COLLIDER_M{3.f, 1.f, 0.5f};

// Has to name the same lines as the loop in build_streetlights, or palm_allowed would thin out
// palms on lines without lamps and plant them beside lamps elsewhere.
bool is_lamp_line(int k) { return k == 2 || k == 4 || k == 6; }

float junction_gap(float s) { return std::fabs(s - WorldBuilder::SPACING_M * std::round(s / WorldBuilder::SPACING_M)); }

// A point beside road k: `s` along the road, `side` across it.
glm::vec3 beside_road(float line, bool along_z, float s, float side) {
    const float across = line + KERB_LINE_M * side;
    return along_z ? glm::vec3(across, 0.f, s) : glm::vec3(s, 0.f, across);
}

} // namespace

// ---------------------------------------------------------------- street lamps

void WorldBuilder::build_streetlights() {
    for (int k : {2, 4, 6}) {
        const float line = (k - 4) * SPACING_M;
        for (int along_z = 0; along_z < 2; ++along_z) {
            for (int i = 0; LAMP_FIRST_M + LAMP_STEP_M * i < LAMP_LAST_BELOW_M; ++i) {
                const float s = LAMP_FIRST_M + LAMP_STEP_M * i;
                // The centre lines lose s = -12.5 and 12.5 to the roundabout, so 92 lamps stand: 3
                // lines x 2 directions x 16 positions, less 4.
                if (k == 4 && std::fabs(s) < RING_CLEARANCE_M) continue;
                // Consecutive positions alternate sides, skipped ones included; lamps face the road.
                const float side = i % 2 == 0 ? 1.f : -1.f;
                const glm::vec3 facing = along_z ? glm::vec3(-side, 0.f, 0.f) : glm::vec3(0.f, 0.f, -side);
                place_streetlight(beside_road(line, along_z, s, side), facing);
            }
        }
    }
    // Comes last, as it finds the lamps by their group among the children of props_node_.
    build_lamp_glow();
}

void WorldBuilder::place_streetlight(const glm::vec3& position, const glm::vec3& facing) {
    const float yaw = signed_yaw({0.f, 0.f, -1.f}, facing);
    kv::Node3D* light = place_static("streetlight", *props_node_, kv::str_format("Streetlight_%d", streetlight_count_),
                                     {position.x, SIDEWALK_Y, position.z}, yaw, 1.f, {"Pole", "Lamp"});
    ++streetlight_count_;
    light->add_to_group("streetlight");
    prop_colliders_->add_box({position.x, SIDEWALK_Y + LAMP_COLLIDER_M.y / 2.f, position.z}, LAMP_COLLIDER_M);
}

void WorldBuilder::build_lamp_glow() {
    auto* glow = add_new_child<LampGlow>("LampGlow");
    // The glow is built from points in its own space, while lamp_heads_ keeps the same points in
    // world space.
    const glm::mat4 to_glow = glm::inverse(glow->global_transform());
    const std::shared_ptr<kv::Mesh> lamp = ModelLibrary::merged_mesh("streetlight", "Lamp");
    const kv::Aabb lamp_box = lamp->aabb();
    std::vector<glm::vec3> local;
    for (const auto& c : props_node_->children()) {
        auto* light = dynamic_cast<kv::Node3D*>(c.get());
        // Props of other groups are passed over. Without a valid lamp box no head is found, and
        // the glow is built from an empty list.
        if (!light || !light->is_in_group("streetlight") || !light->is_inside_tree() || !lamp_box.valid) continue;
        const glm::vec3 head = glm::vec3(light->global_transform() * glm::vec4(lamp_box.center(), 1.f));
        lamp_heads_.push_back(head);
        local.push_back(glm::vec3(to_glow * glm::vec4(head, 1.f)));
    }
    glow->build(local);
}

// ---------------------------------------------------------------- palms

void WorldBuilder::build_palms() {
    // 1440 candidates: 9 lines x 2 directions x 40 steps x 2 sides. A placed palm takes two more
    // draws in place_palm, so a change to palm_allowed or palm_chance moves everything drawn from
    // rng_ afterwards.
    for (int k = 0; k <= 8; ++k) {
        const float line = (k - 4) * SPACING_M;
        for (int along_z = 0; along_z < 2; ++along_z) {
            for (int n = 0; PALM_FIRST_M + PALM_STEP_M * n < PALM_LAST_BELOW_M; ++n) {
                const float s = PALM_FIRST_M + PALM_STEP_M * n;
                for (float side : {-1.f, 1.f}) {
                    const glm::vec3 p = beside_road(line, along_z, s, side);
                    // Every candidate takes its draw, placed or not.
                    const double r = rng_.randf();
                    if (palm_allowed(k, s, p) && r < palm_chance(p)) place_palm(p);
                }
            }
        }
    }

    // Offsets from a plaza's centre, negative towards the middle of the town. sx and sz mirror
    // them to keep that true on all sides: -7 from a centre at x = -30 gives -23.
    static constexpr glm::vec2 PLAZA_SPOTS[5] = {{-7.f, -7.f}, {-7.f, 2.f}, {2.f, -7.f}, {-3.f, -3.f}, {5.f, 5.f}};
    for (const GridLot& lot : lots) {
        if (!lot.empty) continue;
        const float sx = lot.center.x < 0.f ? -1.f : 1.f, sz = lot.center.z < 0.f ? -1.f : 1.f;
        for (const glm::vec2& o : PLAZA_SPOTS) {
            const glm::vec3 p(lot.center.x + o.x * sx, 0.f, lot.center.z + o.y * sz);
            // A spot too near the roundabout is dropped before any draw, unlike the street
            // candidates above.
            if (glm::length(glm::vec2(p.x, p.z)) <= PLAZA_PALM_CLEARANCE_M) continue;
            place_palm(p);
            // With the two in place_palm this makes three draws per palm, as for a street palm.
            rng_.randf(); // kept so that the towns of a seed stay the same
        }
    }
}

bool WorldBuilder::palm_allowed(int k, float s, const glm::vec3& p) const {
    // The 10 m steps from -195 lie 5, 15, 25, 15 and 5 m from a junction in turn, so this refuses
    // two in five.
    if (junction_gap(s) < PALM_JUNCTION_GAP_M) return false;
    // On a centre line this also takes s = 25, which passes the junction test: hypot(4.5, 25) is
    // 25.4 m.
    if (glm::length(glm::vec2(p.x, p.z)) < RING_CLEARANCE_M) return false;
    if (is_lamp_line(k)) {
        // The lamp position nearest to s, whichever side of the road its lamp is on. s = -185
        // rounds to -187.5, 2.5 m away, and is refused. On lamp lines this leaves just the middle
        // of a block, 25 m from both junctions.
        const float lamp = LAMP_FIRST_M + LAMP_STEP_M * std::round((s - LAMP_FIRST_M) / LAMP_STEP_M);
        if (std::fabs(s - lamp) < PALM_LAMP_GAP_M) return false;
    }
    return true;
}

float WorldBuilder::palm_chance(const glm::vec3& p) {
    // Tested before the distance, so this strip keeps its low chance wherever it overlaps the
    // centre zone. A draw of 0.05 plants a palm under both other chances but not under this one.
    if (p.z > -150.f && p.z < -50.f && std::fabs(p.x) < 155.f) return 0.01f;
    if (glm::length(glm::vec2(p.x, p.z)) <= CENTER_ZONE_M) return 0.07f;
    return 0.1f;
}

void WorldBuilder::place_palm(const glm::vec3& p) {
    // Heading first, then scale, in separate statements, because C++ does not fix the order in
    // which arguments are evaluated. The collider keeps one size for every scale.
    const auto heading = static_cast<float>(rng_.randf() * 2.0 * glm::pi<double>());
    const auto scale = static_cast<float>(rng_.randf_range(0.9, 1.15));
    kv::Node3D* palm = place_static("palm", *props_node_, kv::str_format("Palm_%d", palm_count_++),
                                    {p.x, SIDEWALK_Y, p.z}, heading, scale);
    palm->add_to_group("palm");
    prop_colliders_->add_box({p.x, SIDEWALK_Y + PALM_COLLIDER_M.y / 2.f, p.z}, PALM_COLLIDER_M);
}

// ---------------------------------------------------------------- billboards

void WorldBuilder::build_billboards() {
    // Comes before the boards, because register_billboard picks from these materials.
    // tall_candidates_ and lot_tops_ must already be filled by build_lots.
    make_billboard_faces();

    // A full shuffle that takes one draw fewer than there are candidates, and none for a single
    // one. With an even randi_range each order is equally likely, and taking the first entries
    // below cannot pick a building twice.
    for (int i = static_cast<int>(tall_candidates_.size()) - 1; i >= 1; --i) {
        const auto j = static_cast<int>(rng_.randi_range(0, i));
        std::swap(tall_candidates_[i], tall_candidates_[j]);
    }

    const int roof = std::min(ROOF_BOARDS, static_cast<int>(tall_candidates_.size()));
    for (int n = 0; n < roof; ++n) {
        // On the roof of the building as placed (a model scaled down to fit its lot is lower).
        const GridLot& lot = lots[tall_candidates_[n]];
        const float top = lot_tops_[tall_candidates_[n]];
        register_billboard(place_model("billboard", *props_node_,
                                       kv::str_format("Billboard_%d", static_cast<int>(billboards.size())),
                                       {lot.center.x, top, lot.center.z}, lot.yaw));
    }

    struct Perimeter {
        glm::vec3 at;
        float yaw;
    };
    // All three face the town.
    const Perimeter perimeter[3] = {
        {{-90.f, 0.f, 209.f}, 0.f}, {{110.f, 0.f, -209.f}, PI}, {{-209.f, 0.f, 70.f}, -PI / 2.f}};
    for (const Perimeter& p : perimeter) {
        kv::Node3D* board =
            place_model("billboard", *props_node_, kv::str_format("Billboard_%d", static_cast<int>(billboards.size())),
                        p.at, p.yaw);
        // Only the boards at street level get a collider, turned with them and reaching from y = 0
        // to 5 m.
        prop_colliders_->add_box(p.at + glm::vec3(0.f, BOARD_COLLIDER_M.y / 2.f, 0.f), BOARD_COLLIDER_M, p.yaw);
        register_billboard(board);
    }
}

void WorldBuilder::make_billboard_faces() {
    auto* holder = add_new_child<kv::Node>("BillboardViewports");
    const GameState* state = GameState::instance();
    const BrandConfig brand = state ? state->brand : BrandConfig{};
    for (int design = 0; design < BillboardFace::DESIGN_COUNT; ++design) {
        std::unique_ptr<kv::Viewport> view = BillboardFace::make_viewport(design, brand);
        // The material is made while view still owns the viewport, since the move below leaves
        // view null. From then on the holder owns it.
        billboard_face_materials.push_back(BillboardFace::make_material(*view));
        holder->add_child(std::move(view));
    }
}

void WorldBuilder::register_billboard(kv::Node3D* board) {
    board->add_to_group("billboard");
    billboards.push_back(board);
    // -1 stands for a board without a face or without materials. It is pushed as well, so that
    // billboard_designs matches billboards index by index.
    int design = -1;
    kv::MeshInstance3D* face = billboard_face(*board);
    if (face && !billboard_face_materials.empty()) {
        const size_t n = billboards.size();
        // The list of designs starts again when it runs out, and the second remainder keeps the
        // result inside the materials. With four entries listed, the fifth board takes entry 4 % 4
        // = 0.
        design =
            BILLBOARD_DESIGNS[(n - 1) % BILLBOARD_DESIGNS.size()] % static_cast<int>(billboard_face_materials.size());
        face->material_override = billboard_face_materials[design];
    }
    billboard_designs.push_back(design);
}

// ---------------------------------------------------------------- barriers

void WorldBuilder::build_barriers() {
    static constexpr glm::ivec2 SPOTS[6] = {{0, 1}, {8, 6}, {1, 7}, {7, 1}, {2, 0}, {6, 8}};
    int spot_index = 0;
    for (const glm::ivec2& ij : SPOTS) {
        const int32_t a = RoadGraph::grid_id(ij.x, ij.y);
        const std::vector<int32_t>& next = graph->neighbors[a];
        if (next.empty()) continue;
        // Drawn before the ring test, so a spot given up because of a ring node has still used its
        // draw.
        const int32_t b = next[rng_.randi_range(0, static_cast<int64_t>(next.size()) - 1)];
        if (graph->is_ring_node(b)) continue;
        const glm::vec3 pa = graph->positions[a], pb = graph->positions[b];
        glm::vec3 dir = pb - pa;
        dir.y = 0.f;
        dir = glm::normalize(dir);
        const glm::vec3 mid = (pa + pb) * 0.5f;
        // The barriers' length lies along the road.
        const float heading = signed_yaw({1.f, 0.f, 0.f}, dir);
        // Three barriers at -3.4, 0 and 3.4 m from the road's midpoint; their boxes are 3 m long,
        // which leaves gaps of 0.4 m.
        for (int n = 0; n < 3; ++n) {
            glm::vec3 p = mid + dir * (static_cast<float>(n - 1) * BARRIER_SPACING_M);
            p.y = ROAD_Y;
            place_static("barrier", *props_node_, kv::str_format("Barrier_%d_%d", spot_index, n), p, heading);
            prop_colliders_->add_box({p.x, BARRIER_COLLIDER_M.y / 2.f, p.z}, BARRIER_COLLIDER_M, heading);
        }
        ++spot_index;
    }
}

// ---------------------------------------------------------------- crowd

void WorldBuilder::build_crowd() {
    auto* crowd = add_new_child<Crowd>("Crowd");
    // Needs the footprints recorded by build_lots. The crowd gets the seed and not rng_, so it
    // does not move that sequence.
    crowd->build(footprints, world_seed);
    // As far as the street furniture: a person beyond it is a few pixels in the haze.
    for (kv::MultiMeshInstance3D* group : crowd->groups())
        far_cull_cell(*group);
    for (kv::MultiMeshInstance3D* group : crowd->shadow_groups())
        far_cull_cell(*group);
}

} // namespace korvane
