#include "src/world/flat_mesh_builder.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/aabb.h"
#include "engine/render/standard_material.h"

namespace korvane {
namespace {

// Area of every triangle of a surface, summed, with each triangle's face checked against the
// normal its vertices carry.
float area_facing_out(const kv::Surface& s) {
    float area = 0.f;
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
        const glm::vec3 a = s.positions[s.indices[i]], b = s.positions[s.indices[i + 1]],
                        c = s.positions[s.indices[i + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        EXPECT_GT(glm::dot(n, s.normals[s.indices[i]]), 0.f) << i;
        area += 0.5f * glm::length(n);
    }
    return area;
}

TEST(FlatMeshBuilder, CutsWhatIsLongerThanACellAtItsMultiplesAndSharesThePiecesOutByCell) {
    struct Case {
        const char* what;
        glm::vec4 rect; // x0, x1, z0, z1
        bool box;
        std::vector<std::pair<int, int>> cells;
        size_t quads;
    };
    const Case cases[] = {
        // Within one cell, or no longer than one: whole, in the cell of its middle.
        {"inside", {5, 45, 5, 45}, false, {{0, 0}}, 1},
        {"one cell long across a line", {-20, 30, 0, 8}, false, {{0, 0}}, 1},
        // A long strip across the grid lines: cut where it crosses them, along its length only.
        {"strip", {-60, 110, -4, 4}, false, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}}, 5},
        {"square", {-50, 50, -50, 50}, false, {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}}, 4},
        // A kerb: the top and the two long faces cut, the short ends left whole.
        {"kerb", {-10, 90, 3, 4}, true, {{-1, 0}, {0, 0}, {1, 0}}, 3 * 3 + 2},
    };
    const auto material = std::make_shared<kv::StandardMaterial>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlatMeshBuilder flat(50.f), whole;
        const glm::vec4 r = c.rect;
        for (FlatMeshBuilder* b : {&flat, &whole}) {
            if (c.box)
                b->add_open_box(r.x, r.y, r.z, r.w, 0.12f);
            else
                b->add_rect(r.x, r.y, r.z, r.w, 0.02f);
        }
        EXPECT_EQ(flat.quad_count(), c.quads);
        const std::vector<FlatMeshBuilder::Cell> cells = flat.commit_cells("flat", material);
        std::vector<std::pair<int, int>> seen;
        float area = 0.f;
        for (const FlatMeshBuilder::Cell& cell : cells) {
            seen.push_back({cell.cell.x, cell.cell.y});
            ASSERT_EQ(cell.mesh->surface_count(), 1u);
            const kv::Surface& s = cell.mesh->surface(0);
            EXPECT_TRUE(s.is_consistent());
            EXPECT_EQ(s.material, material);
            area += area_facing_out(s);
            // A cut piece stays within its cell along the axes it was cut on.
            const kv::Aabb box = cell.mesh->aabb();
            if (r.y - r.x > 50.f) {
                EXPECT_GE(box.min.x, cell.cell.x * 50.f - 1e-3f);
                EXPECT_LE(box.max.x, (cell.cell.x + 1) * 50.f + 1e-3f);
            }
        }
        EXPECT_EQ(seen, c.cells);
        EXPECT_NEAR(area, area_facing_out(whole.surface()), 1e-2f);
    }
}

TEST(FlatMeshBuilder, APieceGoesWholeToTheCellOfItsMiddleAndPiecesKeepTheirOrder) {
    FlatMeshBuilder flat(50.f);
    const glm::vec3 up(0.f, 1.f, 0.f);
    // A crossing bar over the line x = 50, most of it beyond: whole, in column 1.
    flat.add_quad({49.f, 0.f, 10.f}, {53.f, 0.f, 10.f}, {53.f, 0.f, 11.f}, {49.f, 0.f, 11.f}, up);
    flat.add_triangle({10.f, 0.f, 10.f}, {12.f, 0.f, 10.f}, {10.f, 0.f, 12.f}, up);
    flat.add_triangle({60.f, 0.f, 20.f}, {62.f, 0.f, 20.f}, {60.f, 0.f, 22.f}, up);
    flat.add_triangle({20.f, 0.f, 20.f}, {22.f, 0.f, 20.f}, {20.f, 0.f, 22.f}, up);
    const std::vector<FlatMeshBuilder::Cell> cells = flat.commit_cells("flat", nullptr);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].cell, glm::ivec2(0, 0));
    EXPECT_EQ(cells[1].cell, glm::ivec2(1, 0));
    const kv::Surface& near = cells[0].mesh->surface(0);
    ASSERT_EQ(near.positions.size(), 6u);
    EXPECT_EQ(near.positions[0], glm::vec3(10.f, 0.f, 10.f));
    EXPECT_EQ(near.positions[3], glm::vec3(20.f, 0.f, 20.f));
    EXPECT_EQ(cells[1].mesh->surface(0).positions.size(), 9u);
    EXPECT_EQ(cells[1].mesh->aabb().min.x, 49.f);

    // Without a cell size nothing is cut and all is one mesh; with nothing added, no mesh.
    FlatMeshBuilder plain;
    plain.add_rect(-500.f, 500.f, -500.f, 500.f, 0.f);
    const std::vector<FlatMeshBuilder::Cell> one = plain.commit_cells("ground", nullptr);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].mesh->triangle_count(), 2u);
    EXPECT_TRUE(FlatMeshBuilder(50.f).commit_cells("none", nullptr).empty());
}

} // namespace
} // namespace korvane
