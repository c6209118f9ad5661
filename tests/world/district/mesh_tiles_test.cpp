// MeshTiles: triangles ordered and split by ground cells, row by row with every other row
// backwards, keeping their order within a cell and every array with its triangle.

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/mesh.h"
#include "src/world/district/mesh_tiles.h"

namespace korvane {
namespace {

// One small triangle per entry in the middle of its cell, its colour's red channel and its
// first uv carrying its place in the list.
kv::Surface cells_surface(const std::vector<glm::ivec2>& cells, float cell_m) {
    kv::Surface s;
    for (size_t i = 0; i < cells.size(); ++i) {
        const glm::vec3 c((float(cells[i].x) + 0.5f) * cell_m, 0.f, (float(cells[i].y) + 0.5f) * cell_m);
        for (const glm::vec3& d : {glm::vec3(-1, 0, -1), glm::vec3(1, 0, -1), glm::vec3(0, 0, 2)}) {
            s.positions.push_back(c + d);
            s.normals.push_back({0, 1, 0});
            s.uvs.push_back({float(i), 0});
            s.colors.push_back({float(i), 0, 0, 1});
        }
    }
    return s;
}

std::vector<int> ids(const kv::Surface& s) {
    std::vector<int> out;
    for (size_t v = 0; v < s.positions.size(); v += 3) {
        EXPECT_EQ(s.colors[v].r, s.uvs[v].x);
        EXPECT_EQ(s.colors[v].r, s.colors[v + 2].r);
        out.push_back(int(s.colors[v].r));
    }
    return out;
}

TEST(MeshTiles, OrdersRowsSerpentineAndKeepsOrderWithinACell) {
    // Cells met twice keep their triangles' order.
    const std::vector<glm::ivec2> cells = {{1, 1}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 0}, {1, -1}, {-1, -1}, {2, 1}};
    const kv::Surface s = cells_surface(cells, 50.f);
    const kv::Surface o = MeshTiles::ordered(s, 50.f);
    ASSERT_EQ(o.positions.size(), s.positions.size());
    ASSERT_EQ(o.normals.size(), s.normals.size());
    // Row -1 is odd: backwards (x 1 then -1); row 0 forwards; row 1 backwards.
    EXPECT_EQ(ids(o), (std::vector<int>{6, 7, 1, 5, 4, 2, 8, 0, 3}));

    const std::vector<MeshTiles::Tile> tiles = MeshTiles::split(s, 50.f);
    std::vector<glm::ivec2> got;
    std::vector<int> all;
    for (const MeshTiles::Tile& t : tiles) {
        got.push_back(t.cell);
        for (int id : ids(t.surface)) {
            EXPECT_EQ(cells[size_t(id)], t.cell) << "triangle " << id;
            all.push_back(id);
        }
    }
    EXPECT_EQ(got, (std::vector<glm::ivec2>{{1, -1}, {-1, -1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}));
    EXPECT_EQ(all, ids(o));
}

TEST(MeshTiles, KeepsWholeWhatItCannotSplit) {
    kv::Surface indexed = kv::Mesh::box_surface({1.f, 1.f, 1.f});
    ASSERT_FALSE(indexed.indices.empty());
    const kv::Surface o = MeshTiles::ordered(indexed, 10.f);
    EXPECT_EQ(o.positions, indexed.positions);
    EXPECT_EQ(o.indices, indexed.indices);
    const std::vector<MeshTiles::Tile> tiles = MeshTiles::split(indexed, 10.f);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].surface.indices, indexed.indices);

    // Arrays that do not match the positions, and a cell size of nothing.
    kv::Surface broken = cells_surface({{0, 0}, {1, 0}}, 10.f);
    broken.colors.pop_back();
    EXPECT_EQ(MeshTiles::split(broken, 10.f).size(), 1u);
    EXPECT_EQ(MeshTiles::split(cells_surface({{0, 0}, {1, 0}}, 10.f), 0.f).size(), 1u);
    EXPECT_TRUE(MeshTiles::split(kv::Surface(), 10.f).empty());
    EXPECT_EQ(MeshTiles::ordered(nullptr, 10.f), nullptr);
}

} // namespace
} // namespace korvane
