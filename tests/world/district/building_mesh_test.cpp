// BuildingMesh: ring clean-up and skipped records, walls and roofs (flat, tin, gable, concave,
// fallbacks), colours by kind and character, the facade vertex contract and collision faces.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "src/world/district/building_mesh.h"
#include "src/world/district/facade_layout.h"

namespace korvane {
namespace {

using B = BuildingMesh;

BuildingRecord building(GroundRing ring, double h, int kind = 2, int roof = 0, int seed = 0, int flags = 0) {
    BuildingRecord b;
    b.ring = std::move(ring);
    b.height_m = h;
    b.kind = kind;
    b.roof = roof;
    b.color_seed = seed;
    b.flags = flags;
    return b;
}

GroundRing rect(float w, float d, float x0 = 0.f, float z0 = 0.f) {
    return {{x0, z0}, {x0 + w, z0}, {x0 + w, z0 + d}, {x0, z0 + d}};
}

const kv::Surface& surface(const B::Result& r) {
    EXPECT_TRUE(r.mesh);
    return r.mesh->surface(0);
}

int code_of(const glm::vec4& colour) { return int(std::floor(colour.a * 255.f)); }

float max_y(const std::vector<glm::vec3>& pts) {
    float m = -1e9f;
    for (const glm::vec3& p : pts)
        m = std::max(m, p.y);
    return m;
}

// Summed area of the roof triangles (uv.y below 0), seen from above.
double roof_area(const kv::Surface& s) {
    double a = 0.0;
    for (size_t i = 0; i < s.positions.size(); i += 3)
        if (s.uvs[i].y < 0.f) {
            const glm::vec3 e1 = s.positions[i + 1] - s.positions[i], e2 = s.positions[i + 2] - s.positions[i];
            a += std::abs(double(e1.x) * e2.z - double(e1.z) * e2.x) / 2.0;
        }
    return a;
}

TEST(BuildingMesh, RecordsAreCleanedCountedAndSkipped) {
    const std::vector<BuildingRecord> batch = {
        building({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 6.0),               // closing repeat: built once
        building({{0, 0}, {4, 0}, {4.003f, 0.002f}}, 6.0),                     // two points weld: 2 left
        building(rect(4, 4), 0.0),                                             // no height
        building(rect(4, 4), NAN),                                             // no height
        building(rect(0.05f, 0.05f), 6.0),                                     // below the smallest area
        building({{0, 0}, {NAN, 1}, {4, 4}, {0, 4}}, 6.0),                     // non-finite point
        building(rect(4, 4), 6.0, B::KIND_HOUSE, 0, 0, B::FLAG_LANDMARK_SWAP), // a landmark stands here
        building(rect(4, 4, 10, 0), 6.0, B::KIND_LANDMARK_SWAP),               // kind 5 without the flag
    };
    const B::Result r = B::build(batch);
    EXPECT_EQ(r.stats.buildings, 2);
    EXPECT_EQ(r.stats.skipped_invalid, 5);
    EXPECT_EQ(r.stats.skipped_swap, 1);
    EXPECT_EQ(r.stats.roof_fallbacks, 0);
    // Each box: 4 walls of 2 triangles and a roof fan of 2.
    EXPECT_EQ(r.stats.triangles, 20);
    const kv::Surface& s = surface(r);
    EXPECT_EQ(s.positions.size(), size_t(r.stats.triangles * 3));
    EXPECT_TRUE(s.is_consistent());
    EXPECT_EQ(r.collision_faces.size(), size_t(2 * 4 * 2 * 3));
    // The kind 5 building is coloured with the block palettes and keeps kind 5 in its code.
    const glm::vec4 last = s.colors.back();
    EXPECT_EQ(code_of(last), FacadeLayout::pack_code(5, 0, 0));
    const B::Colors block = B::color_for(B::KIND_BLOCK, 0);
    EXPECT_EQ(glm::vec3(last), glm::vec3(FacadeLayout::linear(block.roof)));

    const B::Result none = B::build({building(rect(4, 4), -1.0)});
    EXPECT_FALSE(none.mesh);
    EXPECT_TRUE(none.collision_faces.empty());
}

TEST(BuildingMesh, PitchedRoofsRiseAlongTheLongSide) {
    struct Case {
        int roof;
        float rise;
    };
    for (const Case& c : {Case{B::ROOF_TIN, 0.72f}, Case{B::ROOF_GABLE, 1.8f}}) {
        const B::Result r = B::build({building(rect(10, 6), 3.0, B::KIND_HOUSE, c.roof, 7)});
        const kv::Surface& s = surface(r);
        EXPECT_NEAR(max_y(s.positions), 3.0f + c.rise, 1e-4f);
        // The ridge runs along the 10 m sides, at z = 3, from x = 0 to x = 10.
        float ridge_min_x = 1e9f, ridge_max_x = -1e9f;
        for (const glm::vec3& p : s.positions)
            if (p.y > 3.0f + c.rise - 1e-4f) {
                EXPECT_NEAR(p.z, 3.f, 1e-4f);
                ridge_min_x = std::min(ridge_min_x, p.x);
                ridge_max_x = std::max(ridge_max_x, p.x);
            }
        EXPECT_NEAR(ridge_min_x, 0.f, 1e-4f);
        EXPECT_NEAR(ridge_max_x, 10.f, 1e-4f);
        // The 6 m end walls carry the gable tops; the roof covers the footprint.
        EXPECT_NEAR(roof_area(s), 60.0, 1e-3);
        for (size_t i = 0; i < s.positions.size(); ++i) {
            EXPECT_EQ(code_of(s.colors[i]), FacadeLayout::pack_code(0, 0, c.roof));
            if (s.uvs[i].y < 0.f) {
                EXPECT_EQ(s.uvs[i].y, -1.f - float(c.roof));
            }
        }
        // Collision stops at the eaves.
        EXPECT_NEAR(max_y(r.collision_faces), 3.f, 1e-5f);
    }
}

TEST(BuildingMesh, SquareGableRidgeFollowsTheFirstEdge) {
    // Equal sides: the ridge runs along the first edge, whichever way that one points.
    struct Case {
        GroundRing ring;
        glm::vec2 first_edge;
    };
    for (const Case& c :
         {Case{{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {1, 0}}, Case{{{0, 0}, {0, 8}, {8, 8}, {8, 0}}, {0, 1}}}) {
        const B::Result r = B::build({building(c.ring, 4.0, 2, B::ROOF_GABLE)});
        std::vector<glm::vec3> ridge;
        for (const glm::vec3& p : surface(r).positions)
            if (p.y > 4.0f + 2.4f - 1e-3f) ridge.push_back(p);
        ASSERT_GE(ridge.size(), 2u);
        for (const glm::vec3& p : ridge) {
            const glm::vec2 d = glm::vec2(p.x, p.z) - glm::vec2(4.f, 4.f);
            EXPECT_NEAR(d.x * c.first_edge.y - d.y * c.first_edge.x, 0.f, 1e-4f); // on the ridge line
        }
    }
}

TEST(BuildingMesh, FootprintsThatCannotTakeARidgeGetFlatRoofs) {
    const GroundRing l_shape = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    GroundRing nonagon;
    for (int i = 0; i < 9; ++i)
        nonagon.emplace_back(6.f * std::cos(i * 6.2831853f / 9), 6.f * std::sin(i * 6.2831853f / 9));
    GroundRing l_clockwise(l_shape.rbegin(), l_shape.rend());
    struct Case {
        const char* what;
        GroundRing ring;
        int roof;
        double area;
    };
    const double nonagon_area = 0.5 * 9 * 36 * std::sin(6.2831853 / 9);
    for (const Case& c :
         {Case{"L-shape", l_shape, B::ROOF_GABLE, 64.0}, Case{"L-shape clockwise", l_clockwise, B::ROOF_TIN, 64.0},
          Case{"nine corners", nonagon, B::ROOF_GABLE, nonagon_area}, Case{"unknown roof", rect(10, 6), 3, 60.0}}) {
        const B::Result r = B::build({building(c.ring, 5.0, 2, c.roof)});
        const kv::Surface& s = surface(r);
        EXPECT_NEAR(max_y(s.positions), 5.f, 1e-5f) << c.what;
        EXPECT_NEAR(roof_area(s), c.area, 1e-2) << c.what;
        EXPECT_EQ(r.stats.roof_fallbacks, 0) << c.what;
        for (size_t i = 0; i < s.positions.size(); ++i) {
            EXPECT_EQ(FacadeLayout::unpack_code(code_of(s.colors[i])).roof, 0) << c.what;
            if (s.uvs[i].y < 0.f) {
                EXPECT_EQ(s.uvs[i].y, B::ROOF_V_FLAT) << c.what;
                EXPECT_EQ(s.uvs[i].x, s.positions[i].x) << c.what;
                EXPECT_GT(s.normals[i].y, 0.99f) << c.what;
            }
        }
    }
}

TEST(BuildingMesh, WallsFaceOutwardAndCarryTheFacadeContract) {
    const GroundRing ccw = rect(9, 5, 20, 30);
    const GroundRing cw(ccw.rbegin(), ccw.rend());
    for (const GroundRing& ring : {ccw, cw}) {
        const B::Result r = B::build({building(ring, 6.4, B::KIND_SHOP_HOUSE, 0, 300)}); // seed byte 44
        const kv::Surface& s = surface(r);
        const glm::vec3 centre(24.5f, 0.f, 32.5f);
        for (size_t i = 0; i < s.positions.size(); ++i) {
            if (s.uvs[i].y < 0.f) {
                EXPECT_EQ(s.uv2s[i], glm::vec2(0.f, 6.4f + 256.f * 44.f));
                continue;
            }
            glm::vec3 out = s.positions[i] - centre;
            out.y = 0.f;
            EXPECT_GT(glm::dot(s.normals[i], out), 0.f);
            EXPECT_EQ(s.uvs[i].y, s.positions[i].y); // metres above the ground
            const float len = s.uv2s[i].x;
            EXPECT_TRUE(len == 9.f || len == 5.f);
            EXPECT_GE(s.uvs[i].x, 0.f);
            EXPECT_LE(s.uvs[i].x, len);
            EXPECT_FLOAT_EQ(s.uv2s[i].y, 6.4f + 256.f * 44.f);
        }
        // Collision triangles face outward too (counter-clockwise seen from outside).
        for (size_t i = 0; i < r.collision_faces.size(); i += 3) {
            const glm::vec3 &a = r.collision_faces[i], &b = r.collision_faces[i + 1], &c = r.collision_faces[i + 2];
            glm::vec3 out = (a + b + c) / 3.f - centre;
            out.y = 0.f;
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), out), 0.f);
        }
    }
}

TEST(BuildingMesh, ColoursByKindAndNearestCharacter) {
    // A kind outside the table takes the block palettes and kind 2 in its code.
    EXPECT_EQ(B::color_for(7, 11).wall, B::color_for(B::KIND_BLOCK, 11).wall);
    EXPECT_EQ(B::color_for(7, 11).roof, B::color_for(B::KIND_BLOCK, 11).roof);
    const B::Result r7 = B::build({building(rect(4, 4), 3.0, 7, 0, 11)});
    const kv::Surface& s7 = surface(r7);
    EXPECT_EQ(code_of(s7.colors[0]), 2);

    // Shading stays within 0.9 ... 1.08 of a palette colour, capped at 1; alpha 1.
    for (int seed = 0; seed < 64; ++seed)
        for (int kind = 0; kind < 5; ++kind) {
            const B::Colors c = B::color_for(kind, seed, seed % 2 ? "popular" : "");
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_LE(c.wall[ch], 1.f);
                EXPECT_GT(c.wall[ch], 0.f);
            }
            EXPECT_EQ(c.wall.a, 1.f);
            EXPECT_EQ(c.roof.a, 1.f);
        }

    LabelRecord market{"a", "Marché", 0.0, 0.0, "popular"};
    LabelRecord offices{"b", "Bonanjo", 100.0, 0.0, "administrative"};
    LabelRecord far_off{"c", "Loin", NAN, 0.0, "business"};
    const std::vector<LabelRecord> labels = {far_off, market, offices};
    EXPECT_EQ(B::nearest_character({70.0, 5.0}, labels), "administrative");
    EXPECT_EQ(B::nearest_character({50.0, 0.0}, labels), "popular"); // tie: the earlier label
    EXPECT_EQ(B::nearest_character({0.0, 0.0}, {}), "");
    EXPECT_TRUE(B::is_known_character("nightlife"));
    EXPECT_FALSE(B::is_known_character("market"));

    // The wall takes the character's palette, the roof keeps the kind's.
    const B::Result with_labels = B::build({building(rect(4, 4, 90, 0), 6.0, B::KIND_HOUSE, 0, 9)}, labels);
    const kv::Surface& s = surface(with_labels);
    const B::Colors expect = B::color_for(B::KIND_HOUSE, 9, "administrative");
    EXPECT_EQ(B::color_for(B::KIND_HOUSE, 9, "administrative").roof, B::color_for(B::KIND_HOUSE, 9).roof);
    for (size_t i = 0; i < s.positions.size(); ++i) {
        EXPECT_EQ(code_of(s.colors[i]), FacadeLayout::pack_code(0, 2, 0));
        // In the facade shader's linear light.
        EXPECT_EQ(glm::vec3(s.colors[i]),
                  glm::vec3(FacadeLayout::linear(s.uvs[i].y < 0.f ? expect.roof : expect.wall)));
    }
    // Without labels: the kind's palette and character 0.
    const B::Result without = B::build({building(rect(4, 4, 90, 0), 6.0, B::KIND_HOUSE, 0, 9)});
    const kv::Surface& plain = surface(without);
    EXPECT_EQ(glm::vec3(plain.colors[0]), glm::vec3(FacadeLayout::linear(B::color_for(B::KIND_HOUSE, 9).wall)));
    EXPECT_EQ(code_of(plain.colors[0]), 0);
}

} // namespace
} // namespace korvane
