#pragma once
// LandmarkPlacer: puts the bundle's landmarks into the chunk whose square holds their
// anchor. A landmark is a library model under "landmarks/" fitted to its footprint, with a
// box collider, or a composition laid out by LandmarkCompositions. It also flags the chunk
// buildings a landmark replaces, so the building batches skip them, and strips crowds from
// placed landmarks when the preset has none. Static operations without state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/aabb.h"
#include "src/district/district_records.h"

namespace kv {
class Node;
class Node3D;
class PhysicsWorld;
} // namespace kv

namespace korvane {

class DistrictData;

class LandmarkPlacer {
public:
    LandmarkPlacer() = delete;

    static constexpr const char* MODEL_DIR = "landmarks/";
    static constexpr float FIT_RATIO_MIN = 0.7f;
    static constexpr float FIT_RATIO_MAX = 1.6f;
    static constexpr float RATIO_EPS = 0.000001f;
    static constexpr float HEIGHT_SCALE_MAX = 1.4f;
    static constexpr glm::vec3 STAND_IN_SIZE{12.f, 10.f, 12.f};
    static constexpr const char* HOLDER_NAME = "Landmarks";
    static constexpr int32_t FLAG_LANDMARK_SWAP = 1;
    static constexpr uint32_t BODY_LAYER = 1;
    static constexpr float COLLIDER_FILL = 0.85f;

    static std::string composition_id(const LandmarkRecord& lm);
    static bool is_model_landmark(const LandmarkRecord& lm);
    static bool has_footprint(const LandmarkRecord& lm);
    static glm::vec3 fit_scale(const glm::vec3& nominal, double size_x, double size_z);
    static glm::mat4 landmark_transform(const LandmarkRecord& lm, const glm::vec3& nominal);
    static int clear_matched_buildings(std::vector<BuildingRecord>& buildings, const LandmarkRecord& lm);
    static std::vector<LandmarkRecord> landmarks_in_chunk(const DistrictData& data, const ChunkKey& key);
    // One landmark's node (not attached), or null. Colliders join `physics` (may be null).
    static std::unique_ptr<kv::Node3D> place(const LandmarkRecord& lm, const std::vector<WaterRecord>& water,
                                             kv::PhysicsWorld* physics);
    // The chunk's "Landmarks" holder (the existing one when already placed), or null.
    static kv::Node3D* place_in_chunk(kv::Node3D& chunk_node, const DistrictData& data, const ChunkKey& key,
                                      std::vector<BuildingRecord>& buildings, bool crowd, kv::PhysicsWorld* physics);

private:
    static std::unique_ptr<kv::Node3D> place_model(const LandmarkRecord& lm, kv::PhysicsWorld* physics);
    static void add_collider(kv::Node3D& model, const kv::Aabb& bounds, kv::PhysicsWorld* physics);
};

} // namespace korvane
