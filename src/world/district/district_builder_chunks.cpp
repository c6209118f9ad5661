// DistrictBuilder: streaming steps, the chunk visual stage, chunk jobs (collision pieces and
// building batches), the solid stage, releases and the per-frame budget.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/render/surface_runs.h"
#include "src/district/district_data.h"
#include "src/world/district/building_mesh_stage.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/instance_cells.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/district/landmark_placer.h"
#include "src/world/district/landmark_placer_stage.h"
#include "src/world/district/mesh_tiles.h"
#include "src/world/district/prop_far_meshes.h"
#include "src/world/district/prop_scatter_stage.h"
#include "src/world/district/road_mesh_stage.h"
#include "src/world/district/street_props_stage.h"
#include "src/world/ground_cells.h"
#include "src/world/static_body.h"

namespace korvane {

namespace {

double ms_since(uint64_t usec) { return double(kv::ticks_usec() - usec) / 1000.0; }

// The buildings in cells of `cell_m`, row by row and each other row backwards, so that the
// consecutive buildings a batch takes stand together: its box stays small, what is out of
// the view or the sun's is culled, and the batches draw front to back. A building keeps its
// place among the others of its cell.
void order_by_cell(std::vector<BuildingRecord>& buildings, double cell_m) {
    std::vector<std::pair<std::pair<int64_t, int64_t>, size_t>> keys;
    keys.reserve(buildings.size());
    for (size_t i = 0; i < buildings.size(); ++i) {
        glm::dvec2 c(0.0);
        for (const glm::vec2& p : buildings[i].ring)
            c += glm::dvec2(p);
        if (!buildings[i].ring.empty()) c /= double(buildings[i].ring.size());
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) c = glm::dvec2(0.0);
        const glm::ivec2 cell(GroundCells::index(c.x, cell_m), GroundCells::index(c.y, cell_m));
        keys.push_back({GroundCells::serpentine_key(cell), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BuildingRecord> out;
    out.reserve(buildings.size());
    for (const auto& k : keys)
        out.push_back(std::move(buildings[k.second]));
    buildings = std::move(out);
}

// Beyond PropFarMeshes::MARKET_FAR_FROM_M, a market's copies are drawn with the model's (or the
// part's) far mesh.
void market_far_level(kv::MultiMeshInstance3D& node, const char* model, const char* part = "") {
    node.multimesh()->far_mesh = PropFarMeshes::of(model, part);
    node.multimesh()->far_from_m = PropFarMeshes::MARKET_FAR_FROM_M;
}

// The parasols' thin poles of the placed landmarks (the markets) by cells, each drawn within
// LANDMARK_POLE_RANGE_M of its own poles; the market stalls, and the carts and people among
// them, by cells drawn within STALL_RANGE_M, the stalls' awnings ("StallAwnings", the same
// copies) at any distance: beyond it, what shows of a market is its awnings and parasols.
// Near or far, each awning is drawn once, by StallAwnings (which casts its shadow): the stalls'
// cells draw the rest of the model.
void dress_landmarks(kv::Node& holder) {
    for (const auto& landmark : holder.children()) {
        if (auto* canopies = dynamic_cast<kv::MultiMeshInstance3D*>(landmark->find_child("ParasolCanopies")))
            market_far_level(*canopies, "street/parasol", "Canopy");
        if (auto* poles = dynamic_cast<kv::MultiMeshInstance3D*>(landmark->find_child("ParasolPoles"))) {
            poles->visibility_range_end_m = DistrictBuilder::LANDMARK_POLE_RANGE_M;
            market_far_level(*poles, "street/parasol");
            InstanceCells::split(*landmark, "ParasolPoles", DistrictBuilder::LANDMARK_CELL_M);
        }
        auto* stalls = dynamic_cast<kv::MultiMeshInstance3D*>(landmark->find_child("Stalls"));
        std::shared_ptr<kv::Mesh> awning = LandmarkCompositions::model_mesh("market_stall", "Awning");
        if (!stalls || !stalls->multimesh() || !awning || landmark->find_child("StallAwnings")) continue;
        const kv::MultiMesh& mm = *stalls->multimesh();
        std::vector<glm::mat4> at;
        for (size_t i = 0; i < mm.drawn_count(); ++i)
            at.push_back(stalls->transform() * mm.instance_transform(i));
        auto awnings = LandmarkCompositions::multimesh_node("StallAwnings", awning, at);
        if (std::shared_ptr<kv::Mesh> body = LandmarkCompositions::model_mesh("market_stall", "Body")) {
            stalls->multimesh()->mesh = std::move(body);
            market_far_level(*stalls, "market_stall");
        } else {
            awnings->cast_shadow = kv::ShadowCasting::OFF; // the near stalls cast theirs
        }
        landmark->add_child(std::move(awnings));
        stalls->visibility_range_end_m = DistrictBuilder::STALL_RANGE_M;
        InstanceCells::split(*landmark, "Stalls", DistrictBuilder::LANDMARK_CELL_M);
        // The carts and people among the stalls go with them.
        for (const char* name : {"Handcarts", "Crowd"})
            if (auto* group = dynamic_cast<kv::MultiMeshInstance3D*>(landmark->find_child(name))) {
                group->visibility_range_end_m = DistrictBuilder::STALL_RANGE_M;
                if (std::strcmp(name, "Handcarts") == 0) market_far_level(*group, "street/handcart");
                InstanceCells::split(*landmark, name, DistrictBuilder::LANDMARK_CELL_M);
            }
    }
}

// The bounds the renderer keeps of a chunk's meshes (a surface's box, and a large one's boxes
// of its runs), worked out on the worker that made them instead of in the frame that first
// draws them; the surfaces keep them as they move into the chunk's meshes.
void bound_surface(const kv::Surface& s) {
    (void)s.aabb();
    if (s.index_count() > kv::SurfaceRuns::PLAIN_RUN) (void)s.run_bounds(kv::SurfaceRuns::RUN);
}

void bound_mesh(const std::shared_ptr<kv::Mesh>& mesh) {
    if (!mesh) return;
    for (size_t i = 0; i < mesh->surface_count(); ++i)
        bound_surface(mesh->surface(i));
    (void)mesh->aabb();
}

void work_out_bounds(const DistrictPrefetch::Chunk& chunk) {
    const ChunkRoadLayout& roads = chunk.roads;
    for (const auto& mesh : {roads.roads, roads.markings, roads.bridge, roads.sidewalk_tops})
        bound_mesh(mesh);
    for (const std::vector<MeshTiles::Tile>& tiles : roads.detail)
        for (const MeshTiles::Tile& tile : tiles)
            bound_surface(tile.surface);
    for (const MeshTiles::Tile& tile : roads.sidewalk_sides)
        bound_surface(tile.surface);
    for (const BuildingBatch& batch : chunk.batches)
        bound_mesh(batch.mesh);
}

// Frees the collision bodies under `node`, out of the tree: their colliders leave the physics
// world with them.
void drop_bodies(kv::Node& node) {
    for (size_t i = node.child_count(); i-- > 0;) {
        kv::Node* c = node.child(i);
        if (dynamic_cast<StaticBody*>(c))
            node.remove_child(c).reset();
        else
            drop_bodies(*c);
    }
}

kv::MeshInstance3D* add_mesh(kv::Node* parent, const char* name, std::shared_ptr<kv::Mesh> mesh,
                             std::shared_ptr<kv::Material> material, bool shadows) {
    if (!mesh) return nullptr;
    auto* node = parent->add_new_child<kv::MeshInstance3D>(name, std::move(mesh), std::move(material));
    node->cast_shadow = shadows ? kv::ShadowCasting::ON : kv::ShadowCasting::OFF;
    return node;
}

} // namespace

ChunkStreamer::State DistrictBuilder::chunk_state(const ChunkKey& key) const {
    return streamer ? streamer->state_of(key) : ChunkStreamer::State::UNLOADED;
}

kv::Node3D* DistrictBuilder::chunk_node(const ChunkKey& key) const {
    auto it = chunk_nodes_.find(key);
    return it == chunk_nodes_.end() ? nullptr : it->second;
}

int64_t DistrictBuilder::active_chunk_count() const { return streamer ? streamer->active_count() : 0; }

void DistrictBuilder::track(kv::Node3D* node) {
    tracked_ = node;
    tracked_alive_ = node ? node->lifetime().token() : std::weak_ptr<void>();
}

// --- streaming ---

int DistrictBuilder::update_streaming(const glm::vec3& pos) {
    if (!streamer) return 0;
    const std::vector<ChunkStreamer::Change> changes = streamer->update(pos);
    for (const ChunkStreamer::Change& c : changes)
        carry_out_(c);
    streamer->apply(changes);
    return int(changes.size());
}

int DistrictBuilder::load_around(const glm::vec3& pos) {
    int total = 0;
    for (int round = 0; round < LOAD_AROUND_MAX_ROUNDS; ++round) {
        const int n = update_streaming(pos);
        if (n == 0) break;
        total += n;
    }
    run_chunk_jobs(-1.0);
    spawn_chunks_.clear();
    released_.clear();
    return total;
}

void DistrictBuilder::carry_out_(const ChunkStreamer::Change& change) {
    if (change.to == ChunkStreamer::State::UNLOADED) {
        release_(change.key);
        return;
    }
    if (!chunk_node(change.key)) build_visual_(change.key);
    if (change.to == ChunkStreamer::State::SOLID)
        add_collision_(change.key);
    else
        remove_collision_(change.key);
}

void DistrictBuilder::force_solid_at(const glm::vec3& pos) {
    if (!streamer) return;
    const std::vector<ChunkKey> named = streamer->force_solid_at(pos);
    ChunkKey key;
    if (!named.empty()) {
        key = named.front();
        if (!chunk_node(key)) build_visual_(key);
        add_collision_(key);
    } else {
        // Already solid: its queued collision pieces (and batches) must not wait for later
        // frames, or the car would be put down among buildings it can drive through.
        key = streamer->key_at(pos);
        if (streamer->state_of(key) != ChunkStreamer::State::SOLID) return;
    }
    while (step_chunk_(key)) {
    }
}

void DistrictBuilder::_process(double /*delta*/) {
    const uint64_t start = kv::ticks_usec();
    free_released_piece_();
    int changes = 0;
    if (tracked_ && !tracked_alive_.expired() && tracked_->is_inside_tree()) {
        const glm::vec3 pos = tracked_->global_position();
        changes = update_streaming(pos);
        prepare_roads_ahead_(pos);
    } else if (tracked_ && tracked_alive_.expired()) {
        tracked_ = nullptr;
    }
    const int steps = run_chunk_jobs(FRAME_BUDGET_MS, int64_t(start));
    if (changes > 0 || steps > 0) max_frame_build_ms = std::max(max_frame_build_ms, ms_since(start));
}

// --- chunk visual stage ---

void DistrictBuilder::build_visual_(const ChunkKey& key) {
    if (!data || !chunks_root_) return;
    const uint64_t start = kv::ticks_usec();
    // Read, with its roads, before the build when it lies around the spawn.
    std::optional<DistrictPrefetch::Chunk> early;
    if (auto it = std::find_if(spawn_chunks_.begin(), spawn_chunks_.end(), [&](const auto& c) { return c.key == key; });
        it != spawn_chunks_.end()) {
        early = std::move(*it);
        spawn_chunks_.erase(it);
    }
    const bool light = quality.level == QualitySettings::LOW;
    // Spawn chunks have their roads at full detail (RoadMeshStage's) and all the rest, placed
    // under the prefetch's preset; a chunk made ahead has its roads, and the rest when `whole`.
    bool early_roads = early && !light && dynamic_cast<RoadMeshStage*>(stages_.roads.get());
    bool early_whole = bool(early);
    QualitySettings placed_under = DistrictPrefetch::props_preset();
    std::vector<kv::PreparedMesh> collision_made;
    if (std::optional<RoadPrefetch::Made> made; !early && (made = roads_ahead_.take(key, light))) {
        early = std::move(made->chunk);
        early_roads = bool(stages_.roads);
        early_whole = made->whole;
        placed_under = made->preset;
        collision_made = std::move(made->collision);
        if (early_whole) ++chunks_made_ahead;
    }
    ChunkRecord chunk = early ? std::move(early->record) : data->load_chunk(key.col, key.row);
    auto node_owner = std::make_unique<kv::Node3D>(kv::str_format("Chunk_%d_%d", key.col, key.row));
    kv::Node3D& node = *node_owner;
    ChunkJob& job = jobs_[key];
    job = ChunkJob();
    job.buildings = std::move(chunk.buildings); // the stages read them there (ChunkContext)
    ChunkContext ctx{*this, *data, key, chunk, node, job.buildings, quality};

    if (stages_.roads) {
        // Made ahead, or around the spawn before the build, laid out already; else made here.
        std::optional<ChunkRoadLayout> laid;
        if (early_roads) laid = std::move(early->roads);
        if (!laid)
            laid = lay_out_roads(stages_.roads->build(
                ctx, extra_junction_nodes(data->edge_a, data->edge_b, node_degrees_, chunk.edge_refs), light));
        if (kv::MeshInstance3D* r = add_mesh(&node, "Roads", laid->roads, road_material, false))
            r->add_to_group(GROUP_ROADS);
        add_road_meshes_(node, *laid);
        add_mesh(&node, "Markings", laid->markings, marking_material, false);
        add_mesh(&node, "Bridge", laid->bridge, bridge_material, false);
        job.bridge_deck_faces = std::move(laid->bridge_deck_faces);
        job.parapet_faces = std::move(laid->parapet_faces);
    }
    node.add_new_child<kv::Node3D>("Buildings");
    if (stages_.landmarks) {
        stages_.landmarks->place(ctx);
        if (kv::Node* placed = node.find_child(LandmarkPlacer::HOLDER_NAME)) dress_landmarks(*placed);
    }
    order_by_cell(job.buildings, BATCH_CELL_M);
    // The same buildings in the same order the prefetch laid out, its batches made of them.
    if (early_whole && default_building_stages_()) {
        job.batches_made = std::move(early->batches);
        job.collision_made = std::move(collision_made);
    }
    const bool early_props = early_whole && default_props_stages_(placed_under);
    ChunkProps props;
    if (stages_.props && !node.find_child("Props")) {
        props = early_props ? PropScatterStage::from_spots(early->spots, lamp_material) : stages_.props->build(ctx);
        if (props.node) {
            kv::Node* added = node.add_child(std::move(props.node));
            if (auto* lamps = dynamic_cast<kv::Node3D*>(added->find_child("Lamps"))) {
                streetlight_lamps.push_back(lamps);
                job.lamps = lamps;
            }
        }
    }
    // The street life is a job of its own: a busy chunk's takes a few milliseconds.
    if (stages_.street_life && !node.find_child("StreetLife")) {
        job.street_life_pending = true;
        job.street_chunk.edge_refs = std::move(chunk.edge_refs); // their last reader here
        job.street_chunk.props = std::move(chunk.props);
        job.street_props.lamps = std::move(props.lamps);
        job.street_props.palms = std::move(props.palms);
        if (early_props) job.street_made = std::move(early->street);
    }

    chunk_nodes_[key] = static_cast<kv::Node3D*>(chunks_root_->add_child(std::move(node_owner)));
    ++chunk_activations;
    job.ms = ms_since(start);
    max_build_ms = std::max(max_build_ms, job.ms);
    if (job.built())
        note_chunk_time_(job.ms);
    else
        queue_(key);
}

// Same roads, same frame: only the thread that makes them changes. The chunk record is read and
// the build runs on a worker, with a copy of the preset.
void DistrictBuilder::prepare_roads_ahead_(const glm::vec3& pos) {
    if (!streamer || !data || !stages_.roads) return;
    const double ahead = streamer->load_radius_m + ROADS_AHEAD_BAND_M;
    const double keep = ahead + ROADS_AHEAD_BAND_M;
    roads_ahead_.drop_unless([&](const ChunkKey& k) {
        return streamer->state_of(k) == ChunkStreamer::State::UNLOADED && streamer->distance2_to(k, pos) <= keep * keep;
    });
    if (roads_ahead_.size() >= RoadPrefetch::MAX_AHEAD) return;
    const ChunkKey* next = nullptr;
    double nearest2 = ahead * ahead;
    for (const ChunkKey& k : streamer->keys()) {
        const double d2 = streamer->distance2_to(k, pos);
        if (d2 > nearest2 || (next && d2 == nearest2)) continue;
        if (streamer->state_of(k) != ChunkStreamer::State::UNLOADED || roads_ahead_.has(k)) continue;
        next = &k;
        nearest2 = d2;
    }
    if (!next) return;
    RoadPrefetch::Inputs in;
    in.key = *next;
    in.light_detail = quality.level == QualitySettings::LOW;
    in.node = std::make_unique<kv::Node3D>("RoadsAhead");
    RoadStage* stage = stages_.roads.get();
    const DistrictData* bundle = data.get();
    // The rest of the chunk too when the default stages would make it (the street index is the
    // street-life stage's, made once when the district was built).
    const auto* street = dynamic_cast<const StreetPropsStage*>(stages_.street_life.get());
    const StreetProps::StreetIndex* index = default_props_stages_(quality) && street ? &street->index() : nullptr;
    roads_ahead_.start(std::move(in), [this, stage, bundle, index, preset = quality](RoadPrefetch::Inputs& chunk) {
        // The record read from the bundle here, on the worker, as the visual stage would read it.
        chunk.chunk = bundle->load_chunk(chunk.key.col, chunk.key.row);
        chunk.extra_junctions =
            extra_junction_nodes(bundle->edge_a, bundle->edge_b, node_degrees_, chunk.chunk.edge_refs);
        ChunkContext ctx{*this, *bundle, chunk.key, chunk.chunk, *chunk.node, chunk.buildings, preset};
        RoadPrefetch::Made made;
        made.chunk.key = chunk.key;
        made.chunk.roads = lay_out_roads(stage->build(ctx, chunk.extra_junctions, chunk.light_detail));
        made.chunk.record = std::move(chunk.chunk); // the roads were its last reader here
        if (index) {
            DistrictPrefetch::make_pieces(*bundle, made.chunk, node_degrees_, *index, preset);
            for (const BuildingBatch& b : made.chunk.batches)
                made.collision.push_back(kv::PreparedMesh::make(b.collision_faces, true));
            made.whole = true;
            made.preset = preset;
        }
        work_out_bounds(made.chunk);
        return made;
    });
}

std::vector<BuildingRecord> DistrictBuilder::buildings_in_order(const DistrictData& data, const ChunkKey& key,
                                                                std::vector<BuildingRecord> buildings) {
    for (const LandmarkRecord& lm : LandmarkPlacer::landmarks_in_chunk(data, key))
        LandmarkPlacer::clear_matched_buildings(buildings, lm);
    order_by_cell(buildings, BATCH_CELL_M);
    return buildings;
}

std::vector<BuildingBatch> DistrictBuilder::building_batches(const std::vector<BuildingRecord>& buildings,
                                                             const std::vector<LabelRecord>& labels) {
    std::vector<BuildingBatch> out;
    BuildingMeshStage stage;
    for (size_t first = 0; first < buildings.size(); first += size_t(BUILDING_BATCH)) {
        const size_t end = std::min(buildings.size(), first + size_t(BUILDING_BATCH));
        out.push_back(stage.build(std::vector<BuildingRecord>(buildings.begin() + std::ptrdiff_t(first),
                                                              buildings.begin() + std::ptrdiff_t(end)),
                                  labels));
    }
    return out;
}

bool DistrictBuilder::default_building_stages_() const {
    return dynamic_cast<const BuildingMeshStage*>(stages_.buildings.get()) &&
           dynamic_cast<const LandmarkPlacerStage*>(stages_.landmarks.get());
}

bool DistrictBuilder::default_props_stages_(const QualitySettings& placed) const {
    return default_building_stages_() && dynamic_cast<const PropScatterStage*>(stages_.props.get()) &&
           dynamic_cast<const StreetPropsStage*>(stages_.street_life.get()) &&
           quality.prop_stride == placed.prop_stride && quality.crowd == placed.crowd;
}

ChunkRoadLayout DistrictBuilder::lay_out_roads(ChunkRoads roads) {
    ChunkRoadLayout out;
    out.roads = MeshTiles::ordered(roads.roads, ORDER_CELL_M);
    out.markings = MeshTiles::ordered(roads.markings, ORDER_CELL_M);
    out.bridge = MeshTiles::ordered(roads.bridge, ORDER_CELL_M);
    if (roads.detail)
        for (size_t i = 0; i < roads.detail->surface_count(); ++i)
            out.detail.push_back(MeshTiles::split(roads.detail->surface(i), DETAIL_CELL_M));
    if (roads.sidewalks && roads.sidewalks->surface_count() > 0) {
        MeshTiles::Facing f = MeshTiles::split_facing(roads.sidewalks->surface(0), 0.5f);
        auto tops = std::make_shared<kv::Mesh>();
        if (!f.up.positions.empty()) tops->add_surface(MeshTiles::ordered(f.up, ORDER_CELL_M));
        for (size_t i = 1; i < roads.sidewalks->surface_count(); ++i)
            tops->add_surface(MeshTiles::ordered(roads.sidewalks->surface(i), ORDER_CELL_M));
        if (tops->surface_count() > 0) out.sidewalk_tops = std::move(tops);
        out.sidewalk_sides = MeshTiles::split(f.other, DETAIL_CELL_M);
    }
    out.bridge_deck_faces = std::move(roads.bridge_deck_faces);
    out.parapet_faces = std::move(roads.parapet_faces);
    // The cells' arrays made tight here, so that the meshes the chunk's nodes make of them do
    // not copy them again (Mesh::add_surface) on the thread that adds the nodes.
    for (std::vector<MeshTiles::Tile>& tiles : out.detail)
        for (MeshTiles::Tile& tile : tiles)
            tile.surface.shrink_to_fit();
    for (MeshTiles::Tile& tile : out.sidewalk_sides)
        tile.surface.shrink_to_fit();
    return out;
}

// The detail lies on the carriageway (drawn before it by its material's priority), one
// "Cell_<col>_<row>" mesh per cell under "RoadDetail", each with its draw distance. The
// sidewalks' tops are drawn at any distance, their kerb faces (12 cm high: less than a pixel
// beyond that distance) in cells under "SidewalkSides" as the detail is.
void DistrictBuilder::add_road_meshes_(kv::Node3D& chunk, ChunkRoadLayout& roads) {
    auto cells = [&](const char* name, std::vector<MeshTiles::Tile>& tiles,
                     const std::shared_ptr<kv::StandardMaterial>& m, bool road_surface) {
        if (tiles.empty()) return;
        auto* holder = chunk.add_new_child<kv::Node3D>(name);
        for (MeshTiles::Tile& tile : tiles) {
            auto mesh = std::make_shared<kv::Mesh>();
            mesh->add_surface(std::move(tile.surface));
            kv::MeshInstance3D* cell = add_mesh(holder, kv::str_format("Cell_%d_%d", tile.cell.x, tile.cell.y).c_str(),
                                                std::move(mesh), m, false);
            cell->visibility_range_end_m = DETAIL_RANGE_M;
            if (road_surface) cell->add_to_group(GROUP_ROADS);
        }
    };
    for (std::vector<MeshTiles::Tile>& tiles : roads.detail)
        cells("RoadDetail", tiles, road_detail_material, true);
    if (roads.sidewalk_tops) add_mesh(&chunk, "Sidewalks", roads.sidewalk_tops, sidewalk_material, false);
    cells("SidewalkSides", roads.sidewalk_sides, sidewalk_material, false);
}

void DistrictBuilder::build_street_life_(const ChunkKey& key, ChunkJob& job) {
    job.street_life_pending = false;
    kv::Node3D* node = chunk_node(key);
    if (!node || !data || !stages_.street_life || node->find_child("StreetLife")) return;
    ChunkContext ctx{*this, *data, key, job.street_chunk, *node, job.buildings, quality};
    std::unique_ptr<kv::Node3D> life = job.street_made ? StreetPropsStage::from_lists(*job.street_made, *this)
                                                       : stages_.street_life->build(ctx, job.street_props);
    job.street_made.reset();
    if (life) {
        for (const char* name : {"Poles", "Trees", "ParasolCanopies", "ParasolPoles", "Handcarts", "Kiosks", "Crowd"})
            InstanceCells::split(*life, name, LIFE_CELL_M);
        node->add_child(std::move(life));
    }
    job.street_chunk = ChunkRecord();
    job.street_props = ChunkProps();
}

void DistrictBuilder::note_chunk_time_(double ms) {
    last_chunk_build_ms = ms;
    max_chunk_build_ms = std::max(max_chunk_build_ms, ms);
}

// --- jobs ---

void DistrictBuilder::queue_(const ChunkKey& key) {
    if (std::find(work_order_.begin(), work_order_.end(), key) == work_order_.end()) work_order_.push_back(key);
}

void DistrictBuilder::unqueue_(const ChunkKey& key) {
    work_order_.erase(std::remove(work_order_.begin(), work_order_.end(), key), work_order_.end());
}

bool DistrictBuilder::wants_collision_(const ChunkJob& job) const {
    return job.solid && job.pieces_done < job.face_sets.size();
}

bool DistrictBuilder::step_chunk_(const ChunkKey& key) {
    auto it = jobs_.find(key);
    if (it == jobs_.end()) {
        unqueue_(key);
        return false;
    }
    ChunkJob& job = it->second;
    if (wants_collision_(job)) {
        const std::vector<glm::vec3>& faces = job.face_sets[job.pieces_done];
        kv::Node3D* node = chunk_node(key);
        auto* body = node ? dynamic_cast<StaticBody*>(node->find_child("Collision")) : nullptr;
        if (body && faces.size() >= 3) {
            std::string name = kv::str_format("Buildings_%zu", job.pieces_done);
            if (job.pieces_done < job.collision_made.size() &&
                job.collision_made[job.pieces_done].corners_given() > 0) {
                body->add_mesh(std::move(job.collision_made[job.pieces_done]), std::move(name));
                job.collision_made[job.pieces_done] = kv::PreparedMesh();
            } else
                body->add_mesh(faces, true, std::move(name));
        }
        ++job.pieces_done;
    } else if (job.street_life_pending) {
        const uint64_t start = kv::ticks_usec();
        build_street_life_(key, job);
        const double ms = ms_since(start);
        max_build_ms = std::max(max_build_ms, ms);
        job.ms += ms;
        if (job.built()) note_chunk_time_(job.ms);
    } else if (job.next_building < job.buildings.size()) {
        const uint64_t start = kv::ticks_usec();
        const size_t end = std::min(job.buildings.size(), job.next_building + size_t(BUILDING_BATCH));
        BuildingBatch made;
        if (size_t(job.batches_built) < job.batches_made.size())
            made = std::move(job.batches_made[size_t(job.batches_built)]);
        else if (stages_.buildings && data)
            made = stages_.buildings->build(
                std::vector<BuildingRecord>(job.buildings.begin() + std::ptrdiff_t(job.next_building),
                                            job.buildings.begin() + std::ptrdiff_t(end)),
                data->labels);
        if (kv::Node3D* node = chunk_node(key); node && made.mesh)
            if (kv::Node* holder = node->find_child("Buildings")) {
                kv::MeshInstance3D* batch_node =
                    add_mesh(holder, kv::str_format("Batch_%d", job.batches_built).c_str(), made.mesh,
                             std::static_pointer_cast<kv::Material>(building_material), true);
                if (batch_node && !made.occluders.empty())
                    batch_node->occluders =
                        std::make_shared<const std::vector<kv::OccluderBox>>(std::move(made.occluders));
            }
        made.collision_faces.shrink_to_fit(); // kept while the chunk is loaded, to be made solid again
        job.face_sets.push_back(std::move(made.collision_faces));
        const int64_t count = int64_t(end - job.next_building);
        job.buildings_built += count;
        buildings_loaded += count;
        job.next_building = end;
        ++job.batches_built;
        const double ms = ms_since(start);
        max_build_ms = std::max(max_build_ms, ms);
        job.ms += ms;
        if (job.built()) note_chunk_time_(job.ms);
    } else {
        unqueue_(key);
        return false;
    }
    if (job.built() && !wants_collision_(job)) unqueue_(key);
    return true;
}

int DistrictBuilder::run_chunk_jobs(double budget_ms, int64_t started_usec) {
    const uint64_t start = started_usec >= 0 ? uint64_t(started_usec) : kv::ticks_usec();
    int steps = 0;
    while (!work_order_.empty()) {
        if (budget_ms >= 0.0 && steps > 0 && ms_since(start) >= budget_ms) break;
        ChunkKey next = work_order_.front();
        for (const ChunkKey& k : work_order_) {
            auto it = jobs_.find(k);
            if (it != jobs_.end() && wants_collision_(it->second)) {
                next = k;
                break;
            }
        }
        step_chunk_(next);
        ++steps;
    }
    return steps;
}

// --- solid stage and release ---

void DistrictBuilder::add_collision_(const ChunkKey& key) {
    kv::Node3D* node = chunk_node(key);
    if (!node || node->find_child("Collision")) return;
    auto body = std::make_unique<StaticBody>("Collision", physics_, BODY_LAYER, 0u);
    ChunkJob& job = jobs_[key];
    body->add_mesh(job.bridge_deck_faces, false, "Bridge");
    body->add_mesh(job.parapet_faces, false, "Parapets");
    node->add_child(std::move(body));
    job.solid = true;
    job.pieces_done = 0;
    queue_(key);
}

void DistrictBuilder::remove_collision_(const ChunkKey& key) {
    if (kv::Node3D* node = chunk_node(key))
        if (kv::Node* body = node->find_child("Collision")) node->remove_child(body).reset();
    auto it = jobs_.find(key);
    if (it == jobs_.end()) return;
    it->second.solid = false;
    it->second.pieces_done = 0;
    if (it->second.built()) unqueue_(key);
}

void DistrictBuilder::free_released_piece_() {
    if (released_.empty()) return;
    kv::Node& chunk = *released_.front();
    if (chunk.child_count() > 0)
        chunk.remove_child(chunk.child(chunk.child_count() - 1)).reset();
    else
        released_.erase(released_.begin());
}

void DistrictBuilder::release_(const ChunkKey& key) {
    if (kv::Node3D* node = chunk_node(key)) {
        std::unique_ptr<kv::Node> gone = node->parent()->remove_child(node);
        drop_bodies(*gone);
        released_.push_back(std::move(gone));
    }
    if (auto it = jobs_.find(key); it != jobs_.end()) {
        buildings_loaded -= it->second.buildings_built;
        if (it->second.lamps)
            streetlight_lamps.erase(std::remove(streetlight_lamps.begin(), streetlight_lamps.end(), it->second.lamps),
                                    streetlight_lamps.end());
        jobs_.erase(it);
    }
    unqueue_(key);
    chunk_nodes_.erase(key);
}

} // namespace korvane
