// Vector shape meshes: vertex and triangle counts, corner offsets and the feathered edges.

#include <cmath>

#include <gtest/gtest.h>

#include "src/ui/kit/shape_mesh.h"

namespace korvane {
namespace {

const glm::vec4 RED{1, 0, 0, 1};

TEST(ShapeMesh, CountsOfEachShape) {
    struct Case {
        const char* what;
        std::function<void(ShapeMesh&)> add;
        size_t vertices, triangles;
    } cases[] = {
        {"disc of 48",
         [](ShapeMesh& m) {
             m.add_disc({0, 0}, 10, RED);
         },
         49, 48},
        {"ring of 20",
         [](ShapeMesh& m) {
             m.add_ring({0, 0}, 10, 2, RED, 20);
         },
         80, 120},
        {"open polyline of 5",
         [](ShapeMesh& m) {
             m.add_polyline({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 9}}, RED, 2);
         },
         20, 24},
        {"closed square",
         [](ShapeMesh& m) {
             m.add_polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, RED, 2, true);
         },
         16, 24},
        {"rectangle", [](ShapeMesh& m) { m.add_rect(kv::Rect2(0, 0, 10, 5), RED); }, 4, 2},
        {"frame", [](ShapeMesh& m) { m.add_rect_frame(kv::Rect2(0, 0, 20, 10), 2, RED); }, 16, 8},
        {"frame thicker than half", [](ShapeMesh& m) { m.add_rect_frame(kv::Rect2(0, 0, 20, 10), 8, RED); }, 8, 4},
        {"two identical points",
         [](ShapeMesh& m) {
             m.add_polyline({{3, 3}, {3, 3}}, RED, 2);
         },
         0, 0},
        {"collinear polygon",
         [](ShapeMesh& m) {
             m.add_polygon({{0, 0}, {5, 5}, {10, 10}}, RED);
         },
         0, 0},
        {"disc of radius 0",
         [](ShapeMesh& m) {
             m.add_disc({0, 0}, 0, RED);
         },
         0, 0},
        {"closed line of two points",
         [](ShapeMesh& m) {
             m.add_polyline({{0, 0}, {10, 0}}, RED, 2, true);
         },
         8, 6},
    };
    for (const Case& c : cases) {
        ShapeMesh m;
        c.add(m);
        EXPECT_EQ(m.vertex_count(), c.vertices) << c.what;
        EXPECT_EQ(m.triangle_count(), c.triangles) << c.what;
        EXPECT_EQ(m.is_empty(), c.triangles == 0) << c.what;
        EXPECT_EQ(m.colors().size(), m.vertex_count()) << c.what;
        for (uint32_t i : m.indices())
            EXPECT_LT(i, m.vertex_count()) << c.what;
    }
}

TEST(ShapeMesh, CornerOffsetsKeepTheBandsWidthAndStopAtTheMiterLimit) {
    // Three collinear points: offsets of length 1 straight across.
    glm::vec2 mid = ShapeMesh::corner_offset({{0, 0}, {5, 0}, {10, 0}}, 1, false);
    EXPECT_NEAR(glm::length(mid), 1.f, 1e-6f);
    EXPECT_NEAR(mid.x, 0.f, 1e-6f);
    // A square's corners: length sqrt(2), so the core's outer edge lies 1.25 px outside.
    ShapeMesh sq;
    sq.add_polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, RED, 2, true);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(glm::length(ShapeMesh::corner_offset({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, i, true)),
                    std::sqrt(2.f), 1e-5f);
    // Row 0 is the corner (0, 0); this winding puts the normal side inside: the core's two
    // edges lie 1.25 px inside and outside the sides (half of 2 plus 0.25 grow).
    EXPECT_NEAR(sq.vertices()[1].x, 1.25f, 1e-5f);
    EXPECT_NEAR(sq.vertices()[1].y, 1.25f, 1e-5f);
    EXPECT_NEAR(sq.vertices()[2].x, -1.25f, 1e-5f);
    EXPECT_NEAR(sq.vertices()[2].y, -1.25f, 1e-5f);
    EXPECT_NEAR(sq.vertices()[3].x, -2.05f, 1e-5f);
    EXPECT_EQ(sq.colors()[0].a, 0.f);
    EXPECT_EQ(sq.colors()[0].r, 1.f); // transparent edges keep the colour
    EXPECT_EQ(sq.colors()[1], RED);
    // A hairpin uses the incoming normal; a sharp angle is limited to 3.4 half-widths.
    glm::vec2 pin = ShapeMesh::corner_offset({{0, 0}, {10, 0}, {0, 0.f}}, 1, false);
    EXPECT_NEAR(pin.x, 0.f, 1e-6f);
    EXPECT_NEAR(pin.y, 1.f, 1e-6f);
    glm::vec2 sharp = ShapeMesh::corner_offset({{0, 0}, {10, 0}, {0, 1}}, 1, false);
    EXPECT_NEAR(glm::length(sharp), ShapeMesh::MITER_LIMIT, 1e-4f);
}

TEST(ShapeMesh, RingsClampInnerRadiiAndBuildGivesOneColouredSurface) {
    ShapeMesh m;
    m.add_ring({0, 0}, 1, 4, RED, 8); // half 2.25: inner radii would be negative
    EXPECT_EQ(m.vertices()[0], glm::vec2(0, 0));
    EXPECT_EQ(m.vertices()[1], glm::vec2(0, 0));
    EXPECT_NEAR(m.vertices()[2].x, 3.25f, 1e-5f);
    EXPECT_NEAR(m.vertices()[3].x, 4.05f, 1e-5f);
    auto mesh = m.build();
    ASSERT_EQ(mesh->surface_count(), 1u);
    EXPECT_EQ(mesh->surface(0).colors.size(), m.vertex_count());
    EXPECT_EQ(mesh->triangle_count(), m.triangle_count());
    EXPECT_TRUE(mesh->surface(0).is_consistent());
    m.clear();
    EXPECT_TRUE(m.is_empty());
    EXPECT_EQ(m.build()->surface_count(), 0u);
}

} // namespace
} // namespace korvane
