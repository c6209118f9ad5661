// The flat town: ground, asphalt and markings, kerbs, lot floors and plazas, the roundabout.

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/core/road_graph.h"
#include "src/world/flat_mesh_builder.h"
#include "src/world/model_library.h"
#include "src/world/static_body.h"
#include "src/world/world_builder.h"

namespace korvane {

namespace {

constexpr float TAU = glm::two_pi<float>();
constexpr float DASH_LENGTH_M = 3.f;
constexpr float DASH_HALF_WIDTH_M = 0.1f;
constexpr float DASH_FIRST_M = -202.f;
constexpr float DASH_STEP_M = 6.f;
constexpr float DASH_LAST_BELOW_M = 199.f;
constexpr float DASH_JUNCTION_GAP_M = 8.f;
constexpr float RING_DASH_RADIUS_M = 14.f;
// The two centre lines stop inside the ring road, so that its asphalt joins theirs.
constexpr float CENTRE_ROAD_STOP_M = 14.f;
constexpr int RING_SEGMENTS = 48;
constexpr int RING_DASH_SLOTS = 32;
constexpr float RING_DASH_ARM_GAP_DEG = 12.f;
constexpr float CROSSWALK_NEAR_M = 5.f;
constexpr float CROSSWALK_FAR_M = 7.f;
constexpr float CROSSWALK_BAR_HALF_M = 0.25f;
constexpr float KERB_CUT_M = 0.2f;
constexpr int ISLAND_SEGMENTS = 40;
constexpr float ISLAND_COLLIDER_INSET_M = 0.4f;
constexpr float ISLAND_COLLIDER_HEIGHT_M = 8.f;

// Distance along a road from `s` to the nearest grid line (a multiple of 50 m).
float junction_gap(float s) { return std::fabs(s - WorldBuilder::SPACING_M * std::round(s / WorldBuilder::SPACING_M)); }

} // namespace

void WorldBuilder::build_ground() {
    // The roads, kerbs, lot floors and plazas cover the square out to the outer roads' edges
    // whole, but for the roundabout: the ground lies around that square, reaching a metre under
    // its edge, and under the roundabout. Under the rest it would only be depth-tested away.
    FlatMeshBuilder ground(GROUND_CELL_M);
    // The first two strips run the full width and the next two only between them, so the four meet
    // without overlap. The last rectangle is the patch under the roundabout.
    const float e = GROUND_EXTENT_M, h = COVERED_HALF_M - GROUND_TUCK_M, c = GROUND_CENTRE_HALF_M;
    ground.add_rect(-e, e, -e, -h, 0.f);
    ground.add_rect(-e, e, h, e, 0.f);
    ground.add_rect(-e, -h, -h, h, 0.f);
    ground.add_rect(h, e, -h, h, 0.f);
    ground.add_rect(-c, c, -c, c, 0.f);
    add_cells("GroundMesh", ground, "ground", ground_material);
    auto* body = static_cast<StaticBody*>(
        add_child(std::make_unique<StaticBody>("Ground", physics_, COLLISION_LAYER, COLLISION_MASK)));
    // One solid box with its top at y = 0, which also carries the places where no ground is drawn.
    body->add_box({0.f, -1.f, 0.f}, {800.f, 2.f, 800.f});
}

void WorldBuilder::build_roads_and_markings() {
    FlatMeshBuilder asphalt(FLAT_CELL_M), marks(FLAT_CELL_M);
    const float ring_clear = RING_OUTER_M + ASPHALT_HALF_M;
    for (int k = 0; k <= 8; ++k) {
        const float line = (k - 4) * SPACING_M;
        const bool centre_line = k == 4;
        for (int along_z = 0; along_z < 2; ++along_z) {
            // (a0, a1) along the road, (c0, c1) across it.
            auto rect = [&](FlatMeshBuilder& b, float a0, float a1, float c0, float c1, float y) {
                // Roads are described once, as along and across; a road that follows z swaps the
                // two pairs.
                if (along_z)
                    b.add_rect(c0, c1, a0, a1, y);
                else
                    b.add_rect(a0, a1, c0, c1, y);
            };
            const float c0 = line - ASPHALT_HALF_M, c1 = line + ASPHALT_HALF_M;
            if (centre_line) {
                rect(asphalt, -ROAD_END_M, -CENTRE_ROAD_STOP_M, c0, c1, ROAD_Y);
                rect(asphalt, CENTRE_ROAD_STOP_M, ROAD_END_M, c0, c1, ROAD_Y);
            } else {
                rect(asphalt, -ROAD_END_M, ROAD_END_M, c0, c1, ROAD_Y);
            }
            for (float s = DASH_FIRST_M; s < DASH_LAST_BELOW_M; s += DASH_STEP_M) {
                const float mid = s + DASH_LENGTH_M / 2.f;
                // The middle of the dash decides: s = -190 has it at -188.5, 11.5 m from a
                // junction, and is drawn; s = -196 has it at -194.5, 5.5 m away, and is not.
                if (junction_gap(mid) < DASH_JUNCTION_GAP_M) continue;
                if (centre_line && std::fabs(mid) < ring_clear) continue;
                rect(marks, s, s + DASH_LENGTH_M, line - DASH_HALF_WIDTH_M, line + DASH_HALF_WIDTH_M, MARK_Y);
            }
        }
    }

    // Segments i and i + 1 both take their shared angle from (i + 1) * seg, so they meet without a
    // crack.
    const float seg = TAU / RING_SEGMENTS;
    for (int i = 0; i < RING_SEGMENTS; ++i)
        asphalt.add_ring_segment(RING_INNER_M, RING_OUTER_M, i * seg, (i + 1) * seg, ROAD_Y);

    const float slot = TAU / RING_DASH_SLOTS;
    for (int d = 0; d < RING_DASH_SLOTS; ++d) {
        const float a0 = d * slot, a1 = a0 + slot / 2.f;
        // A slot is 11.25 degrees, half dash and half gap. Folding the dash's middle into one
        // quarter tests all four arms at once: slots 0 (2.8 degrees) and 7 (81.6) lie within 12
        // degrees of an arm and are left out, slots 1 to 6 stay, which makes 24 dashes in the
        // whole ring.
        const float mid_deg = std::fmod(glm::degrees((a0 + a1) / 2.f), 90.f);
        if (mid_deg < RING_DASH_ARM_GAP_DEG || mid_deg > 90.f - RING_DASH_ARM_GAP_DEG) continue;
        marks.add_ring_segment(RING_DASH_RADIUS_M - DASH_HALF_WIDTH_M, RING_DASH_RADIUS_M + DASH_HALF_WIDTH_M, a0, a1,
                               MARK_Y);
    }

    // A zebra crossing at each end of every road between two grid junctions.
    const glm::vec3 up(0.f, 1.f, 0.f);
    // Each node draws its own end of a road; the far end comes when the loop reaches the neighbour
    // and finds this node in its list.
    for (int32_t node : graph->node_ids()) {
        if (graph->is_ring_node(node)) continue;
        const glm::vec3 p = graph->positions[node];
        for (int32_t next : graph->neighbors[node]) {
            if (graph->is_ring_node(next)) continue;
            glm::vec3 d = graph->positions[next] - p;
            d.y = 0.f;
            // Two nodes at one place give no direction, and normalising a zero vector would put
            // NaN into the mesh.
            if (glm::length(d) <= 0.f) continue;
            d = glm::normalize(d);
            const glm::vec3 right(-d.z, 0.f, d.x);
            // Eight bars 0.5 m wide with gaps as wide, from 5 to 7 m out from the junction. Steps
            // of 1 from -3.5 are exact in float, so the comparison with 3.5 does include the last
            // bar.
            for (float t = -3.5f; t <= 3.5f; t += 1.f) {
                auto at = [&](float along, float across) {
                    glm::vec3 q = p + d * along + right * across;
                    q.y = MARK_Y;
                    return q;
                };
                const float lo = t - CROSSWALK_BAR_HALF_M, hi = t + CROSSWALK_BAR_HALF_M;
                marks.add_quad(at(CROSSWALK_NEAR_M, lo), at(CROSSWALK_FAR_M, lo), at(CROSSWALK_FAR_M, hi),
                               at(CROSSWALK_NEAR_M, hi), up);
            }
        }
    }

    // The asphalt alone joins the road surface group; the markings stay out of it.
    for (kv::MeshInstance3D* road : add_cells("Asphalt", asphalt, "asphalt", road_material))
        road->add_to_group(GROUP_ROAD_SURFACE);
    add_cells("Markings", marks, "markings", marking_material);
}

// Cuts a kerb strip (x0, x1, z0, z1) where it would enter the circle of the ring road plus a small
// margin, and returns what is left: the strip itself, one or two shorter ones, or nothing.
std::vector<glm::vec4> WorldBuilder::clip_strip_to_ring(const glm::vec4& strip) {
    const float x0 = strip.x, x1 = strip.y, z0 = strip.z, z1 = strip.w;
    const float c = RING_OUTER_M + KERB_CUT_M;
    // near_x and near_z give the strip's closest point to the origin: 0 on an axis where the strip
    // spans the middle, else the nearer end. If that point is outside the circle, the whole strip
    // is.
    const float near_x = (x0 < 0.f && x1 > 0.f) ? 0.f : std::min(std::fabs(x0), std::fabs(x1));
    const float near_z = (z0 < 0.f && z1 > 0.f) ? 0.f : std::min(std::fabs(z0), std::fabs(z1));
    if (std::hypot(near_x, near_z) >= c) return {strip};

    std::vector<glm::vec4> kept;
    if (x1 - x0 > z1 - z0) {
        // h is half the chord at the strip's nearer long edge, where the circle is widest within
        // the strip, so a straight cut at h clears its full width. With c = 10 and z from 6 to 7,
        // h = 8: x from 4 to 45 becomes 8 to 45, and x from -5 to 5 leaves nothing.
        const float h = std::sqrt(std::max(0.f, c * c - near_z * near_z));
        if (x0 < -h) kept.emplace_back(x0, std::min(x1, -h), z0, z1);
        if (x1 > h) kept.emplace_back(std::max(x0, h), x1, z0, z1);
    } else {
        const float h = std::sqrt(std::max(0.f, c * c - near_x * near_x));
        if (z0 < -h) kept.emplace_back(x0, x1, z0, std::min(z1, -h));
        if (z1 > h) kept.emplace_back(x0, x1, std::max(z0, h), z1);
    }
    return kept;
}

void WorldBuilder::build_block_surfaces() {
    lot_layout();
    FlatMeshBuilder kerbs(FLAT_CELL_M), floors(FLAT_CELL_M), plazas(FLAT_CELL_M);
    for (int bj = 0; bj < BLOCKS; ++bj) {
        for (int bi = 0; bi < BLOCKS; ++bi) {
            const float x0 = (bi - 4) * SPACING_M + ROAD_HALF_M;
            const float z0 = (bj - 4) * SPACING_M + ROAD_HALF_M;
            // The four blocks around the origin; strips of the other blocks go in uncut.
            const bool central = (bi == 3 || bi == 4) && (bj == 3 || bj == 4);
            // A rim 1 m wide around the 40 m block. The first two strips are 42 m long and take
            // the corners, and the other two fit between them, so no corner is laid twice.
            const glm::vec4 strips[4] = {{x0 - 1.f, x0 + 41.f, z0 - 1.f, z0},
                                         {x0 - 1.f, x0 + 41.f, z0 + 40.f, z0 + 41.f},
                                         {x0 - 1.f, x0, z0, z0 + 40.f},
                                         {x0 + 40.f, x0 + 41.f, z0, z0 + 40.f}};
            for (const glm::vec4& strip : strips) {
                std::vector<glm::vec4> pieces = central ? clip_strip_to_ring(strip) : std::vector<glm::vec4>{strip};
                for (const glm::vec4& p : pieces)
                    kerbs.add_open_box(p.x, p.y, p.z, p.w, SIDEWALK_Y);
            }
        }
    }
    const float half = LOT_SIZE_M / 2.f;
    for (const GridLot& lot : lots) {
        FlatMeshBuilder& target = lot.empty ? plazas : floors;
        target.add_rect(lot.center.x - half, lot.center.x + half, lot.center.z - half, lot.center.z + half,
                        lot.empty ? PLAZA_Y : LOT_FLOOR_Y);
    }
    add_cells("Sidewalks", kerbs, "sidewalks", sidewalk_material);
    add_cells("LotFloors", floors, "lot_floors", lot_floor_material);
    add_cells("Plazas", plazas, "plazas", plaza_material);
}

void WorldBuilder::build_roundabout() {
    FlatMeshBuilder island;
    const float seg = TAU / ISLAND_SEGMENTS;
    const glm::vec3 centre(0.f, ISLAND_Y, 0.f);
    for (int i = 0; i < ISLAND_SEGMENTS; ++i) {
        const float a0 = i * seg, a1 = (i + 1) * seg;
        island.add_triangle(centre, FlatMeshBuilder::on_circle(RING_INNER_M, a0, ISLAND_Y),
                            FlatMeshBuilder::on_circle(RING_INNER_M, a1, ISLAND_Y), {0.f, 1.f, 0.f});
    }
    for (int i = 0; i < ISLAND_SEGMENTS; ++i) {
        const float a0 = i * seg, a1 = (i + 1) * seg;
        // Each wall quad is flat, so one normal through the middle of its angle serves all four
        // corners. The wall runs from y = 0 up to the edge of the top.
        const glm::vec3 out = FlatMeshBuilder::on_circle(1.f, (a0 + a1) / 2.f, 0.f);
        island.add_quad(FlatMeshBuilder::on_circle(RING_INNER_M, a0, 0.f),
                        FlatMeshBuilder::on_circle(RING_INNER_M, a1, 0.f),
                        FlatMeshBuilder::on_circle(RING_INNER_M, a1, ISLAND_Y),
                        FlatMeshBuilder::on_circle(RING_INNER_M, a0, ISLAND_Y), out);
    }
    add_mesh("Island", island.commit("island", island_material));

    place_model("monument_roundabout", *this, "Monument", {0.f, ISLAND_Y, 0.f}, 0.f);
    // The collider is 0.4 m narrower than the drawn island all round and stands from y = 0 to 8 m,
    // so it also blocks the space above the island.
    prop_colliders_->add_cylinder({0.f, ISLAND_COLLIDER_HEIGHT_M / 2.f, 0.f}, RING_INNER_M - ISLAND_COLLIDER_INSET_M,
                                  ISLAND_COLLIDER_HEIGHT_M, "IslandCollider");
}

} // namespace korvane
