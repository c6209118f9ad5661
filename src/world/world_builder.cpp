/*
 * Rebuilds the grid town from nothing: the old nodes and records go, the generator is reseeded,
 * and the build steps then run in a fixed order over shared members. Things that never move leave
 * only a bare node in the tree, while their geometry gathers in a batch collector that becomes
 * drawable nodes near the end. Models placed whole are attached at once and given a draw distance
 * on the way. When the tree is complete, the road graph goes to the session and the built signal
 * fires.
 */
#include "src/world/world_builder.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/world/draw_range.h"
#include "src/world/flat_mesh_builder.h"
#include "src/world/model_library.h"
#include "src/world/static_body.h"
#include "src/world/static_mesh_cells.h"
#include "src/world/static_model_batch.h"

namespace korvane {

namespace {

std::shared_ptr<kv::StandardMaterial> flat_material(const char* name, const char* hex, float roughness) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = name;
    m->albedo = kv::StandardMaterial::from_hex(hex);
    m->roughness = roughness;
    return m;
}

} // namespace

WorldBuilder::WorldBuilder(kv::PhysicsWorld* physics) : kv::Node3D("WorldBuilder"), physics_(physics) {}

WorldBuilder::~WorldBuilder() = default;

// ---------------------------------------------------------------- build order

void WorldBuilder::build(int64_t seed) {
    // A negative seed, the default, keeps world_seed, so a plain rebuild repeats the last town.
    if (seed >= 0) world_seed = seed;

    // Removing the children leaves the raw node pointers in the lists below stale, so those lists
    // are emptied before anything can read them. Emptying lots also matters to lot_layout, which
    // does nothing while the list has entries.
    while (child_count() > 0)
        remove_child(child(child_count() - 1));
    lots.clear();
    footprints.clear();
    billboards.clear();
    billboard_designs.clear();
    billboard_face_materials.clear();
    streetlight_lamps.clear();
    tall_candidates_.clear();
    lot_tops_.clear();
    lamp_heads_.clear();
    palm_count_ = 0;
    streetlight_count_ = 0;

    // Every random draw of the town comes from this one generator, in step order.
    rng_.seed(static_cast<uint64_t>(world_seed));
    // Fresh collectors on each build keep copies from the previous town out of this one.
    batch_ = std::make_unique<StaticModelBatch>(BATCH_CELL_M);
    cells_ = std::make_unique<StaticMeshCells>(BUILDING_CELL_M);
    graph = RoadGraph::build();
    make_materials();

    // The holders and static bodies come before the build steps, since these members still point
    // at the removed nodes of the last build until they are set here. The tree owns the nodes; the
    // members only refer to them.
    lots_node_ = add_new_child<kv::Node3D>("Lots");
    props_node_ = add_new_child<kv::Node3D>("Props");
    buildings_ = static_cast<StaticBody*>(
        add_child(std::make_unique<StaticBody>("Buildings", physics_, COLLISION_LAYER, COLLISION_MASK)));
    prop_colliders_ = static_cast<StaticBody*>(
        add_child(std::make_unique<StaticBody>("PropColliders", physics_, COLLISION_LAYER, COLLISION_MASK)));

    // Moving a step that draws random numbers shifts the draws of the steps after it, and so
    // changes the town that a given seed produces.
    build_ground();
    build_roads_and_markings();
    build_block_surfaces();
    build_roundabout();
    build_lots();
    build_streetlights();
    build_palms();
    build_billboards();
    build_barriers();
    // Runs after the steps that place static models, because a copy added to the collector later
    // would get no node in this build.
    build_batches();
    build_crowd();
    add_child(create_boundary_walls(physics_));

    // The graph is handed over before the signal, so a listener on built already finds it in the
    // session.
    hand_over_graph();
    built.emit();
}

void WorldBuilder::hand_over_graph() {
    if (GameState* state = GameState::instance()) state->set_world(graph);
}

// Makes new material objects on each build, so a pointer kept from an earlier build no longer
// affects what is drawn.
void WorldBuilder::make_materials() {
    road_material = flat_material("road_asphalt", "#4a4c52", 0.92f);
    marking_material = flat_material("road_marking", "#ece6d2", 0.8f);
    sidewalk_material = flat_material("sidewalk", "#b9aea0", 0.9f);
    lot_floor_material = flat_material("lot_floor", "#8f7f68", 0.95f);
    plaza_material = flat_material("plaza", "#cfa57c", 0.9f);
    ground_material = flat_material("ground", "#6f6747", 1.0f);
    island_material = flat_material("island_grass", "#4f8a47", 0.95f);
    lamp_material = flat_material("street_lamp", "#ffe6b0", 0.4f);
    lamp_material->emission_enabled = true;
    lamp_material->emission = glm::vec3(kv::StandardMaterial::from_hex("#ffc968"));
    lamp_material->emission_energy = 0.15f;
}

// ---------------------------------------------------------------- lot layout

void WorldBuilder::lot_layout() {
    // Lays the lots out once per build; a second call must not append a second set.
    if (!lots.empty()) return;
    lots.reserve(BLOCKS * BLOCKS * 4);
    for (int bj = 0; bj < BLOCKS; ++bj) {
        for (int bi = 0; bi < BLOCKS; ++bi) {
            // Corner of the block with the lowest x and z, just inside the kerb: for bi = 0 it is
            // -4 x 50 + 5 = -195, and the block runs to -155.
            const float x0 = (bi - 4) * SPACING_M + ROAD_HALF_M;
            const float z0 = (bj - 4) * SPACING_M + ROAD_HALF_M;
            const glm::vec2 block_center(x0 + 20.f, z0 + 20.f);
            const char* zone = ZONE_OUTER;
            // The market test comes first and wins where the zones overlap: block (3, 2) has its
            // centre at (-25, -75), about 79 m out and so within the centre radius, yet it is
            // market.
            if ((bj == 1 || bj == 2) && bi >= 1 && bi <= 6)
                zone = ZONE_MARKET;
            else if (glm::length(block_center) <= CENTER_ZONE_M)
                zone = ZONE_CENTER;
            // The four blocks that touch the roundabout junction.
            const bool central = (bi == 3 || bi == 4) && (bj == 3 || bj == 4);

            int nearest = -1;
            float nearest_d = 0.f;
            // Index of this block's first lot, equal to (bj x 8 + bi) x 4, since blocks are added
            // row by row with four lots each.
            const size_t first = lots.size();
            for (int li = 0; li < 4; ++li) {
                GridLot lot;
                lot.block = {bi, bj};
                lot.lot = {li % 2, li / 2};
                lot.center = {x0 + 10.f + LOT_SIZE_M * lot.lot.x, 0.f, z0 + 10.f + LOT_SIZE_M * lot.lot.y};
                lot.zone = zone;
                const float d = glm::length(glm::vec2(lot.center.x, lot.center.z));
                if (nearest < 0 || d < nearest_d) {
                    nearest = li;
                    nearest_d = d;
                }
                lots.push_back(std::move(lot));
            }
            // In a central block the lot closest to the origin becomes a plaza. For block (3, 3)
            // the lot centres lie at -35 and -15 on both axes, so the lot at (-15, -15) is
            // emptied, which is li = 3.
            if (central) lots[first + nearest].empty = true;
        }
    }
}

// ---------------------------------------------------------------- shared helpers

kv::Node3D* WorldBuilder::place_model(std::string_view model, kv::Node& parent, const std::string& node_name,
                                      const glm::vec3& position, float yaw, float scale, bool merge) {
    std::unique_ptr<kv::Node3D> instance = ModelLibrary::instantiate(model, merge);
    ModelLibrary::share_materials(*instance);
    instance->set_name(node_name);
    // Scale is applied first, then yaw, then the move, so scaling never shifts the model's
    // position.
    glm::mat4 t = glm::translate(glm::mat4(1.f), position) * glm::rotate(glm::mat4(1.f), yaw, glm::vec3(0, 1, 0));
    if (scale != 1.f) t = glm::scale(t, glm::vec3(scale));
    instance->set_transform(t);
    auto* placed = static_cast<kv::Node3D*>(parent.add_child(std::move(instance)));
    setup_far_cull(*placed);
    return placed;
}

// Nothing is drawn by the returned node; it only marks the place. The same transform serves as the
// node's local one and as the copy's place in the batch, which agree only while the parent has no
// transform of its own.
kv::Node3D* WorldBuilder::place_static(std::string_view model, kv::Node& parent, const std::string& node_name,
                                       const glm::vec3& position, float yaw, float scale,
                                       std::initializer_list<std::string_view> parts) {
    glm::mat4 t = glm::translate(glm::mat4(1.f), position) * glm::rotate(glm::mat4(1.f), yaw, glm::vec3(0, 1, 0));
    if (scale != 1.f) t = glm::scale(t, glm::vec3(scale));
    auto* placed = static_cast<kv::Node3D*>(parent.add_child(std::make_unique<kv::Node3D>(node_name)));
    placed->set_transform(t);
    // The lots and props holders stand at the builder's origin, as do the batches.
    for (std::string_view part : parts)
        batch_->add(model, part, t);
    return placed;
}

void WorldBuilder::build_batches() {
    auto* holder = add_new_child<kv::Node3D>("Batches");
    for (const StaticModelBatch::Built& made : batch_->build(*holder)) {
        // The shadow twin is drawn as far as the copies it casts for.
        for (kv::MultiMeshInstance3D* node : {made.node, made.shadow})
            far_cull_cell(*node, made.node);
        // Only the lamp part of the street lights is picked out, so the other parts keep their own
        // look. All these nodes share one material object, and a change to its emission reaches
        // every lamp head.
        if (made.model == "streetlight" && made.part == "Lamp") {
            made.node->material_override = lamp_material;
            made.node->add_to_group(GROUP_STREET_LAMPS);
            streetlight_lamps.push_back(made.node);
        }
    }
    auto* cells = add_new_child<kv::Node3D>("Cells");
    for (kv::MeshInstance3D* node : cells_->build(*cells))
        far_cull_cell(*node);
}

kv::MeshInstance3D* WorldBuilder::add_mesh(const std::string& name, std::shared_ptr<kv::Mesh> mesh) {
    auto* node = add_new_child<kv::MeshInstance3D>(name, std::move(mesh));
    node->cast_shadow = kv::ShadowCasting::OFF;
    return node;
}

std::vector<kv::MeshInstance3D*> WorldBuilder::add_cells(const std::string& name, const FlatMeshBuilder& flat,
                                                         const std::string& mesh_name,
                                                         std::shared_ptr<kv::Material> material) {
    auto* holder = add_new_child<kv::Node3D>(name);
    std::vector<kv::MeshInstance3D*> nodes;
    for (FlatMeshBuilder::Cell& c : flat.commit_cells(mesh_name, std::move(material))) {
        auto* node =
            holder->add_new_child<kv::MeshInstance3D>(kv::str_format("Cell_%d_%d", c.cell.x, c.cell.y), c.mesh);
        node->cast_shadow = kv::ShadowCasting::OFF;
        nodes.push_back(node);
    }
    return nodes;
}

void WorldBuilder::setup_far_cull(kv::Node& root) {
    // A visual of any kind gets the draw distance, but only mesh instances join the group. The
    // walk goes on below nodes that draw nothing, since a model's root may be a plain holder.
    if (auto* visual = dynamic_cast<kv::VisualInstance3D*>(&root)) {
        visual->visibility_range_end_m = FAR_CULL_M;
        visual->visibility_range_end_margin_m = FAR_CULL_MARGIN_M;
        if (dynamic_cast<kv::MeshInstance3D*>(visual)) visual->add_to_group(GROUP_FAR_CULL);
    }
    for (const auto& c : root.children())
        setup_far_cull(*c);
}

// Unlike setup_far_cull, this adds any kind of visual to the group and does not descend into
// children.
void WorldBuilder::far_cull_cell(kv::VisualInstance3D& node, const kv::VisualInstance3D* measured) {
    DrawRange::set(node, FAR_CULL_M, FAR_CULL_MARGIN_M, measured);
    node.add_to_group(GROUP_FAR_CULL);
}

// Height is ignored and the inputs need not be unit length, as both terms scale alike. Turning +z
// onto +x gives cross 1 and dot 0, so +90 degrees, the same sense as the yaw used when placing
// models.
float WorldBuilder::signed_yaw(const glm::vec3& from, const glm::vec3& to) {
    const float cross_y = from.z * to.x - from.x * to.z;
    const float dot = from.x * to.x + from.z * to.z;
    return std::atan2(cross_y, dot);
}

// Searches depth first, each child before its own descendants. The root itself is not tested, and
// a node named "Face" that is not a mesh is searched like any other.
kv::MeshInstance3D* WorldBuilder::billboard_face(kv::Node& root) {
    for (const auto& c : root.children()) {
        if (c->name() == "Face")
            if (auto* mesh = dynamic_cast<kv::MeshInstance3D*>(c.get())) return mesh;
        if (kv::MeshInstance3D* found = billboard_face(*c)) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------- boundary walls

std::unique_ptr<StaticBody> WorldBuilder::create_boundary_walls(kv::PhysicsWorld* physics) {
    auto walls = std::make_unique<StaticBody>("BoundaryWalls", physics, COLLISION_LAYER, COLLISION_MASK);
    const float w = static_cast<float>(Tunables::WORLD_WALL_M);
    const float thick = 6.f, high = 30.f;
    // Each wall is longer than the inner square by one thickness at both ends, so the boxes
    // overlap at the corners and leave no gap.
    const float span = 2.f * w + 2.f * thick;
    // Centre line of a wall, half a thickness outside w, which puts the inner face exactly at w:
    // with w = 215 the centre is at 218 and the outer face at 221.
    const float mid = w + thick / 2.f;
    // A centre at half the height stands the box on the ground at y = 0.
    walls->add_box({mid, high / 2.f, 0.f}, {thick, high, span});
    walls->add_box({-mid, high / 2.f, 0.f}, {thick, high, span});
    walls->add_box({0.f, high / 2.f, mid}, {span, high, thick});
    walls->add_box({0.f, high / 2.f, -mid}, {span, high, thick});
    return walls;
}

} // namespace korvane
