// LandmarkPlacer: which landmarks a chunk holds, model fits and colliders, building swaps
// and the crowd strip.

#include "src/world/district/landmark_placer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "src/district/district_data.h"
#include "src/world/district/chunk_crowds.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/model_library.h"
#include "src/world/static_body.h"

namespace korvane {

namespace {

// Turns landmark records into nodes under one holder per chunk. place_in_chunk selects the records
// anchored in the chunk, flags the buildings they replace, and has place build either a fitted
// model with a collider or a composition. On the model path the transform must be set before the
// collider is added, because the collider's size, turn and position are read back from it. Nothing
// is remembered here between calls: the building flags and the holder in the chunk node carry the
// state.
bool inside_ring(const GroundRing& ring, const glm::vec2& p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const glm::vec2 &a = ring[i], &b = ring[j];
        // Even-odd test: each edge crossed by a ray towards +x flips the result. Comparing both
        // ends with the same strict test skips level edges, so the division never meets zero, and
        // counts a shared corner once. For a square from 0 to 10 and p = (5, 5), only the edge at
        // x = 10 flips it, giving inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

} // namespace

std::string LandmarkPlacer::composition_id(const LandmarkRecord& lm) { return LandmarkCompositions::id_of(lm); }

// A composition id wins over a model name, so place never has to choose between the two.
bool LandmarkPlacer::is_model_landmark(const LandmarkRecord& lm) {
    return lm.tier == 1 && !lm.model.empty() && composition_id(lm).empty();
}

bool LandmarkPlacer::has_footprint(const LandmarkRecord& lm) { return lm.size_x > 0.0 && lm.size_z > 0.0; }

// Width and depth are stretched separately while both ratios are in the band, otherwise both take
// the smaller one. A 10 x 10 model on 12 x 15 gets (1.2, 1.4, 1.5), its height capped at 1.4; on
// 12 x 20 the ratio 2.0 is out of band, so it gets (1.2, 1.4, 1.2). A missing size on either side
// leaves the scale at 1.
glm::vec3 LandmarkPlacer::fit_scale(const glm::vec3& nominal, double size_x, double size_z) {
    if (size_x <= 0.0 || size_z <= 0.0 || nominal.x <= 0.f || nominal.z <= 0.f) return glm::vec3(1.f);
    const double rx = size_x / double(nominal.x), rz = size_z / double(nominal.z);
    const float vertical = float(std::min(std::max(rx, rz), double(HEIGHT_SCALE_MAX)));
    const auto in_band = [](double r) {
        return r >= double(FIT_RATIO_MIN) - double(RATIO_EPS) && r <= double(FIT_RATIO_MAX) + double(RATIO_EPS);
    };
    if (in_band(rx) && in_band(rz)) return {float(rx), vertical, float(rz)};
    const float u = float(std::min(rx, rz));
    return {u, vertical, u};
}

glm::mat4 LandmarkPlacer::landmark_transform(const LandmarkRecord& lm, const glm::vec3& nominal) {
    // The calls compose as translate * rotate * scale, so the model is scaled along its own axes
    // before it is turned. add_collider relies on this order to recover the scale.
    glm::mat4 t = glm::translate(glm::mat4(1.f), glm::vec3(float(lm.x), 0.f, float(lm.z)));
    t = glm::rotate(t, float(glm::radians(lm.yaw_deg)), glm::vec3(0.f, 1.f, 0.f));
    return glm::scale(t, fit_scale(nominal, lm.size_x, lm.size_z));
}

// The building name only switches the search on; the match itself is the anchor lying inside a
// ring. Records are flagged, not erased, and those already flagged are skipped, so the result
// counts new marks only.
int LandmarkPlacer::clear_matched_buildings(std::vector<BuildingRecord>& buildings, const LandmarkRecord& lm) {
    if (lm.building.empty() || has_footprint(lm)) return 0;
    const glm::vec2 anchor(float(lm.x), float(lm.z));
    int marked = 0;
    for (BuildingRecord& b : buildings) {
        if (b.flags & FLAG_LANDMARK_SWAP) continue;
        if (b.ring.size() >= 3 && inside_ring(b.ring, anchor)) {
            b.flags |= FLAG_LANDMARK_SWAP;
            ++marked;
        }
    }
    return marked;
}

std::vector<LandmarkRecord> LandmarkPlacer::landmarks_in_chunk(const DistrictData& data, const ChunkKey& key) {
    std::vector<LandmarkRecord> out;
    for (const LandmarkRecord& lm : data.landmarks) {
        if (!is_model_landmark(lm) && !LandmarkCompositions::has_rule(composition_id(lm))) continue;
        // The anchor alone decides, so a landmark whose footprint crosses a chunk border is still
        // placed once.
        if (data.chunk_index_of(lm.x, lm.z) == key) out.push_back(lm);
    }
    return out;
}

std::unique_ptr<kv::Node3D> LandmarkPlacer::place(const LandmarkRecord& lm, const std::vector<WaterRecord>& water,
                                                  kv::PhysicsWorld* physics) {
    std::unique_ptr<kv::Node3D> node;
    if (is_model_landmark(lm))
        node = place_model(lm, physics);
    else if (const std::string id = composition_id(lm); !id.empty())
        node = LandmarkCompositions::build(lm, &water, physics);
    if (node) node->set_name(lm.id.empty() ? "landmark" : lm.id);
    return node;
}

std::unique_ptr<kv::Node3D> LandmarkPlacer::place_model(const LandmarkRecord& lm, kv::PhysicsWorld* physics) {
    const std::string name = std::string(MODEL_DIR) + lm.model;
    std::unique_ptr<kv::Node3D> model = ModelLibrary::instantiate(name);
    ModelLibrary::share_materials(*model);
    kv::Aabb bounds;
    if (!ModelLibrary::is_fallback(model.get())) {
        bounds = ModelLibrary::local_aabb(name);
        model->set_transform(landmark_transform(lm, bounds.size()));
    } else {
        const glm::vec2 foot = has_footprint(lm) ? glm::vec2(float(lm.size_x), float(lm.size_z))
                                                 : glm::vec2(STAND_IN_SIZE.x, STAND_IN_SIZE.z);
        const float height = lm.height_m > 0.0 ? float(lm.height_m) : STAND_IN_SIZE.y;
        const glm::vec3 n = ModelLibrary::nominal_size(name);
        glm::mat4 t = glm::translate(glm::mat4(1.f), glm::vec3(float(lm.x), 0.f, float(lm.z)));
        t = glm::rotate(t, float(glm::radians(lm.yaw_deg)), glm::vec3(0.f, 1.f, 0.f));
        model->set_transform(glm::scale(t, glm::vec3(foot.x / n.x, height / n.y, foot.y / n.z)));
        bounds.valid = true;
        bounds.min = {-1.f, 0.f, -1.f};
        bounds.max = {1.f, 2.f, 1.f};
    }
    add_collider(*model, bounds, physics);
    return model;
}

void LandmarkPlacer::add_collider(kv::Node3D& model, const kv::Aabb& bounds, kv::PhysicsWorld* physics) {
    const glm::mat4& t = model.transform();
    // The length of each axis column is its scale, which holds because the transform has no shear.
    const glm::vec3 s(glm::length(glm::vec3(t[0])), glm::length(glm::vec3(t[1])), glm::length(glm::vec3(t[2])));
    const glm::vec3 size = bounds.size();
    // Leaves the model without a collider, and keeps the divisions by s below from meeting zero.
    if (size.x <= 0.f || size.z <= 0.f || s.x <= 0.f || s.y <= 0.f || s.z <= 0.f) return;
    auto body = std::make_unique<StaticBody>("Collider", physics, BODY_LAYER, 0u);
    // Cancels the scale inherited from the model, so the body keeps only its turn and position.
    body->set_transform(glm::scale(glm::mat4(1.f), 1.f / s));
    // Width and depth are shrunk, height is not: a 10 m wide model scaled by 1.2 gets a box 10 *
    // 0.85 * 1.2 = 10.2 m wide.
    const glm::vec3 box(size.x * COLLIDER_FILL * s.x, size.y * s.y, size.z * COLLIDER_FILL * s.z);
    const glm::vec3 c = bounds.center();
    // Shapes are given in world space: the box's centre in the model's unscaled frame,
    // carried by the model's turn and position.
    const glm::vec3 local(c.x * s.x, box.y / 2.f, c.z * s.z);
    const glm::vec3 right = glm::vec3(t[0]) / s.x, forward = glm::vec3(t[2]) / s.z;
    const glm::vec3 world = glm::vec3(t[3]) + right * local.x + glm::vec3(0.f, local.y, 0.f) + forward * local.z;
    // A turn about y carries +x to (cos, 0, -sin), hence the minus: at 90 degrees right is (0, 0,
    // -1) and atan2(1, 0) gives 90 degrees back.
    body->add_box(world, box, std::atan2(-right.z, right.x));
    model.add_child(std::move(body));
}

kv::Node3D* LandmarkPlacer::place_in_chunk(kv::Node3D& chunk_node, const DistrictData& data, const ChunkKey& key,
                                           std::vector<BuildingRecord>& buildings, bool crowd,
                                           kv::PhysicsWorld* physics) {
    // Makes a repeated call harmless, but it returns before any flagging, so a fresh building list
    // passed then stays unmarked.
    if (auto* existing = chunk_node.find_child_as<kv::Node3D>(HOLDER_NAME)) return existing;
    const std::vector<LandmarkRecord> list = landmarks_in_chunk(data, key);
    if (list.empty()) return nullptr;
    auto holder = std::make_unique<kv::Node3D>(HOLDER_NAME);
    for (const LandmarkRecord& lm : list) {
        clear_matched_buildings(buildings, lm);
        std::unique_ptr<kv::Node3D> node = place(lm, data.water, physics);
        if (!node) continue;
        if (!crowd) ChunkCrowds::drop(node.get());
        holder->add_child(std::move(node));
    }
    // An empty holder is discarded instead of attached, so a later call does not take it for
    // finished work.
    if (holder->children().empty()) return nullptr;
    return static_cast<kv::Node3D*>(chunk_node.add_child(std::move(holder)));
}

} // namespace korvane
