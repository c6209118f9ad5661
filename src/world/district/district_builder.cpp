// DistrictBuilder: the district build (bundle, graph, materials, ground, water, boundary
// walls, streamer), the facade state, statistics and the static helpers.

#include "src/world/district/district_builder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/geom/polygon.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "src/core/game_state.h"
#include "src/core/tunables.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/place_catalog.h"
#include "src/world/billboard_face.h"
#include "src/world/district/chunk_crowds.h"
#include "src/world/district/district_prefetch.h"
#include "src/world/district/facade_layout.h"
#include "src/world/district/road_mesh.h"
#include "src/world/static_body.h"

namespace korvane {

namespace {

// Turns a district bundle into the fixed parts of its world and keeps the shared materials in step
// with wetness, lights and quality. A build first empties the builder, then takes the prefetched
// pieces or makes them, fills the tables, prepares the chunk stages, and only then makes
// materials, ground, water, walls and the streamer. The look setters store facade values that are
// pushed again whenever the facade material is remade. The static helpers work from their
// arguments alone, so workers can use them without a builder.
std::shared_ptr<kv::StandardMaterial> lit(const char* name, const char* hex, float roughness) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = name;
    m->albedo = kv::StandardMaterial::from_hex(hex);
    m->roughness = roughness;
    return m;
}

// A null mesh adds no node and gives null back, so callers need not test a mesh that could not be
// made.
kv::MeshInstance3D* add_mesh_node(kv::Node* parent, const char* name, std::shared_ptr<kv::Mesh> mesh,
                                  std::shared_ptr<kv::Material> material) {
    if (!mesh) return nullptr;
    auto* node = parent->add_new_child<kv::MeshInstance3D>(name, std::move(mesh), std::move(material));
    node->cast_shadow = kv::ShadowCasting::OFF;
    return node;
}

double elapsed_ms(uint64_t since_usec) { return double(kv::ticks_usec() - since_usec) / 1000.0; }

uint32_t fnv1a(const std::string& text, uint32_t h = 2166136261u) {
    // Bytes are read as unsigned: a signed char above 127 would be sign-extended and flip the
    // upper bits of h too. The product is meant to wrap at 32 bits.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

} // namespace

DistrictBuilder::DistrictBuilder(kv::PhysicsWorld* physics)
    : kv::Node3D(NODE_NAME), world_seed(Tunables::DEFAULT_SEED), physics_(physics), stages_(ChunkStages::defaults()) {
    set_process(true);
}

// Runs while the members still exist, so the child nodes go before the materials, stages and
// tables that are destroyed after this body.
DistrictBuilder::~DistrictBuilder() { clear_(); }

void DistrictBuilder::_enter_tree() { add_to_group(GROUP_FACADE_LIGHT); }

// --- build ---

void DistrictBuilder::clear_() {
    roads_ahead_.clear();
    spawn_chunks_.clear();
    released_.clear();
    // Children leave from the last to the first, and each is freed as soon as it is out.
    while (child_count() > 0)
        remove_child(child(child_count() - 1)).reset();
    // These raw pointers, like those in chunk_nodes_ and streetlight_lamps, lead into the tree
    // just freed and must not outlive it.
    chunks_root_ = nullptr;
    billboard_views_ = nullptr;
    chunk_nodes_.clear();
    jobs_.clear();
    work_order_.clear();
    billboard_materials_.clear();
    streetlight_lamps.clear();
    streamer.reset();
    data.reset();
    graph.reset();
    places.reset();
    node_degrees_.clear();
    bridge_heights_.clear();
    chunk_activations = 0;
    chunks_made_ahead = 0;
    buildings_loaded = 0;
    last_chunk_build_ms = max_chunk_build_ms = max_build_ms = max_frame_build_ms = build_ms = 0.0;
}

// Counts every attempt, failed ones included. The old district is cleared before the new one is
// read, so a failed load leaves no district standing.
bool DistrictBuilder::build(const std::string& data_dir, int64_t seed) {
    ++build_count;
    const uint64_t start = kv::ticks_usec();
    clear_();
    // A negative seed keeps the one in use, so a rebuild without a seed repeats it; 0 is a seed
    // like any other.
    if (seed >= 0) world_seed = seed;
    load_error.clear();
    // What only reads the bundle may have been made already, since the program started; else
    // it is made now, on workers.
    std::optional<DistrictPrefetch::Made> early = DistrictPrefetch::take(data_dir);
    // An early result is final, also when it failed: its problem becomes load_error and the bundle
    // is not read a second time.
    if (early) load_error = early->problem;
    std::shared_ptr<const DistrictData> loaded = early ? early->data : DistrictData::load_from(data_dir, &load_error);
    if (!loaded) return false;
    // loaded already holds its own reference to the data, so moving the early result away here
    // does not lose it.
    DistrictPrefetch::Made made = early ? std::move(*early) : DistrictPrefetch::make(loaded, false);
    spawn_chunks_ = std::move(made.spawn_chunks);
    data = loaded;
    places = PlaceCatalog::from_data(data);
    node_degrees_ = std::move(made.node_degrees);
    bridge_heights_ = std::move(made.bridge_heights);
    // Stages may read the builder in prepare, so the data, places, degrees and bridge heights are
    // set before this loop. The graph, the materials and the chunk root do not exist yet at this
    // point.
    for (ChunkStage* s :
         std::initializer_list<ChunkStage*>{stages_.roads.get(), stages_.landmarks.get(), stages_.props.get(),
                                            stages_.street_life.get(), stages_.buildings.get()})
        if (s) s->prepare(*this);
    // A bundle whose road graph is refused (its error is logged) builds nothing either.
    if (!made.graph) {
        load_error = "its road graph was refused (edges too long for a district)";
        // Takes back what was set for the stages above, so that a null data keeps meaning that no
        // district is built.
        data.reset();
        places.reset();
        node_degrees_.clear();
        bridge_heights_.clear();
        return false;
    }
    graph = std::move(made.graph);
    // Ground and water nodes take their materials when they are added, so the materials come
    // first.
    make_materials_();
    // Called for its effect: it fills the cache now, so the viewports are not first made while
    // chunks stream in. A bundle without chunks gets none.
    if (!data->chunk_keys().empty()) billboard_materials();
    build_ground_(std::move(made.ground));
    build_water_(made.water, std::move(made.bank_walls));
    add_child(create_boundary_walls(data->outline, physics_));
    chunks_root_ = add_new_child<kv::Node3D>("Chunks");
    streamer = std::make_shared<ChunkStreamer>();
    streamer->setup(data->chunk_keys(), data->chunk_size_m, data->chunk_origin());
    // Passes the builder's own preset back in: the new streamer starts with the default radii and
    // takes the preset's here, before its first update.
    apply_quality(&quality);
    if (GameState* state = GameState::instance(); state && graph) state->set_world(graph);
    build_ms = elapsed_ms(start);
    // Emitted after build_ms is taken, so the listeners' time is not part of it, and with
    // everything in place for them to read.
    built.emit();
    return true;
}

void DistrictBuilder::make_materials_() {
    // White leaves the colour to the vertex colours and the texture, which multiply it;
    // set_wetness darkens the road by lowering this white.
    road_material = lit("road_asphalt", "#ffffff", 0.92f);
    road_material->vertex_color_as_albedo = true;
    road_material->albedo_texture = RoadMesh::asphalt_texture();
    road_material->render_priority = DRAW_ORDER_ROADS;
    // Separate from road_material, though it looks the same, because the render priority belongs
    // to the material and the details need another one. The texture is shared.
    road_detail_material = lit("road_detail", "#ffffff", 0.92f);
    road_detail_material->vertex_color_as_albedo = true;
    road_detail_material->albedo_texture = road_material->albedo_texture;
    road_detail_material->render_priority = DRAW_ORDER_DECALS;
    marking_material = lit("road_marking", "#ece6d2", 0.8f);
    marking_material->render_priority = DRAW_ORDER_DECALS;
    sidewalk_material = lit("sidewalk", "#b9aea0", 0.9f);
    sidewalk_material->render_priority = DRAW_ORDER_ROADS;
    ground_material = lit("ground", "#6f6747", 1.0f);
    ground_material->render_priority = DRAW_ORDER_GROUND;
    bank_material = lit("river_bank", "#4a4230", 1.0f);
    bridge_material = lit("bridge_concrete", "#a7a398", 0.9f);
    water_material = lit("water", "#1f4f58", 0.12f);
    water_material->specular = 0.8f;
    lamp_material = lit("street_lamp", "#ffe6b0", 0.4f);
    lamp_material->emission_enabled = true;
    lamp_material->emission = kv::StandardMaterial::from_srgb(glm::vec3(1.0f, 0xc9 / 255.f, 0x68 / 255.f));
    // The same value set_lights_level gives at level 0.
    lamp_material->emission_energy = 0.15f;
    // Without the facade shader the batches draw with the renderer's default material.
    building_material = FacadeLayout::create_material();
    apply_facade_state_();
}

const std::vector<std::shared_ptr<kv::Material>>& DistrictBuilder::billboard_materials() {
    // Made once per build and then served from the cache, which clear_ empties. Without data it
    // stays empty, so a later call can still fill it.
    if (!billboard_materials_.empty() || !data) return billboard_materials_;
    billboard_views_ = add_new_child<kv::Node>("BillboardViewports");
    GameState* state = GameState::instance();
    const BrandConfig brand = state ? state->brand : BrandConfig();
    // Design 0 is left out, so design d is found at index d - 1.
    for (int design = 1; design < BillboardFace::DESIGN_COUNT; ++design) {
        std::unique_ptr<kv::Viewport> view = BillboardFace::make_viewport(design, brand);
        // The material is made before the viewport moves into the tree, as view is null
        // afterwards. The node keeps the viewport alive as long as the district stands.
        billboard_materials_.push_back(BillboardFace::make_material(*view));
        billboard_views_->add_child(std::move(view));
    }
    return billboard_materials_;
}

std::shared_ptr<kv::Mesh> DistrictBuilder::ground_mesh(const DistrictData& data) {
    const std::vector<glm::vec2>& outline = data.outline;
    if (outline.size() < 3) return nullptr;
    std::shared_ptr<kv::Mesh> mesh =
        WaterMesh::flat_mesh(WaterMesh::ground_with_holes({outline}, data.water), GROUND_Y);
    if (mesh) return mesh;
    kv::log_warning("DistrictBuilder: the ground minus the water could not be built, drawing the whole outline");
    return WaterMesh::flat_mesh({outline}, GROUND_Y);
}

WaterMesh::Result DistrictBuilder::water_mesh(const DistrictData& data) {
    if (data.water.empty()) return {};
    return WaterMesh::build(data.water, road_segments(data.node_positions, data.edge_a, data.edge_b, data.edge_class,
                                                      data.edge_width_half));
}

// The visible mesh needs an outline, the collision does not: without one it covers -400 to 400 m
// plus the margin, a 1200 m square in 3 by 3 tiles. With one it fills the outline's bounding
// rectangle, not its shape.
void DistrictBuilder::build_ground_(std::shared_ptr<kv::Mesh> mesh) {
    const std::vector<glm::vec2>& outline = data->outline;
    if (outline.size() >= 3) add_mesh_node(this, "GroundMesh", std::move(mesh), ground_material);
    glm::vec2 lo(-400.f), hi(400.f);
    if (outline.size() >= 3) {
        // Starting from inverted infinities lets the first point set both corners, so the default
        // square does not widen a small outline.
        lo = glm::vec2(INFINITY);
        hi = glm::vec2(-INFINITY);
        for (const glm::vec2& p : outline) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    lo -= GROUND_MARGIN_M;
    hi += GROUND_MARGIN_M;
    // The ground's collision is laid in square tiles: a car sliding on one box kilometres
    // wide sinks into it by a few centimetres at every step (the sweep's precision falls with
    // the box's size) and, pressed down by a collision, falls through it.
    auto* body = add_new_child<StaticBody>("Ground", physics_, BODY_LAYER, 0u);
    // The count is rounded up and the span then divided evenly, so tiles meet without gaps and
    // stay within the limit: 1000 m gives ceil(2.5) = 3 tiles of 333.3 m.
    const int cols = std::max(1, int(std::ceil((hi.x - lo.x) / GROUND_TILE_M)));
    const int rows = std::max(1, int(std::ceil((hi.y - lo.y) / GROUND_TILE_M)));
    const glm::vec2 tile = (hi - lo) / glm::vec2(float(cols), float(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const glm::vec2 mid = lo + tile * glm::vec2(float(c) + 0.5f, float(r) + 0.5f);
            // The centre lies half a thickness down, so the top face is at GROUND_Y: a 2 m box
            // reaches from -2 to 0. The y of the 2D points is the world's z.
            body->add_box({mid.x, GROUND_Y - GROUND_THICKNESS_M * 0.5f, mid.y}, {tile.x, GROUND_THICKNESS_M, tile.y},
                          0.f, kv::str_format("Ground_%d_%d", c, r));
        }
    }
}

void DistrictBuilder::build_water_(const WaterMesh::Result& water, std::optional<kv::PreparedMesh> bank_walls) {
    if (data->water.empty()) return;
    add_mesh_node(this, "Water", water.surface, water_material);
    add_mesh_node(this, "BankFaces", water.bank, bank_material);
    auto* banks = add_new_child<StaticBody>("Banks", physics_, BODY_LAYER, 0u);
    if (bank_walls)
        banks->add_mesh(std::move(*bank_walls), "BankWalls");
    else
        banks->add_mesh(water.bank_faces, true, "BankWalls");
}

// An outline of fewer than three points still gives a body, without boxes, so build can add the
// result untested.
std::unique_ptr<StaticBody> DistrictBuilder::create_boundary_walls(const std::vector<glm::vec2>& outline,
                                                                   kv::PhysicsWorld* physics) {
    auto body = std::make_unique<StaticBody>("BoundaryWalls", physics, BODY_LAYER, 0u);
    if (outline.size() < 3) return body;
    const bool positive = kv::polygon_area_signed(outline) > 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const glm::vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const float len = glm::length(b - a);
        // Drops repeated points, such as a ring that closes on its first one, before the division
        // by len. Written as a negation so that a NaN length is dropped too.
        if (!(len >= 0.01f)) continue;
        const glm::vec2 d = (b - a) / len;
        // The sign of the area tells the winding, and so which normal points outward. In the
        // positive ring (0,0), (10,0), (10,10), (0,10) the first edge has d = (1,0) and out =
        // (0,-1), away from the inside.
        const glm::vec2 out = positive ? glm::vec2(d.y, -d.x) : glm::vec2(-d.y, d.x);
        // Moved out by half the thickness, so the wall's inner face lies on the outline and takes
        // no ground from the district.
        const glm::vec2 mid = (a + b) * 0.5f + out * (WALL_THICKNESS_M * 0.5f);
        // The box's length runs along its local x; turned about y so that x follows d.
        const float yaw = std::atan2(-d.y, d.x);
        // The extra thickness lengthens each wall by half a metre at both ends, so that walls
        // meeting at an outward right angle overlap instead of touching along an edge.
        body->add_box({mid.x, WALL_HEIGHT_M * 0.5f, mid.y}, {len + WALL_THICKNESS_M, WALL_HEIGHT_M, WALL_THICKNESS_M},
                      yaw, kv::str_format("Wall%zu", i));
    }
    return body;
}

// --- quality, crowds and the evening look ---

void DistrictBuilder::apply_quality(const QualitySettings* q) {
    // q may point at quality itself, as it does from build; the self-assignment changes nothing.
    quality = q ? *q : QualitySettings::normal();
    if (streamer) {
        streamer->load_radius_m = quality.load_radius_m;
        streamer->unload_radius_m = quality.unload_radius_m;
        streamer->solid_radius_m = quality.solid_radius_m;
    }
    apply_facade_state_();
    // Switching crowds off removes them from the standing chunks; with crowds on, the chunks are
    // left as they are.
    if (quality.crowd || !chunks_root_) return;
    for (auto& [key, node] : chunk_nodes_)
        ChunkCrowds::drop(node);
}

void DistrictBuilder::set_crowd_shown(bool shown) {
    // Hides the crowds without removing them, unlike apply_quality, so they can be shown again.
    // The nodes found are plain Node pointers, and visibility needs a Node3D.
    crowd_shown = shown;
    for (auto& [key, node] : chunk_nodes_)
        for (kv::Node* c : ChunkCrowds::find(*node))
            if (auto* v = dynamic_cast<kv::Node3D*>(c)) v->set_visible(shown);
}

// Reaches the facades only. It writes the same two fields as set_wetness and set_lights_level, so
// for facades the last caller decides.
void DistrictBuilder::set_facade_light(double lights, double wetness) {
    facade_light_ = std::clamp(lights, 0.0, 1.0);
    facade_wetness_ = std::clamp(wetness, 0.0, 1.0);
    apply_facade_state_();
}

void DistrictBuilder::apply_facade_state_() {
    // Before the first build, or without the shader, the values just stay in the fields;
    // make_materials_ calls this again once it has made the material.
    if (!building_material) return;
    building_material->set_param("lights_level", float(facade_light_));
    building_material->set_param("wetness", float(facade_wetness_));
    building_material->set_param("detail", quality.facade_detail ? 1.0f : 0.0f);
}

void DistrictBuilder::set_wetness(double w) {
    w = std::clamp(w, 0.0, 1.0);
    facade_wetness_ = w;
    apply_facade_state_();
    const float t = float(w);
    // Blends from fixed dry values, not from the current ones, so repeated calls do not add up. At
    // w = 0.5 the roughness is 0.57, the specular 0.55 and the albedo 0.825.
    for (kv::StandardMaterial* m : {road_material.get(), road_detail_material.get()}) {
        if (!m) continue;
        m->roughness = 0.92f + (0.22f - 0.92f) * t;
        m->specular = 0.3f + (0.8f - 0.3f) * t;
        m->albedo = glm::vec4(glm::vec3(1.f) * (1.f - 0.35f * t), 1.f);
    }
    if (sidewalk_material) {
        sidewalk_material->roughness = 0.9f + (0.4f - 0.9f) * t;
        // Starts from the dry colour again, since the current albedo may already be darkened; it
        // has to match the colour in make_materials_.
        const glm::vec4 base = kv::StandardMaterial::from_hex("#b9aea0");
        sidewalk_material->albedo = glm::vec4(glm::vec3(base) * (1.f - 0.25f * t), 1.f);
    }
}

void DistrictBuilder::set_lights_level(double level) {
    level = std::clamp(level, 0.0, 1.0);
    facade_light_ = level;
    apply_facade_state_();
    // Runs from 0.15 to 6: level 0.5 gives 0.15 + 5.85 * 0.5 = 3.075.
    if (lamp_material) lamp_material->emission_energy = float(0.15 + (6.0 - 0.15) * level);
}

// --- statistics ---

std::map<std::string, double> DistrictBuilder::stats() const {
    // bundle_load_ms is the time of the whole last successful build, materials, ground and water
    // included, not of reading the bundle alone.
    return {{"active_chunks", double(active_chunk_count())},
            {"chunk_activations", double(chunk_activations)},
            {"buildings", double(buildings_loaded)},
            {"last_chunk_ms", last_chunk_build_ms},
            {"max_chunk_ms", max_chunk_build_ms},
            {"max_build_ms", max_build_ms},
            {"max_frame_ms", max_frame_build_ms},
            {"bundle_load_ms", build_ms}};
}

// Hashes each list to a number, joins the numbers and some plain fields as lines, and hashes that
// text. The order of the lines and the number formats are part of the result: changing either
// changes the hash of an unchanged district. Without data it is 0.
uint32_t DistrictBuilder::layout_hash() const {
    if (!data) return 0;
    auto h_of = [](auto&& write) {
        std::string s;
        write(s);
        return std::to_string(fnv1a(s));
    };
    std::string text = data->district_id;
    text += "\n" + h_of([&](std::string& s) {
                for (const glm::vec3& p : data->node_positions)
                    s += kv::str_format("%.3f,%.3f,%.3f;", p.x, p.y, p.z);
            });
    // The comma after each number keeps 1,23 apart from 12,3.
    auto ints = [&](const auto& v) {
        return h_of([&](std::string& s) {
            for (auto x : v)
                s += std::to_string(int64_t(x)) + ",";
        });
    };
    text += "\n" + ints(data->edge_a) + "\n" + ints(data->edge_b) + "\n" + ints(data->edge_class) + "\n" +
            ints(data->edge_flags) + "\n" + ints(data->edge_width_half);
    auto ring = [&](const std::vector<glm::vec2>& r) {
        return h_of([&](std::string& s) {
            for (const glm::vec2& p : r)
                s += kv::str_format("%.3f,%.3f;", p.x, p.y);
        });
    };
    text += "\n" + ring(data->outline);
    for (const WaterRecord& w : data->water) {
        text += "\n" + ring(w.ring);
        for (const GroundRing& h : w.holes)
            text += "\n" + ring(h);
    }
    const SpawnRecord& sp = data->spawn;
    text += kv::str_format("\n{\"node\":%lld,\"x\":%.3f,\"yaw_deg\":%.3f,\"z\":%.3f}", (long long)sp.node, sp.x,
                           sp.yaw_deg, sp.z);
    text += "\n" + data->stats;
    return fnv1a(text);
}

// --- static helpers ---

std::vector<int32_t> DistrictBuilder::node_degrees(const std::vector<int32_t>& edge_a,
                                                   const std::vector<int32_t>& edge_b, int64_t node_count) {
    // A negative count gives an empty table, and then no edge passes the range test below.
    std::vector<int32_t> deg(size_t(std::max<int64_t>(node_count, 0)), 0);
    const size_t n = std::min(edge_a.size(), edge_b.size());
    for (size_t e = 0; e < n; ++e) {
        const int32_t a = edge_a[e], b = edge_b[e];
        // An edge with one bad end is skipped whole, so its good end is not counted either. An
        // edge from a node to itself counts twice.
        if (a < 0 || b < 0 || size_t(a) >= deg.size() || size_t(b) >= deg.size()) continue;
        ++deg[size_t(a)];
        ++deg[size_t(b)];
    }
    return deg;
}

std::vector<WaterMesh::Road> DistrictBuilder::road_segments(const std::vector<glm::vec3>& positions,
                                                            const std::vector<int32_t>& edge_a,
                                                            const std::vector<int32_t>& edge_b,
                                                            const std::vector<uint8_t>& edge_class,
                                                            const std::vector<uint8_t>& edge_width_half) {
    std::vector<WaterMesh::Road> out;
    // Lists of unequal length are read up to the shortest one, so no index below runs past an end.
    const size_t n = std::min({edge_a.size(), edge_b.size(), edge_class.size(), edge_width_half.size()});
    constexpr int LAST_CLASS = int(std::size(DEFAULT_WIDTH_HALF)) - 1;
    for (size_t e = 0; e < n; ++e) {
        const int32_t a = edge_a[e], b = edge_b[e];
        if (a < 0 || b < 0 || size_t(a) >= positions.size() || size_t(b) >= positions.size() || a == b) continue;
        const glm::vec3 pa = positions[size_t(a)], pb = positions[size_t(b)];
        if (!std::isfinite(pa.x) || !std::isfinite(pa.z) || !std::isfinite(pb.x) || !std::isfinite(pb.z)) continue;
        // A width byte of 0 takes the class's default, and classes above 6 count as 6: class 9
        // gives 14 quarters, 3.5 m. A byte of 30 gives 7.5 m whatever the class.
        const int quarters =
            edge_width_half[e] != 0 ? edge_width_half[e] : DEFAULT_WIDTH_HALF[std::min<int>(edge_class[e], LAST_CLASS)];
        out.push_back({{pa.x, pa.z}, {pb.x, pb.z}, quarters * 0.25});
    }
    return out;
}

std::vector<int32_t> DistrictBuilder::extra_junction_nodes(const std::vector<int32_t>& edge_a,
                                                           const std::vector<int32_t>& edge_b,
                                                           const std::vector<int32_t>& degree,
                                                           const std::vector<int32_t>& refs) {
    const size_t n = std::min(edge_a.size(), edge_b.size());
    std::unordered_set<int32_t> seen_edges;
    std::vector<int32_t> order;
    std::unordered_map<int32_t, int> touches;
    for (int32_t e : refs) {
        if (e < 0 || size_t(e) >= n) continue;
        // An edge referenced twice counts once; otherwise its ends could seem to have more edges
        // here than they do.
        if (!seen_edges.insert(e).second) continue;
        for (int32_t node : {edge_a[size_t(e)], edge_b[size_t(e)]}) {
            if (node < 0 || size_t(node) >= degree.size()) continue;
            // order keeps the nodes as first met, because walking the unordered map would give no
            // dependable order.
            if (touches[node]++ == 0) order.push_back(node);
        }
    }
    std::vector<int32_t> out;
    // Picks real junctions of which refs show too little: a node of degree 4 touched by two of
    // these edges is returned, one touched by three is not. The range test above makes the degree
    // lookup valid.
    for (int32_t node : order)
        if (degree[size_t(node)] >= 3 && touches[node] < 3) out.push_back(node);
    return out;
}

} // namespace korvane
