/*
 * Checks the town that WorldBuilder generates: its flat ground layers, lots and footprints, props,
 * draw batches, colliders and crowd. Most tests read one shared default town, while those that
 * rebuild or need their own session make a separate builder. A footprint refers to its lot by
 * index and shares its own index with its collision box, and many checks follow these links
 * between lists. Other checks compare the placed nodes with the merged cells and batches that draw
 * them, because a placed building, lamp, palm or stall draws nothing in view itself.
 */
#include "src/world/world_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/scene_tree.h"
#include "src/core/road_graph.h"
#include "src/world/crowd.h"
#include "src/world/lamp_glow.h"
#include "src/world/model_library.h"
#include "src/world/static_body.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

constexpr float PI = 3.14159265358979f;

// A builder inside a tree, with its own collision world (declared first, so it outlives the nodes).
struct Town {
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    WorldBuilder* builder = nullptr;

    // Leaving out the seed gives the same town as seed 20261106; the digest test below holds the
    // two equal.
    explicit Town(int64_t seed = -1) {
        builder = tree.root()->add_new_child<WorldBuilder>(&physics);
        builder->build(seed);
    }
    kv::MeshInstance3D* mesh(const char* name) const { return builder->find_child_as<kv::MeshInstance3D>(name); }
    // The cell meshes of a flat layer, under the node `name`.
    std::vector<kv::MeshInstance3D*> cells(const char* name) const {
        // The result stays empty when the builder has no such node, which is why callers assert
        // that it is not empty before looping over it.
        std::vector<kv::MeshInstance3D*> out;
        if (kv::Node* holder = builder->find_child(name))
            for (const auto& c : holder->children())
                if (auto* m = dynamic_cast<kv::MeshInstance3D*>(c.get())) out.push_back(m);
        return out;
    }
    // A flat layer's cells joined into one surface, cell after cell.
    kv::Surface joined(const char* name) const {
        kv::Surface out;
        for (kv::MeshInstance3D* cell : cells(name)) {
            const kv::Surface& s = cell->mesh()->surface(0);
            // Taken before the vertices are appended. Indices count from 0 within a cell, so they
            // must be moved up: if 4 vertices are already joined, index 2 of the next cell becomes
            // 6.
            const auto base = uint32_t(out.positions.size());
            out.positions.insert(out.positions.end(), s.positions.begin(), s.positions.end());
            out.normals.insert(out.normals.end(), s.normals.begin(), s.normals.end());
            for (uint32_t i : s.indices)
                out.indices.push_back(base + i);
        }
        return out;
    }
    kv::Node* props() const { return builder->find_child("Props"); }
    std::vector<kv::Node3D*> props_named(const std::string& prefix) const {
        std::vector<kv::Node3D*> out;
        for (const auto& c : props()->children())
            if (c->name().rfind(prefix, 0) == 0) out.push_back(static_cast<kv::Node3D*>(c.get()));
        return out;
    }
};

// The default town, built once for the read-only checks.
const Town& default_town() {
    // Built on the first call and then shared by all tests in the process, so no test may change
    // it. A test that rebuilds makes its own Town.
    static Town town;
    return town;
}

// A quad is two triangles, or six indices. This holds only for layers made wholly of quads.
size_t quads(const kv::Surface& s) { return s.indices.size() / 6; }

// FNV-1a: each byte is mixed in by xor and then multiplied, with unsigned wrap-around. Passing the
// earlier result in as `h` chains the strings, so their order counts as well.
uint64_t fnv(uint64_t h, const std::string& s) {
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

// Everything a seed decides: lots, footprints, and where every prop stands.
uint64_t town_digest(const Town& town) {
    // Values are hashed as text with a fixed number of decimals, not as raw bits, so differences
    // too small to be printed do not change the digest.
    uint64_t h = 1469598103934665603ULL;
    for (const GridLot& lot : town.builder->lots)
        h = fnv(h, kv::str_format("%s %.4f;", lot.model.c_str(), lot.yaw));
    for (const GridFootprint& f : town.builder->footprints)
        h = fnv(h, kv::str_format("%s %d %.3f %.3f %.3f %.3f;", f.model.c_str(), f.lot, f.center.x, f.center.y,
                                  f.half.x, f.half.y));
    for (const auto& c : town.props()->children()) {
        auto* n = static_cast<kv::Node3D*>(c.get());
        const glm::mat4& t = n->transform();
        // Column 3 of the matrix is the position, and column 0 carries the turn and the scale, so
        // a prop that only turns also changes the digest.
        h = fnv(h, kv::str_format("%s %.3f %.3f %.3f %.3f %.3f;", n->name().c_str(), t[3].x, t[3].y, t[3].z, t[0].x,
                                  t[0].z));
    }
    return h;
}

size_t collider_shapes(const Town& town) {
    size_t n = 0;
    // Looks only at the builder's direct children, so bodies nested deeper are not counted.
    for (const auto& c : town.builder->children())
        if (auto* body = dynamic_cast<StaticBody*>(c.get())) n += body->shapes().size();
    return n;
}

// Counts pieces from the layout rules, so a strip that is missing, doubled or cut in the wrong
// place changes a total. The asphalt comes to 160 + 20 + 48 = 228 quads.
TEST(WorldBuilder, FlatGeometryOfTheDefaultTownHasTheExpectedPieces) {
    const Town& town = default_town();
    // 20 road strips: the 16 that run the town's length cut at the 9 grid lines they cross
    // into 10 pieces, the 4 halves of the centre roads at 4 into 5; the 48-segment ring.
    // 16 ordinary lines x 46 dashes, 2 centre lines x 40, 24 ring dashes and 280 crossings of
    // 8 bars; 252 lot floors and 4 plazas. The ground round the town cut at every 200 m, and
    // its piece under the roundabout.
    EXPECT_EQ(quads(town.joined("Asphalt")), 16u * 10u + 4u * 5u + 48u);
    // 736 dashes on ordinary lines, 80 on the centre lines, 24 round the ring and 2240 crossing
    // bars: 3080 quads.
    EXPECT_EQ(quads(town.joined("Markings")), 16u * 46u + 2u * 40u + 24u + 280u * 8u);
    // The town has 256 lots, and the four plaza lots get their floor from the Plazas layer
    // instead.
    EXPECT_EQ(quads(town.joined("LotFloors")), 252u);
    EXPECT_EQ(quads(town.joined("Plazas")), 4u);
    EXPECT_EQ(town.cells("GroundMesh").size(), 12u + 1u);
    EXPECT_EQ(town.mesh("Island")->mesh()->triangle_count(), 40u + 2u * 40u);
    ASSERT_FALSE(town.cells("Asphalt").empty());
    for (kv::MeshInstance3D* cell : town.cells("Asphalt")) {
        EXPECT_TRUE(cell->is_in_group("road_surface")) << cell->name();
        EXPECT_EQ(cell->mesh()->surface(0).material, town.builder->road_material);
    }
    // A layer's pieces lie in the cell that names them, give or take half a road's width.
    for (kv::MeshInstance3D* cell : town.cells("LotFloors")) {
        int i = 0, j = 0;
        // The cell's indices are read back from its name. A cell is 50 m wide, so Cell_1_2 has to
        // start at x = 50 or more and end at z = 150 or less.
        ASSERT_EQ(std::sscanf(cell->name().c_str(), "Cell_%d_%d", &i, &j), 2) << cell->name();
        const kv::Aabb box = cell->mesh()->aabb();
        EXPECT_GE(box.min.x, i * 50.f - 1e-3f) << cell->name();
        EXPECT_LE(box.max.z, (j + 1) * 50.f + 1e-3f) << cell->name();
    }
    for (const char* name : {"GroundMesh", "Asphalt", "Markings", "Sidewalks", "LotFloors", "Plazas"})
        for (kv::MeshInstance3D* cell : town.cells(name))
            EXPECT_EQ(cell->cast_shadow, kv::ShadowCasting::OFF) << name;
    EXPECT_EQ(town.mesh("Island")->cast_shadow, kv::ShadowCasting::OFF);

    // Every triangle faces along its vertices' normal.
    for (const char* name : {"Asphalt", "Markings", "Sidewalks", "Island"}) {
        // The island is a single mesh under its own name; the other layers must first be joined
        // from their cells.
        const kv::Surface s = std::string(name) == "Island" ? town.mesh(name)->mesh()->surface(0) : town.joined(name);
        ASSERT_FALSE(s.indices.empty()) << name;
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const glm::vec3 a = s.positions[s.indices[i]], b = s.positions[s.indices[i + 1]],
                            c = s.positions[s.indices[i + 2]];
            // The cross product points to the side from which the corners run counter-clockwise,
            // so a positive dot product means that winding and normal agree. A triangle without
            // area gives 0 and fails too.
            ASSERT_GT(glm::dot(glm::cross(b - a, c - a), s.normals[s.indices[i]]), 0.f) << name << " " << i;
        }
    }
}

// Whether a triangle of `s` (flat, facing up) lies over the point (x, z).
bool covers(const kv::Surface& s, float x, float z) {
    // `p.y` holds the world z, as it does for the 2D points in the rest of these tests.
    const glm::vec2 p(x, z);
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
        const glm::vec3 a = s.positions[s.indices[i]], b = s.positions[s.indices[i + 1]],
                        c = s.positions[s.indices[i + 2]];
        // Tells on which side of the edge u to v the point lies, by the sign of a cross product; 0
        // means on the line.
        auto side = [&](const glm::vec3& u, const glm::vec3& v) {
            return (v.x - u.x) * (p.y - u.z) - (v.z - u.z) * (p.x - u.x);
        };
        const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
        // Inside means the same side of all three edges. Both signs are accepted, so the winding
        // does not matter, and a point on an edge counts as covered. For (0, 0), (4, 0), (0, 4)
        // and the point (1, 1) the values are 4, 8 and 4.
        if ((d0 >= 0.f && d1 >= 0.f && d2 >= 0.f) || (d0 <= 0.f && d1 <= 0.f && d2 <= 0.f)) return true;
    }
    return false;
}

TEST(WorldBuilder, TheGroundLiesOnlyWhereTheOtherFlatLayersLeaveGaps) {
    const Town& town = default_town();
    const kv::Surface ground = town.joined("GroundMesh");
    std::vector<kv::Surface> layers;
    for (const char* name : {"Asphalt", "Sidewalks", "LotFloors", "Plazas"})
        layers.push_back(town.joined(name));
    layers.push_back(town.mesh("Island")->mesh()->surface(0));
    auto covered = [&](float x, float z) {
        return std::any_of(layers.begin(), layers.end(), [&](const kv::Surface& s) { return covers(s, x, z); });
    };
    // Across the town on a 3 m grid (off the layers' edges): every point has the ground or
    // another layer under it; the ground lies under the town's edges and its centre only.
    int ground_inside = 0;
    // Each axis takes 200 samples from -299.5 to 297.5. The half metre keeps them off edges that
    // lie on whole metres, where two layers would both claim a point.
    for (float x = -299.5f; x < 300.f; x += 3.f) {
        for (float z = -299.5f; z < 300.f; z += 3.f) {
            const bool under_ground = covers(ground, x, z);
            ASSERT_TRUE(under_ground || covered(x, z)) << x << ", " << z;
            // The larger of |x| and |z| measures distance in squares round the centre. The band
            // begins 1 m inside COVERED_HALF_M because the ground is meant to reach that far under
            // the outer roads.
            const bool edge = std::max(std::fabs(x), std::fabs(z)) > WorldBuilder::COVERED_HALF_M - 1.f;
            const bool centre = std::max(std::fabs(x), std::fabs(z)) < WorldBuilder::GROUND_CENTRE_HALF_M;
            // Ground found here lies beneath another layer for nothing, or shows where that layer
            // has a hole; both are wrong away from the edge and the centre.
            if (under_ground && !edge && !centre) ++ground_inside;
        }
    }
    EXPECT_EQ(ground_inside, 0);
    // The ground reaches a metre under the outer roads' edge and lies under the roundabout.
    for (const glm::vec2& p : {glm::vec2(203.5f, 10.f), glm::vec2(-120.f, -203.5f), glm::vec2(0.f, 0.f),
                               glm::vec2(15.f, 9.f), glm::vec2(380.f, -390.f)})
        EXPECT_TRUE(covers(ground, p.x, p.y)) << p.x << ", " << p.y;
}

TEST(WorldBuilder, CentreDashesKeepClearOfJunctionsAndTheCentreRoadsStopInsideTheRing) {
    const kv::Surface marks = default_town().joined("Markings");
    // Dashes are the 0.2 m wide quads at marking height; check their middles along the road.
    int first_dash_found = 0;
    // Takes one quad at a time and recognises its purpose from the size of its bounding box.
    for (size_t q = 0; q + 5 < marks.indices.size(); q += 6) {
        kv::Aabb box;
        for (size_t k = 0; k < 6; ++k)
            box.expand(marks.positions[marks.indices[q + k]]);
        const glm::vec3 size = box.size();
        // A dash is 3 m by 0.2 m along either axis. Crossing bars and the dashes round the ring
        // fail both tests and are skipped.
        const bool along_x = std::fabs(size.x - 3.f) < 1e-3f && std::fabs(size.z - 0.2f) < 1e-3f;
        const bool along_z = std::fabs(size.z - 3.f) < 1e-3f && std::fabs(size.x - 0.2f) < 1e-3f;
        if (!along_x && !along_z) continue;
        const float mid = along_x ? box.center().x : box.center().z;
        // Distance to the nearest crossing line: a dash with its middle at -188.5 rounds to the
        // line at -200 and has a gap of 11.5 m.
        const float gap = std::fabs(mid - 50.f * std::round(mid / 50.f));
        EXPECT_GE(gap, 8.f) << mid;
        const float line = along_x ? box.center().z : box.center().x;
        // Within 1 m of zero this is a centre road, whose dashes must also stop short of the
        // roundabout.
        if (std::fabs(line) < 1.f) {
            EXPECT_GE(std::fabs(mid), 22.f);
        }
        if (std::fabs(box.min.x + 190.f) < 1e-3f && along_x) ++first_dash_found;
    }
    EXPECT_EQ(first_dash_found, 9); // the first dash of each x road runs from -190 to -187

    kv::Aabb asphalt;
    for (const glm::vec3& p : default_town().joined("Asphalt").positions)
        asphalt.expand(p);
    // The outermost roads run along the lines at 200 m and are 5 m wide to either side.
    EXPECT_FLOAT_EQ(asphalt.min.x, -205.f);
    EXPECT_FLOAT_EQ(asphalt.max.z, 205.f);
}

TEST(WorldBuilder, KerbStripsAreCutByTheRing) {
    // Where the ring's outer radius of 18.2 m meets the strip edge 4 m from the axis. That edge
    // lies nearest the axis, so the circle reaches farthest along it and it sets the cut for the
    // whole width.
    const float h = std::sqrt(18.2f * 18.2f - 16.f); // about 17.755
    struct Case {
        // A strip is written as min x, max x, min z, max z.
        glm::vec4 strip;
        std::vector<glm::vec4> pieces;
    };
    const Case cases[] = {
        {{4, 46, 4, 5}, {{h, 46, 4, 5}}},                    // block (4, 4), near edge
        {{4, 5, 4, 46}, {{4, 5, h, 46}}},                    // the same along z
        {{-20, 20, 4, 5}, {{-20, -h, 4, 5}, {h, 20, 4, 5}}}, // loses its middle
        {{-46, -4, -5, -4}, {{-46, -h, -5, -4}}},            // block (3, 3)
        {{55, 95, 4, 5}, {{55, 95, 4, 5}}},                  // out of reach: whole
        {{4, 46, 44, 45}, {{4, 46, 44, 45}}},                // far edge of block (4, 4)
    };
    for (const Case& c : cases) {
        // A cut stays square to the strip. One that starts inside the ring is shortened, one that
        // spans it falls into two, and one that the ring does not reach comes back whole.
        const std::vector<glm::vec4> got = WorldBuilder::clip_strip_to_ring(c.strip);
        // An assertion, so that the loop below cannot read past the expected pieces when the count
        // differs.
        ASSERT_EQ(got.size(), c.pieces.size()) << c.strip.x << " " << c.strip.z;
        for (size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[i][k], c.pieces[i][k], 1e-3f) << i << " " << k;
    }
}

TEST(WorldBuilder, LotLayoutHasFourPlazasAndTheThreeZones) {
    const WorldBuilder& b = *default_town().builder;
    ASSERT_EQ(b.lots.size(), 256u);
    std::set<std::pair<int, int>> plazas;
    int market = 0, centre = 0, outer = 0;
    for (const GridLot& lot : b.lots) {
        if (lot.empty) {
            // The centres are cut to whole numbers so that they can be compared as a set, whatever
            // the order of the lots.
            plazas.insert({int(lot.center.x), int(lot.center.z)});
            EXPECT_EQ(lot.model, "");
        } else {
            EXPECT_NE(lot.model, "");
        }
        // Each comparison adds 0 or 1. A lot has a single zone, and the three totals below add up
        // to 256, so no lot may be left without one of these zones.
        market += lot.zone == "market";
        centre += lot.zone == "center";
        outer += lot.zone == "outer";
    }
    EXPECT_EQ(plazas, (std::set<std::pair<int, int>>{{-15, -15}, {15, -15}, {-15, 15}, {15, 15}}));
    EXPECT_EQ(market, 12 * 4);
    EXPECT_EQ(centre, 12 * 4);
    EXPECT_EQ(outer, 40 * 4);
}

TEST(WorldBuilder, FootprintsStayOnTheirLotsAndOffTheRoads) {
    const WorldBuilder& b = *default_town().builder;
    ASSERT_FALSE(b.footprints.empty());
    for (const GridFootprint& f : b.footprints) {
        // Asserted before the lookup, since the index is used directly in `lots`.
        ASSERT_GE(f.lot, 0);
        const GridLot& lot = b.lots[f.lot];
        EXPECT_FALSE(lot.empty);
        // The limit applies to the longer side, and `half` is only half of it.
        EXPECT_LE(std::max(f.half.x, f.half.y) * 2.f, WorldBuilder::MAX_FOOTPRINT_M + 1e-3f);
        // Inside the lot's square, so never on a road, a kerb or the ring.
        EXPECT_LE(f.center.x + f.half.x, lot.center.x + 10.f + 1e-3f) << f.model << " " << f.lot;
        EXPECT_GE(f.center.x - f.half.x, lot.center.x - 10.f - 1e-3f) << f.model << " " << f.lot;
        // The footprint is two-dimensional: its y is the world's z, so it is compared with the lot
        // centre's z.
        EXPECT_LE(f.center.y + f.half.y, lot.center.z + 10.f + 1e-3f) << f.model << " " << f.lot;
        EXPECT_GE(f.center.y - f.half.y, lot.center.z - 10.f - 1e-3f) << f.model << " " << f.lot;
        for (int k = 0; k <= 8; ++k) {
            // Runs over the nine grid lines from -200 to 200. A road takes 5 m on each side of its
            // line, so the limits for the line at 50 are 45 and 55.
            const float line = (k - 4) * 50.f;
            EXPECT_TRUE(f.center.x + f.half.x <= line - 5.f || f.center.x - f.half.x >= line + 5.f ||
                        f.center.y + f.half.y <= line - 5.f || f.center.y - f.half.y >= line + 5.f);
        }
    }
}

TEST(WorldBuilder, StallLotsHoldSixFacingStallsAndMarketEdgesFaceTheStreet) {
    const WorldBuilder& b = *default_town().builder;
    int stall_lots = 0;
    for (int i = 0; i < int(b.lots.size()); ++i) {
        const GridLot& lot = b.lots[i];
        // These two rows look at each other across the road at z = -100. Forward is -z at yaw 0,
        // so the row on the low side has to turn by PI to look towards +z.
        if (lot.zone == "market" && lot.block.y == 1 && lot.lot.y == 1) {
            EXPECT_FLOAT_EQ(lot.yaw, PI);
        }
        if (lot.zone == "market" && lot.block.y == 2 && lot.lot.y == 0) {
            EXPECT_FLOAT_EQ(lot.yaw, 0.f);
        }
        if (lot.model != "market_stall") continue;
        ++stall_lots;
        std::vector<glm::vec2> offsets;
        // Footprints are searched by lot index and kept in build order, which the comparison below
        // depends on.
        for (const GridFootprint& f : b.footprints)
            if (f.lot == i) offsets.push_back(f.center - glm::vec2(lot.center.x, lot.center.z));
        ASSERT_EQ(offsets.size(), 6u);
        const float xs[2] = {-4.5f, 4.5f}, zs[3] = {-6.2f, 0.f, 6.2f};
        for (int k = 0; k < 6; ++k) {
            // The stalls come one column after the other with three rows in each: k = 4 is the
            // second column, middle row, at (4.5, 0).
            EXPECT_NEAR(offsets[k].x, xs[k / 3], 1e-4f);
            EXPECT_NEAR(offsets[k].y, zs[k % 3], 1e-4f);
        }
        // The name holds the lot, the column and the row, so this is the middle stall of the left
        // column.
        auto* left = b.find_child("Lots")->find_child_as<kv::Node3D>(kv::str_format("Stall_%d_0_1", i));
        auto* right = b.find_child("Lots")->find_child_as<kv::Node3D>(kv::str_format("Stall_%d_1_1", i));
        ASSERT_TRUE(left && right);
        EXPECT_NEAR(left->forward().x, 1.f, 1e-4f); // the columns face each other
        EXPECT_NEAR(right->forward().x, -1.f, 1e-4f);
    }
    EXPECT_GT(stall_lots, 0);
}

TEST(WorldBuilder, AwningsHangOverTheFrontOfMarketBuildingsWithTheOuterEdgeHigher) {
    const WorldBuilder& b = *default_town().builder;
    int seen = 0;
    for (int i = 0; i < int(b.lots.size()); ++i) {
        const GridLot& lot = b.lots[i];
        auto* awning = b.find_child("Lots")->find_child_as<kv::MeshInstance3D>(kv::str_format("Awning_%d", i));
        // Tests both ways: each market building_c has an awning, and no other lot has one.
        ASSERT_EQ(awning != nullptr, lot.zone == "market" && lot.model == "building_c") << i;
        if (!awning) continue;
        ++seen;
        // The direction the lot faces, from its yaw: -z at 0 and +z at PI.
        const glm::vec3 front(-std::sin(lot.yaw), 0.f, -std::cos(lot.yaw));
        EXPECT_NEAR(glm::distance(awning->position(), lot.center + 8.6f * front + glm::vec3(0, 3.1f, 0)), 0.f, 1e-4f);
        const glm::mat4& t = awning->transform();
        // The awning's own -z points away from the building, so the point at -0.95 is on the
        // street side. Passing both points through the full transform brings in the tilt.
        const float outer = (t * glm::vec4(0, 0, -0.95f, 1)).y, inner = (t * glm::vec4(0, 0, 0.95f, 1)).y;
        EXPECT_GT(outer, inner);
        // The two awning colours alternate by lot index, even and odd.
        EXPECT_EQ(awning->material_override, ModelLibrary::pal(i % 2 == 0 ? "pal_awning_a" : "pal_awning_b"));
    }
    EXPECT_GT(seen, 0);
}

TEST(WorldBuilder, FallbackBuildingsFitTheirLotsWithSmallOffsets) {
    // The sizes below belong to the fallback model alone; a loaded model file brings its own
    // dimensions.
    if (ModelLibrary::has_model("building_a")) GTEST_SKIP() << "a model file replaces the stand-in";
    const WorldBuilder& b = *default_town().builder;
    int seen = 0;
    for (const GridFootprint& f : b.footprints) {
        if (f.model != "building_a") continue;
        ++seen;
        const GridLot& lot = b.lots[f.lot];
        EXPECT_FLOAT_EQ(f.half.x, 9.f);
        EXPECT_FLOAT_EQ(f.half.y, 9.f);
        // With a half size of 9 m and a shift of at most 0.5 m, the building reaches 9.5 m from
        // the lot's centre, within the 10 m that the lot allows.
        EXPECT_LE(std::fabs(f.center.x - lot.center.x), 0.5f + 1e-4f);
        EXPECT_LE(std::fabs(f.center.y - lot.center.z), 0.5f + 1e-4f);
        auto* node = b.find_child("Lots")->find_child_as<kv::Node3D>(kv::str_format("Lot_%d_building_a", f.lot));
        ASSERT_NE(node, nullptr);
        // The length of the matrix's first column is the scale along x.
        EXPECT_NEAR(glm::length(glm::vec3(node->transform()[0])), 1.f, 1e-5f); // scale 1
    }
    EXPECT_GT(seen, 0);
}

// Every instance of the batches of one (model, part), as world transforms.
std::vector<glm::mat4> batched(const WorldBuilder& b, const std::string& model, const std::string& part = "") {
    std::vector<glm::mat4> out;
    // Gives "Batch_palm_" without a part and "Batch_streetlight|Lamp_" with one. The shadow copies
    // start with "BatchShadow_" and do not match, so nothing is counted twice.
    const std::string prefix = "Batch_" + model + (part.empty() ? "_" : "|" + part + "_");
    for (const auto& c : b.find_child("Batches")->children()) {
        auto* mm = dynamic_cast<kv::MultiMeshInstance3D*>(c.get());
        if (!mm || c->name().rfind(prefix, 0) != 0) continue;
        for (size_t i = 0; i < mm->multimesh()->instance_count(); ++i)
            out.push_back(mm->global_transform() * mm->multimesh()->instance_transform(i));
    }
    return out;
}

TEST(WorldBuilder, StreetLampsAlternateSidesKeepClearOfTheRingAndFeedTheGlow) {
    const Town& town = default_town();
    const WorldBuilder& b = *town.builder;
    const auto lights = town.props_named("Streetlight_");
    // Kept in placement order, which has to match the order of lamp_heads for the comparison by
    // index further down.
    ASSERT_EQ(lights.size(), 92u);
    ASSERT_EQ(b.lamp_heads().size(), 92u);
    for (size_t i = 0; i < lights.size(); ++i) {
        const glm::vec3 p = lights[i]->position();
        EXPECT_FLOAT_EQ(p.y, WorldBuilder::SIDEWALK_Y);
        EXPECT_GE(glm::length(glm::vec2(p.x, p.z)), 26.f);
        EXPECT_TRUE(lights[i]->is_in_group("streetlight"));
        // A lamp faces the road it stands beside.
        const glm::vec3 f = lights[i]->forward();
        // A lamp that faces along x stands beside a road running along z, so its x tells how far
        // it is from the road's line; otherwise its z does.
        const float across = std::fabs(f.x) > 0.5f ? p.x : p.z;
        EXPECT_NEAR(std::fabs(across - 50.f * std::round(across / 50.f)), 4.5f, 1e-3f);
        // The offset from the line and the facing must have opposite signs: a lamp at +4.5 looks
        // towards the negative side, where the road is.
        EXPECT_LT((across - 50.f * std::round(across / 50.f)) * (std::fabs(f.x) > 0.5f ? f.x : f.z), 0.f);
    }
    // The first road (along x at z = -100): sides +, -, +, ...
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(lights[i]->position().z, -100.f + (i % 2 == 0 ? 4.5f : -4.5f));
    // The heads are drawn instanced in the lamps' group, glowing with the shared lamp material.
    ASSERT_FALSE(b.streetlight_lamps.empty());
    // The lamps are spread over several batches, so the instances are added up and not the nodes.
    size_t heads = 0;
    for (kv::VisualInstance3D* lamp : b.streetlight_lamps) {
        EXPECT_TRUE(lamp->is_in_group("street_lamps"));
        EXPECT_EQ(lamp->material_override, b.lamp_material);
        heads += static_cast<kv::MultiMeshInstance3D*>(lamp)->multimesh()->instance_count();
    }
    EXPECT_EQ(heads, 92u);
    auto* glow = b.find_child_as<LampGlow>("LampGlow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->instance_count(), b.lamp_heads().size()); // one pool and halo per lamp head
    // Each glow sits in the head of the lamp drawn there.
    const kv::Aabb head_box = ModelLibrary::merged_mesh("streetlight", "Lamp")->aabb();
    // Batches are grouped by cell, so their order differs from that of the lamps. Each head is
    // therefore looked for among all drawn copies.
    const std::vector<glm::mat4> drawn = batched(b, "streetlight", "Lamp");
    ASSERT_EQ(drawn.size(), 92u);
    for (size_t i = 0; i < lights.size(); ++i) {
        const glm::vec3 head = b.lamp_heads()[i];
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const glm::mat4& t) {
            // The box is moved to where this copy is drawn and then widened by 1 mm to absorb
            // rounding.
            const kv::Aabb box = head_box.transformed(t).grown(1e-3f);
            return glm::all(glm::greaterThanEqual(head, box.min)) && glm::all(glm::lessThanEqual(head, box.max));
        })) << i;
        EXPECT_GT(head.y, 6.f);
    }
}

// Compares two accounts of the same objects: the placed nodes, which carry position and groups,
// and the batches that draw them. Equal counts and a match for every node rule out missing and
// surplus copies.
TEST(WorldBuilder, StaticModelsDrawInBatchesOfACellEachHoldingEveryPlacedCopy) {
    const Town& town = default_town();
    const WorldBuilder& b = *town.builder;
    struct Case {
        std::string model, part;
        std::vector<kv::Node3D*> placed;
    };
    std::vector<Case> cases = {{"streetlight", "Pole", town.props_named("Streetlight_")},
                               {"palm", "", town.props_named("Palm_")},
                               {"barrier", "", town.props_named("Barrier_")}};
    // Stalls stand under "Lots" and not under "Props", so their nodes are collected separately.
    Case stalls{"market_stall", "", {}};
    for (const auto& n : b.find_child("Lots")->children())
        if (kv::starts_with(n->name(), "Stall_")) stalls.placed.push_back(static_cast<kv::Node3D*>(n.get()));
    cases.push_back(stalls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_FALSE(c.placed.empty());
        const std::vector<glm::mat4> drawn = batched(b, c.model, c.part);
        ASSERT_EQ(drawn.size(), c.placed.size());
        for (kv::Node3D* n : c.placed) {
            // The placed node holds nothing to draw: its copy is in a batch, where it stands.
            EXPECT_EQ(n->child_count(), 0u) << n->name();
            const glm::mat4 t = n->global_transform();
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const glm::mat4& d) {
                // Column 3 compares the position and column 0 the turn and scale, so a copy drawn
                // in the right place but turned wrongly does not match.
                return glm::distance(glm::vec3(d[3]), glm::vec3(t[3])) < 1e-4f &&
                       glm::distance(glm::vec3(d[0]), glm::vec3(t[0])) < 1e-4f;
            })) << n->name();
        }
    }
    // A batch holds the copies of one cell of the ground, and is drawn while any of them is
    // within the far-cull distance; its shadow-only twin casts for the same copies, in or out
    // of view.
    const kv::Node* holder = b.find_child("Batches");
    for (const auto& c : holder->children()) {
        auto* mm = dynamic_cast<kv::MultiMeshInstance3D*>(c.get());
        ASSERT_NE(mm, nullptr);
        EXPECT_TRUE(mm->is_in_group(WorldBuilder::GROUP_FAR_CULL));
        const bool shadow = mm->name().rfind("BatchShadow_", 0) == 0;
        EXPECT_EQ(mm->cast_shadow, shadow ? kv::ShadowCasting::SHADOWS_ONLY : kv::ShadowCasting::OFF) << mm->name();
        if (!shadow) {
            // Dropping the six characters of "Batch_" leaves the rest of the name, which the twin
            // shares: "Batch_palm_x" goes with "BatchShadow_palm_x".
            auto* twin = holder->find_child_as<kv::MultiMeshInstance3D>("BatchShadow_" + mm->name().substr(6));
            ASSERT_NE(twin, nullptr) << mm->name();
            EXPECT_EQ(twin->multimesh()->instance_count(), mm->multimesh()->instance_count());
            EXPECT_EQ(twin->multimesh()->mesh->triangle_count(), mm->multimesh()->mesh->triangle_count());
            EXPECT_EQ(twin->visibility_range_end_m, mm->visibility_range_end_m);
            EXPECT_EQ(twin->visibility_range_end_margin_m, mm->visibility_range_end_margin_m);
        }
        const auto& multimesh = *mm->multimesh();
        // The first copy decides the cell that all others have to share.
        const glm::vec3 first = (mm->global_transform() * multimesh.instance_transform(0))[3];
        for (size_t i = 0; i < multimesh.instance_count(); ++i) {
            const glm::vec3 p = (mm->global_transform() * multimesh.instance_transform(i))[3];
            // Floor, not truncation, so that x = -1 falls in cell -1 and not in cell 0 with the
            // positive side.
            EXPECT_EQ(std::floor(p.x / WorldBuilder::BATCH_CELL_M), std::floor(first.x / WorldBuilder::BATCH_CELL_M));
            EXPECT_EQ(std::floor(p.z / WorldBuilder::BATCH_CELL_M), std::floor(first.z / WorldBuilder::BATCH_CELL_M));
            // As far as a copy standing alone would be drawn, measured to its bounds centre.
            const glm::vec3 centre = mm->local_aabb().transformed(mm->global_transform()).center();
            // The centre of this copy's own bounds, which may lie away from its origin when the
            // model is not centred on it.
            const glm::vec3 copy =
                multimesh.mesh->aabb().transformed(mm->global_transform() * multimesh.instance_transform(i)).center();
            // The batch is culled by the distance to its middle, so its range must grow by the
            // copy's offset from there. A copy 20 m from the middle needs 20 m more than it would
            // alone, or it would vanish too early with its batch.
            EXPECT_GE(mm->visibility_range_end_m + mm->visibility_range_end_margin_m,
                      WorldBuilder::FAR_CULL_M + WorldBuilder::FAR_CULL_MARGIN_M +
                          glm::length(glm::vec2(copy.x - centre.x, copy.z - centre.z)) - 1e-3f);
        }
    }
}

// Triangles a tree draws in view (every mesh but shadow-only ones).
size_t drawn_triangles(const kv::Node& n) {
    size_t total = 0;
    auto* mi = dynamic_cast<const kv::MeshInstance3D*>(&n);
    // Shadow-only meshes are left out, because a placed building may keep them while its visible
    // triangles move to the cell mesh.
    if (mi && mi->mesh() && mi->cast_shadow != kv::ShadowCasting::SHADOWS_ONLY) total += mi->mesh()->triangle_count();
    for (const auto& c : n.children())
        total += drawn_triangles(*c);
    return total;
}

TEST(WorldBuilder, BuildingsAndAwningsDrawFromTheMeshesOfTheirCells) {
    const WorldBuilder& b = *default_town().builder;
    // Each lot's building and awning keeps its node and draws nothing in view itself; the
    // cells draw every triangle they drew.
    size_t expected = 0;
    int buildings = 0;
    for (int i = 0; i < int(b.lots.size()); ++i) {
        const GridLot& lot = b.lots[i];
        // Plaza lots have no building, and stalls are drawn by the batches instead.
        if (lot.empty || lot.model == "market_stall") continue;
        const kv::Node* node = b.find_child("Lots")->find_child(kv::str_format("Lot_%d_%s", i, lot.model.c_str()));
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(drawn_triangles(*node), 0u) << node->name();
        // Counts the triangles on a fresh copy of the model, since the placed node has already
        // given up its visible meshes.
        expected += drawn_triangles(*ModelLibrary::instantiate(lot.model, false));
        if (const kv::Node* awning = b.find_child("Lots")->find_child(kv::str_format("Awning_%d", i))) {
            EXPECT_EQ(drawn_triangles(*awning), 0u);
            // An awning is expected to be a box: six faces of two triangles.
            expected += 12;
        }
        ++buildings;
    }
    ASSERT_GT(buildings, 0);
    const kv::Node* cells = b.find_child("Cells");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(drawn_triangles(*cells), expected);
    // A cell is drawn as far as the building farthest from its middle would be alone.
    for (const auto& c : cells->children()) {
        auto* cell = dynamic_cast<const kv::MeshInstance3D*>(c.get());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->cast_shadow, kv::ShadowCasting::OFF);
        EXPECT_TRUE(cell->is_in_group(WorldBuilder::GROUP_FAR_CULL));
        const glm::vec3 size = cell->local_aabb().size();
        // The extra range is half the diagonal of the cell's bounds on the ground. A cell
        // measuring 60 by 80 m is drawn 50 m farther than a single building.
        EXPECT_FLOAT_EQ(cell->visibility_range_end_m + cell->visibility_range_end_margin_m,
                        WorldBuilder::FAR_CULL_M + WorldBuilder::FAR_CULL_MARGIN_M +
                            0.5f * glm::length(glm::vec2(size.x, size.z)));
    }
}

TEST(WorldBuilder, PalmsStandOnAllowedSpotsAndOnePerPlaza) {
    const auto palms = default_town().props_named("Palm_");
    ASSERT_GT(palms.size(), 4u);
    std::set<std::pair<int, int>> plaza_palms;
    for (kv::Node3D* palm : palms) {
        EXPECT_TRUE(palm->is_in_group("palm"));
        const glm::vec3 p = palm->position();
        EXPECT_GT(glm::length(glm::vec2(p.x, p.z)), 21.f);
        // Only palms 20 m from the centre on both axes belong to a plaza. The set then shows that
        // each of the four corners has one, while two palms on one corner would still count once.
        if (std::fabs(std::fabs(p.x) - 20.f) < 1e-3f && std::fabs(std::fabs(p.z) - 20.f) < 1e-3f)
            plaza_palms.insert({int(p.x), int(p.z)});
        // Palms are scaled at random; the length of the first column gives the factor without the
        // turn.
        const float scale = glm::length(glm::vec3(palm->transform()[0]));
        EXPECT_GE(scale, 0.9f - 1e-4f);
        EXPECT_LE(scale, 1.15f + 1e-4f);
    }
    EXPECT_EQ(plaza_palms, (std::set<std::pair<int, int>>{{-20, -20}, {20, -20}, {-20, 20}, {20, 20}}));
}

TEST(WorldBuilder, BillboardsTakeTheDesignSequenceAndTheirFaceMaterials) {
    const WorldBuilder& b = *default_town().builder;
    ASSERT_GE(b.tall_candidates().size(), 6u);
    ASSERT_EQ(b.billboards.size(), 9u);
    ASSERT_EQ(b.billboard_face_materials.size(), 4u);
    // Each entry is an index into the four face materials, so none may exceed 3.
    EXPECT_EQ(b.billboard_designs, (std::vector<int>{0, 1, 2, 0, 3, 1, 0, 2, 3}));
    for (size_t i = 0; i < b.billboards.size(); ++i) {
        EXPECT_EQ(b.billboards[i]->name(), kv::str_format("Billboard_%d", int(i)));
        EXPECT_TRUE(b.billboards[i]->is_in_group("billboard"));
        kv::MeshInstance3D* face = WorldBuilder::billboard_face(*b.billboards[i]);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->material_override, b.billboard_face_materials[b.billboard_designs[i]]);
    }
    // Roof boards stand on the roof of their building, turned with it.
    for (int n = 0; n < 6; ++n) {
        // The first six boards take the first six tall candidates in order, and the remaining
        // three stand on the ground.
        const int lot_index = b.tall_candidates()[n];
        const GridLot& lot = b.lots[lot_index];
        const glm::vec3 p = b.billboards[n]->position();
        const auto f = std::find_if(b.footprints.begin(), b.footprints.end(),
                                    [&](const GridFootprint& g) { return g.lot == lot_index; });
        ASSERT_NE(f, b.footprints.end());
        // The footprint's position in its list is used as the index of its collision box. This
        // holds only while the builder adds one box per footprint in the same order.
        const StaticBody::Shape& box = b.buildings_body()->shapes()[f - b.footprints.begin()];
        // The roof is the top of the collision box: its centre plus half its height.
        EXPECT_NEAR(p.y, box.center.y + box.size.y / 2.f, 1e-4f);
        if (lot.model == "building_a" && !ModelLibrary::has_model("building_a")) {
            EXPECT_NEAR(p.y, 14.1f, 1e-4f);
        }
        EXPECT_FLOAT_EQ(p.x, lot.center.x);
        // Compares the cosine of the difference, so that angles a full turn apart count as equal.
        EXPECT_NEAR(std::cos(b.billboards[n]->yaw() - lot.yaw), 1.f, 1e-5f);
    }
    EXPECT_EQ(b.billboards[6]->position(), glm::vec3(-90, 0, 209));
    EXPECT_EQ(b.billboards[8]->position(), glm::vec3(-209, 0, 70));
    auto* views = b.find_child("BillboardViewports");
    ASSERT_NE(views, nullptr);
    // One viewport for each design, not for each board; boards with the same design share a face.
    EXPECT_EQ(views->child_count(), 4u);
}

TEST(WorldBuilder, BarriersStandInRowsOfThreeOnARoadLeavingEachSpot) {
    const auto barriers = default_town().props_named("Barrier_");
    // Asserted first, because the loop reads three barriers at a time and depends on each row
    // being complete and in order.
    ASSERT_EQ(barriers.size() % 3, 0u);
    ASSERT_GE(barriers.size(), 3u);
    for (size_t i = 0; i < barriers.size(); i += 3) {
        const glm::vec3 a = barriers[i]->position(), m = barriers[i + 1]->position(), c = barriers[i + 2]->position();
        EXPECT_NEAR(glm::length(m - a), 3.4f, 1e-3f);
        EXPECT_NEAR(glm::length(c - m), 3.4f, 1e-3f);
        EXPECT_FLOAT_EQ(m.y, WorldBuilder::ROAD_Y);
        // On a centre line, with the barrier's length along the road.
        const bool along_x = std::fabs(c.x - a.x) > 1.f;
        const float across = along_x ? m.z : m.x;
        EXPECT_NEAR(across, 50.f * std::round(across / 50.f), 1e-3f);
        // The barrier's own x axis is its long side, normalised so that a scale does not matter.
        const glm::vec3 length_axis = glm::normalize(glm::vec3(barriers[i]->transform()[0]));
        // The absolute value allows a barrier to be turned either way along the road.
        EXPECT_NEAR(std::fabs(along_x ? length_axis.x : length_axis.z), 1.f, 1e-4f);
    }
}

TEST(WorldBuilder, TheSameSeedBuildsTheSameTownAndAnotherSeedAnotherOne) {
    Town a(20261106), again(20261106), other(7);
    EXPECT_EQ(town_digest(a), town_digest(again));
    // The default town was built without a seed, so this also pins down which seed the default
    // stands for.
    EXPECT_EQ(town_digest(a), town_digest(default_town()));
    EXPECT_NE(town_digest(a), town_digest(other));
    EXPECT_EQ(other.builder->world_seed, 7);

    // Rebuilding replaces the town: same nodes, and the old colliders leave the collision world.
    const size_t colliders = a.physics.collider_count();
    const size_t children = a.builder->child_count();
    a.builder->build();
    EXPECT_EQ(town_digest(a), town_digest(again));
    EXPECT_EQ(a.physics.collider_count(), colliders);
    EXPECT_EQ(a.builder->child_count(), children);
    EXPECT_NE(a.builder->find_child("Lots"), nullptr); // not "Lots2"
}

TEST(WorldBuilder, CollidersAreRegisteredOnTheStaticLayer) {
    const Town& town = default_town();
    // Every collider in the world must come from a body directly under the builder, and every
    // shape of those bodies must be registered.
    EXPECT_EQ(town.physics.collider_count(), collider_shapes(town));
    // Footprints, six per stall lot included; 92 lamps, the palms, the island, 3 boards, barriers.
    EXPECT_EQ(town.builder->buildings_body()->shapes().size(), town.builder->footprints.size());
    const size_t props = 92 + town.props_named("Palm_").size() + 1 + 3 + town.props_named("Barrier_").size();
    // Any prop that collides adds one shape, so a new kind of prop with a collider has to be added
    // to the sum above.
    EXPECT_EQ(town.builder->prop_colliders()->shapes().size(), props);

    struct Ray {
        const char* what;
        glm::vec3 from, to;
        glm::vec3 hit;
    };
    const Ray rays[] = {
        {"ground top", {30, 10, 0}, {30, -10, 0}, {30, 0, 0}},
        {"east wall", {200, 1, 0}, {230, 1, 0}, {215, 1, 0}},
        {"west wall", {-200, 1, 0}, {-230, 1, 0}, {-215, 1, 0}},
        {"north wall", {0, 1, 200}, {0, 1, 230}, {0, 1, 215}},
        {"island", {0, 1, -14}, {0, 1, 0}, {0, 1, -9.6f}},
        {"turned board, across", {-205, 2.5f, 72}, {-213, 2.5f, 72}, {-208.6f, 2.5f, 72}},
    };
    for (const Ray& r : rays) {
        // The last argument is the layer mask; 1 selects the static layer.
        auto hit = town.physics.intersect_ray(r.from, r.to, 1);
        ASSERT_TRUE(hit.has_value()) << r.what;
        // The tolerance is 2 cm. The turned board's face lies at -208.6, its centre at -209 plus
        // half its depth of 0.8 m.
        EXPECT_NEAR(glm::distance(hit->position, r.hit), 0.f, 0.02f) << r.what;
        EXPECT_EQ(hit->collider.layer, 1u) << r.what;
    }
    // The board at (-209, 0, 70) is only 0.8 m deep along x.
    EXPECT_FALSE(town.physics.intersect_ray({-207.5f, 2.5f, 60}, {-207.5f, 2.5f, 80}, 1).has_value());

    // A building's box reaches the top of its footprint's model.
    const GridFootprint& f = town.builder->footprints.front();
    auto roof = town.physics.intersect_ray({f.center.x, 100, f.center.y}, {f.center.x, -1, f.center.y}, 1);
    ASSERT_TRUE(roof.has_value());
    // The ray comes down from above the middle of the building. A hit at height 0 would mean that
    // it met only the ground.
    EXPECT_GT(roof->position.y, 1.f);
}

TEST(WorldBuilder, CrowdIsBuiltFromTheFootprints) {
    const WorldBuilder& b = *default_town().builder;
    auto* crowd = b.find_child_as<Crowd>("Crowd");
    ASSERT_NE(crowd, nullptr);
    int stall_lots = 0;
    for (const GridLot& lot : b.lots)
        stall_lots += lot.model == "market_stall";
    // Five people for each stall lot and 36 others, capped at 150. Ten stall lots give 86, and the
    // cap takes effect from 23 lots, where the sum would be 151.
    EXPECT_EQ(crowd->person_count(), std::min(150, 5 * stall_lots + 36));
    // Its groups are far-culled as the street furniture is, as far as their farthest person.
    for (const kv::MultiMeshInstance3D* group : crowd->groups()) {
        EXPECT_TRUE(group->is_in_group(WorldBuilder::GROUP_FAR_CULL)) << group->name();
        const glm::vec3 size = group->local_aabb().size();
        // As with the building cells, half the diagonal of the group's bounds is added, so the
        // farthest person does not disappear before a lone prop would.
        EXPECT_FLOAT_EQ(group->visibility_range_end_m + group->visibility_range_end_margin_m,
                        WorldBuilder::FAR_CULL_M + WorldBuilder::FAR_CULL_MARGIN_M +
                            0.5f * glm::length(glm::vec2(size.x, size.z)));
    }
}

TEST(WorldBuilder, PlacedModelsStopBeingDrawnBeyondTheFarCull) {
    const Town& town = default_town();
    std::vector<kv::MeshInstance3D*> meshes;
    // A std::function, because the lambda has to call itself to reach meshes at any depth.
    std::function<void(kv::Node&)> walk = [&](kv::Node& n) {
        if (auto* m = dynamic_cast<kv::MeshInstance3D*>(&n)) meshes.push_back(m);
        for (const auto& c : n.children())
            walk(*c);
    };
    walk(*town.builder->find_child("Lots"));
    walk(*town.props());
    walk(*town.builder->find_child("Monument"));
    ASSERT_FALSE(meshes.empty());
    for (kv::MeshInstance3D* m : meshes) {
        // Written as plain numbers and not as the builder's constants, so a change to the far-cull
        // distance is noticed here.
        EXPECT_FLOAT_EQ(m->visibility_range_end_m, 180.f) << m->path();
        EXPECT_FLOAT_EQ(m->visibility_range_end_margin_m, 8.f) << m->path();
        EXPECT_TRUE(m->is_in_group("far_cull")) << m->path();
    }
}

TEST(WorldBuilder, EveryBlockOfFlatsHidesWhatIsBehindItWithABoxInsideItsFootprint) {
    const Town& town = default_town();
    size_t blocks = 0, boxes = 0;
    for (const GridFootprint& f : town.builder->footprints)
        if (f.model == "building_a" || f.model == "building_b" || f.model == "building_c") ++blocks;
    for (kv::MeshInstance3D* cell : town.cells("Cells")) {
        // A cell may have no occluder list; the totals at the end make sure that enough boxes were
        // found elsewhere.
        if (!cell->occluders) continue;
        for (const kv::OccluderBox& o : *cell->occluders) {
            ++boxes;
            // The solid's corners, from the box's own frame to the world.
            kv::Aabb solid;
            for (int i = 0; i < 8; ++i) {
                glm::vec3 p = o.center;
                // Bit k of i selects the maximum or the minimum along axis k: i = 5 takes the
                // maximum on axes 0 and 2 and the minimum on axis 1. `half[k]` is normalised
                // because only its direction is needed; the lengths come from `solid`.
                for (int k = 0; k < 3; ++k)
                    p += glm::normalize(o.half[k]) * ((i >> k) & 1 ? o.solid.max[k] : o.solid.min[k]);
                solid.expand(glm::vec3(cell->global_transform() * glm::vec4(p, 1.f)));
            }
            // The whole box must fit within one footprint, with 1 mm for rounding. A box that
            // reached past the walls could hide things that are in plain view.
            const auto inside = std::find_if(
                town.builder->footprints.begin(), town.builder->footprints.end(), [&](const GridFootprint& f) {
                    return solid.min.x >= f.center.x - f.half.x - 1e-3f &&
                           solid.max.x <= f.center.x + f.half.x + 1e-3f &&
                           solid.min.z >= f.center.y - f.half.y - 1e-3f && solid.max.z <= f.center.y + f.half.y + 1e-3f;
                });
            EXPECT_NE(inside, town.builder->footprints.end()) << cell->name();
            EXPECT_GE(solid.min.y, WorldBuilder::LOT_FLOOR_Y - 1e-3f);
        }
    }
    EXPECT_GT(blocks, 0u);
    // At least one box for each block; a building may have more than one.
    EXPECT_GE(boxes, blocks);
}

TEST(WorldBuilder, HandsTheGraphToTheSessionAndSignalsTheBuild) {
    test::SessionHarness session;
    kv::PhysicsWorld physics;
    auto* builder = session.tree().root()->add_new_child<WorldBuilder>(&physics);
    int built = 0;
    // Connected before build, since the signal is sent during that call.
    builder->built.connect([&] { ++built; });
    builder->build(3);
    EXPECT_EQ(built, 1);
    // Compares the shared graph itself: the session must hold the builder's own graph, not another
    // one with the same contents.
    EXPECT_EQ(session.game().road_graph(), builder->graph);
    // Locals are destroyed in reverse order, so `physics` would go before the session's tree and
    // leave the builder's bodies with a dead collision world.
    session.tree().root()->remove_child(builder); // before the collision world goes
}

TEST(WorldBuilder, BoundaryWallsCloseTheTownAtTheWorldWall) {
    // No collision world is passed, as only the shapes are examined here.
    auto walls = WorldBuilder::create_boundary_walls(nullptr);
    EXPECT_EQ(walls->name(), "BoundaryWalls");
    ASSERT_EQ(walls->shapes().size(), 4u);
    for (const StaticBody::Shape& s : walls->shapes()) {
        EXPECT_FLOAT_EQ(s.size.y, 30.f);
        EXPECT_FLOAT_EQ(s.center.y, 15.f);
        // The thin side tells which axis the wall closes: a wall thinner in x stands at the east
        // or west end.
        const bool x_wall = s.size.x < s.size.z;
        const float centre = x_wall ? s.center.x : s.center.z;
        const float thick = x_wall ? s.size.x : s.size.z;
        // The inner face, not the middle of the wall, has to stand at 215 m; that is the centre's
        // distance less half the thickness.
        EXPECT_FLOAT_EQ(std::fabs(centre) - thick / 2.f, 215.f);
        // The inner faces are 430 m apart, so each wall runs 6 m past them at both ends and the
        // corners stay closed.
        EXPECT_FLOAT_EQ(x_wall ? s.size.z : s.size.x, 442.f);
    }
}

} // namespace
} // namespace korvane
