#pragma once
// Crowd: the people of the grid town, small groups in the aisles of the market lots and a
// line of pedestrians on both pavements of the market street, drawn instanced, one group per
// square of the ground so that the groups out of view are culled (with their shadows). They
// are scenery only (no collision). Every motion is in SHADER: each person strolls to
// and fro along its own x axis and bobs; shirts come from the per-instance colour, skin
// tones from the phase in its alpha, and with "wax" at 1 the shirts carry wax-print
// stripes or dots (the district's markets share the shader and the district person mesh).
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/node_3d.h"
#include "src/world/grid_footprint.h"

namespace kv {
class Mesh;
class MultiMeshInstance3D;
} // namespace kv

namespace korvane {

class Crowd : public kv::Node3D {
public:
    static constexpr int MAX_PEOPLE = 150;
    static constexpr const char* STALL_MODEL = "market_stall";
    static constexpr int PER_CLUSTER = 5;
    static constexpr int SIDEWALK_PEOPLE = 36;
    static constexpr int SIDEWALK_ATTEMPTS_PER_PERSON = 20;
    static constexpr double SIDEWALK_Y = 0.12;
    static constexpr double LOT_FLOOR_Y = 0.1;
    static constexpr double MARKET_STREET_Z = -100.0;
    static constexpr double SIDEWALK_OFFSET_M = 4.5;
    static constexpr double SIDEWALK_JITTER_M = 0.2;
    static constexpr double STREET_X_RANGE_M = 145.0;
    static constexpr double NODE_CLEARANCE_M = 9.0;
    static constexpr double JUNCTION_SPACING_M = 50.0;
    static constexpr double AISLE_HALF_X_M = 1.8;
    static constexpr double AISLE_HALF_Z_M = 8.5;
    static constexpr uint64_t SEED_SALT = 49677;
    static constexpr const char* SHIRT_KEYS[5] = {"pal_awning_a", "pal_wall_b", "pal_awning_b", "pal_cloth",
                                                  "pal_wall_c"};
    static constexpr glm::vec3 EXTRA_SHIRT{0.25f, 0.42f, 0.82f};
    static constexpr int MARKET_MAX_PEOPLE = 120;
    static constexpr float CULL_MARGIN_M = 6.0f;
    static constexpr float GROUP_CELL_M = 50.0f;
    static const char* const SHADER;

    explicit Crowd(std::string name = "Crowd");
    ~Crowd() override;

    // Replaces every person: market groups from the "market_stall" footprints (by lot,
    // ascending), then the pavement line, all drawn from `world_seed`.
    void build(const std::vector<GridFootprint>& footprints, int64_t world_seed);
    int person_count() const { return count_; }
    // The instanced nodes of the people, one per square of GROUP_CELL_M holding anyone
    // ("People_<i>_<j>", i and j its column and row along x and z, standing in its middle), in
    // order of their first person; each holds its people in build order. Empty before a build
    // or when nobody was placed.
    const std::vector<kv::MultiMeshInstance3D*>& groups() const { return groups_; }
    // The groups' shadows, in the same order ("PeopleShadow_<i>_<j>"): the same people in the
    // same places and strolling the same way, but each a person of a fifth of the triangles
    // (shadow_person_mesh), drawn only into the shadow map; the groups themselves cast none.
    const std::vector<kv::MultiMeshInstance3D*>& shadow_groups() const { return shadow_groups_; }

    // A new grid person mesh ("crowd_person").
    static std::shared_ptr<kv::Mesh> person_mesh();
    // The grid person's shadow shape ("crowd_person_shadow"): at the shadow map's texels (a
    // person is a few wide) a six-sided body and a small head cast the same shadow.
    static std::shared_ptr<kv::Mesh> shadow_person_mesh();
    // The district person mesh ("crowd_person_district"), made on the first call, shared after.
    static std::shared_ptr<kv::Mesh> district_person_mesh();
    // The six shirt colours, in order, linear.
    static std::vector<glm::vec3> shirt_colors();

private:
    std::vector<kv::MultiMeshInstance3D*> groups_, shadow_groups_;
    int count_ = 0;
};

} // namespace korvane
