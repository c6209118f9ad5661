// StreetProps: all street-life lists of one chunk, thinned by the preset, and the chunk's
// "StreetLife" node.

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "src/district/district_data.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/district/prop_far_meshes.h"
#include "src/world/district/quality_settings.h"
#include "src/world/district/street_props.h"
#include "src/world/draw_range.h"
#include "src/world/model_library.h"

namespace korvane {

namespace {

// Plan projection: the result's y holds world z, so distances taken from it ignore height.
glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

// The matrix scales first, then turns about the vertical axis, then moves, so neither scale nor
// yaw shifts the model away from pos.
glm::mat4 placement(const glm::vec3& pos, float yaw, float scale) {
    const glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.f), pos), yaw, glm::vec3(0.f, 1.f, 0.f));
    return glm::scale(t, glm::vec3(scale));
}

// The finite test has to come before the index lookup, which turns coordinates into a chunk key.
// Height is not checked. Since a point yields one key, a node shared by edges of several chunks is
// claimed by one of them.
bool in_chunk(const DistrictData& data, const ChunkKey& key, const glm::vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.z) && data.chunk_index_of(p.x, p.z) == key;
}

// T only needs pos, yaw and scale members. An empty list adds no child at all, which is what lets
// build_nodes recognise a chunk with nothing in it.
template <class T>
void add_models(kv::Node& parent, const char* name, const char* model, const char* tag, const std::vector<T>& list,
                bool shadows) {
    if (list.empty()) return;
    std::vector<glm::mat4> at;
    for (const T& r : list)
        at.push_back(placement(r.pos, r.yaw, r.scale));
    auto node = LandmarkCompositions::multimesh_node(name, LandmarkCompositions::model_mesh(model), at);
    node->cast_shadow = shadows ? kv::ShadowCasting::ON : kv::ShadowCasting::OFF;
    node->set_meta("model", std::string(tag));
    parent.add_child(std::move(node));
}

// Draws the child `name` only while the camera is within `range` of its extent (about: the
// distance is measured to the centre of its bounds, which reach half their plan diagonal).
void set_draw_range(kv::Node& root, const char* name, float range) {
    // A child that was not built is skipped, so callers may pass names whose list was empty.
    if (auto* v = root.find_child_as<kv::VisualInstance3D>(name)) DrawRange::set(*v, range);
}

// Overrides the advert faces below a gantry.
void dress_faces(kv::Node& node, const std::shared_ptr<kv::Material>& material) {
    // Walks the whole subtree and matches by node name only. The override sits on the mesh
    // instance, so other gantries using the same mesh keep their own faces.
    for (const auto& c : node.children()) {
        if (c->name() == "Face" || c->name() == "FaceBack")
            if (auto* mesh = dynamic_cast<kv::MeshInstance3D*>(c.get())) mesh->material_override = material;
        dress_faces(*c, material);
    }
}

} // namespace

// Runs in a fixed order: street context, poles, trees, stalls, markets, people, then the junction
// props, and last the pole links. Each placement gets the points it must avoid from the steps
// before it, so moving a step changes what later ones see.
StreetProps::Lists StreetProps::for_chunk(const DistrictData& data, const ChunkRecord& chunk, const ChunkKey& key,
                                          const std::vector<int32_t>& degree, const StreetIndex& index,
                                          const std::vector<glm::vec3>& lamps, const std::vector<glm::vec3>& palms,
                                          const QualitySettings& quality) {
    Lists out;
    const StreetContext ctx =
        context_from_arrays(data.node_positions, data.edge_a, data.edge_b, data.edge_class, data.edge_flags,
                            data.edge_width_half, chunk.edge_refs, chunk.buildings, data.water);
    // Clamped so that a preset of zero or less means a step of 1.
    const int stride = std::max(quality.prop_stride, 1);
    std::vector<glm::vec3> avoid = lamps;
    avoid.insert(avoid.end(), palms.begin(), palms.end());

    // Thinned before the positions join the avoid list, so trees and stalls keep clear only of
    // poles that will really be drawn.
    out.poles = QualitySettings::thin(pole_points(ctx, degree, lamps, palms), stride);
    for (const Pole& p : out.poles)
        avoid.push_back(p.pos);
    out.trees = QualitySettings::thin(tree_points(ctx, degree, data.labels, avoid), stride);
    const Stalls stalls = stall_points(ctx, degree, data.labels, avoid);
    out.parasols = QualitySettings::thin(stalls.parasols, stride);
    out.carts = QualitySettings::thin(stalls.carts, stride);
    // Market stalls are appended after the thinning above, so the stride does not reduce them. A
    // market belongs to the chunk that holds its point, which keeps neighbours from building it
    // twice.
    for (const PlaceRecord& place : data.places) {
        if (place.kind != "market" || !std::isfinite(place.x) || !std::isfinite(place.z)) continue;
        if (data.chunk_index_of(place.x, place.z) != key) continue;
        const Stalls market = market_points(place, ctx);
        out.parasols.insert(out.parasols.end(), market.parasols.begin(), market.parasols.end());
        out.carts.insert(out.carts.end(), market.carts.begin(), market.carts.end());
    }
    // The crowd is switched on or off as a whole; the stride does not apply here.
    if (quality.crowd) out.people = pedestrian_points(ctx, degree, data.labels);

    // Kiosks and gantries both need the edges at each node, so an empty index leaves both lists
    // empty.
    if (!index.empty()) {
        // The shorter array sets the limit, which keeps both lookups below in range.
        const size_t edge_count = std::min(data.edge_a.size(), data.edge_b.size());
        // Edges meeting at a junction name the same node, and the set merges them. It also walks
        // the ids in ascending order, so the thinning below gets a stable sequence.
        std::set<int32_t> nodes;
        for (int32_t e : chunk.edge_refs)
            if (e >= 0 && size_t(e) < edge_count) {
                nodes.insert(data.edge_a[size_t(e)]);
                nodes.insert(data.edge_b[size_t(e)]);
            }
        std::vector<Kiosk> kiosks;
        for (int32_t n : nodes) {
            if (n < 0 || size_t(n) >= data.node_positions.size()) continue;
            // An edge listed by this chunk may end in another one; that end is left to its own
            // chunk.
            if (!in_chunk(data, key, data.node_positions[size_t(n)])) continue;
            const std::optional<Kiosk> k = kiosk_at(n, index.edges, data.node_positions, data.edge_a, data.edge_b,
                                                    data.edge_class, data.edge_flags, data.edge_width_half, ctx);
            if (!k) continue;
            const auto close = [&](const glm::vec3& o) {
                return glm::length(ground(o) - ground(k->pos)) < KIOSK_LAMP_GAP_M;
            };
            // kiosk_at is not given lamps or palms, so they are checked afterwards. A kiosk too
            // close to one drops the node; no second corner is tried.
            if (std::any_of(lamps.begin(), lamps.end(), close) || std::any_of(palms.begin(), palms.end(), close))
                continue;
            kiosks.push_back(*k);
        }
        out.kiosks = QualitySettings::thin(kiosks, stride);
        // The gantry list covers all nodes, so it is filtered down to this chunk here. Gantries
        // are not thinned.
        for (int32_t n : index.gantry) {
            if (n < 0 || size_t(n) >= data.node_positions.size()) continue;
            if (!in_chunk(data, key, data.node_positions[size_t(n)])) continue;
            if (std::optional<Gantry> g = gantry_at(n, index, data.node_positions, data.edge_a, data.edge_b,
                                                    data.edge_class, data.edge_flags, data.edge_width_half, ctx))
                out.gantries.push_back(*g);
        }
    }
    // Must follow the thinning: links are worked out from the poles that remain, and build_nodes
    // hands the same two lists to wire_mesh.
    out.links = pole_links(out.poles, degree);
    return out;
}

// Returns null when no child was made, so the caller must check before attaching the result, which
// it then owns.
std::unique_ptr<kv::Node3D> StreetProps::build_nodes(const Lists& lists,
                                                     const std::vector<std::shared_ptr<kv::Material>>& billboards) {
    auto root = std::make_unique<kv::Node3D>("StreetLife");
    if (!lists.poles.empty()) {
        std::vector<glm::mat4> at;
        for (const Pole& p : lists.poles)
            at.push_back(placement(p.pos, p.yaw, 1.f));
        auto poles =
            LandmarkCompositions::multimesh_node("Poles", LandmarkCompositions::model_mesh("street/utility_pole"), at);
        poles->cast_shadow = kv::ShadowCasting::OFF;
        poles->multimesh()->far_mesh = PropFarMeshes::of("street/utility_pole");
        poles->multimesh()->far_from_m = PropFarMeshes::FAR_FROM_M;
        poles->set_meta("model", std::string("utility_pole"));
        root->add_child(std::move(poles));
    }
    // A null mesh means there is nothing to string, and no node is added.
    if (std::shared_ptr<kv::Mesh> wires = wire_mesh(lists.poles, lists.links)) {
        auto* node = root->add_new_child<kv::MeshInstance3D>("Wires", std::move(wires), wire_material());
        node->cast_shadow = kv::ShadowCasting::OFF;
    }
    add_parasols(*root, lists.parasols);
    add_carts(*root, lists.carts);
    add_models(*root, "Trees", "street/tree_broadleaf", "tree_broadleaf", lists.trees, true);
    // Gives kiosks the pos, yaw and scale members that add_models reads, with the scale fixed at
    // 1.
    struct Placed {
        glm::vec3 pos;
        float yaw;
        float scale;
    };
    std::vector<Placed> kiosks;
    for (const Kiosk& k : lists.kiosks)
        kiosks.push_back({k.pos, k.yaw, 1.f});
    add_models(*root, "Kiosks", "street/kiosk", "kiosk", kiosks, false);
    add_people(*root, lists.people);
    // Each gantry is a node of its own rather than an instance in a multimesh, because its faces
    // depend on its design.
    for (const Gantry& g : lists.gantries) {
        std::unique_ptr<kv::Node3D> gantry = ModelLibrary::instantiate("street/billboard_gantry");
        ModelLibrary::share_materials(*gantry);
        gantry->set_name(kv::str_format("Gantry_%d", g.node));
        gantry->set_transform(placement(g.pos, g.yaw, g.scale));
        gantry->set_meta("model", std::string("billboard_gantry"));
        gantry->set_meta("design", int64_t(g.design));
        // Designs count from 1, so design 3 takes billboards[2]. With no matching material the
        // model keeps its own faces.
        if (g.design >= 1 && size_t(g.design - 1) < billboards.size())
            dress_faces(*gantry, billboards[size_t(g.design - 1)]);
        root->add_child(std::move(gantry));
    }
    if (root->children().empty()) return nullptr;
    // Children are found by these strings, so renaming one where it is built without changing it
    // here silently loses its draw range.
    for (const char* name : {"ParasolCanopies", "ParasolPoles", "Handcarts", "Kiosks", "Crowd"})
        set_draw_range(*root, name, NEAR_DRAW_M);
    for (const char* name : {"Poles", "Wires", "Trees"})
        set_draw_range(*root, name, FAR_DRAW_M);
    return root;
}

} // namespace korvane
