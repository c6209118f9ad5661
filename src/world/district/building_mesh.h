#pragma once
// BuildingMesh: one batch of a chunk's building footprints as one mesh and one list of
// collision triangles. Walls rise from the ground to each building's eave height; roofs are
// flat, or pitched with a ridge (tin and gable) on convex footprints of up to 8 corners,
// the ridge running along the long side of the smallest bounding rectangle. Colours come
// from palettes by building kind, and by district character (the nearest district label)
// for the walls. Every vertex also carries what the facade shader reads (facade_layout.h).
//
// Triangles are lists with one flat normal each, wound counter-clockwise seen from the side
// their normal points to, as the road meshes are. Static operations only; no state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "src/district/district_records.h"

namespace kv {
class Mesh;
}

namespace korvane {

class BuildingMesh {
public:
    static constexpr int KIND_HOUSE = 0;
    static constexpr int KIND_SHOP_HOUSE = 1;
    static constexpr int KIND_BLOCK = 2;
    static constexpr int KIND_PUBLIC = 3;
    static constexpr int KIND_INDUSTRIAL = 4;
    static constexpr int KIND_LANDMARK_SWAP = 5;
    static constexpr int ROOF_FLAT = 0;
    static constexpr int ROOF_TIN = 1;
    static constexpr int ROOF_GABLE = 2;
    static constexpr int FLAG_LANDMARK_SWAP = 1;

    static constexpr double TIN_PITCH = 0.12;
    static constexpr double GABLE_PITCH = 0.3;
    static constexpr int MAX_PITCHED_VERTICES = 8;
    static constexpr double MIN_AREA_M2 = 0.01;
    static constexpr double WELD_M = 0.005;
    static constexpr double MIN_RIDGE_WIDTH_M = 0.05;
    static constexpr double DEGENERATE_SQ = 1e-12;
    static constexpr float ROOF_V_FLAT = -1.0f;

    struct Colors {
        glm::vec4 wall{1.f};
        glm::vec4 roof{1.f};
    };
    struct Stats {
        int64_t buildings = 0;
        int64_t skipped_swap = 0;
        int64_t skipped_invalid = 0;
        int64_t roof_fallbacks = 0;
        int64_t triangles = 0;
    };
    struct Result {
        std::shared_ptr<kv::Mesh> mesh;         // null when no triangle was made
        std::vector<glm::vec3> collision_faces; // three corners per triangle
        Stats stats;
    };

    static Result build(const std::vector<BuildingRecord>& buildings, const std::vector<LabelRecord>& labels = {});

    // The ring welded (corners closer than WELD_M made one), without a closing repeat; empty
    // when it holds a non-finite point.
    static std::vector<glm::dvec2> clean_ring(const GroundRing& ring);

    // Wall and roof colours (sRGB channels, alpha 1) of a building.
    static Colors color_for(int kind, int color_seed, const std::string& character = "");
    static bool is_known_character(const std::string& character);
    // The character of the label nearest to a ground point (x, z); "" without labels.
    static std::string nearest_character(const glm::dvec2& point, const std::vector<LabelRecord>& labels);
};

} // namespace korvane
