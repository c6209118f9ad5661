// MeshTiles: chunk mesh triangles ordered and split by ground cells.

#include "src/world/district/mesh_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "src/world/ground_cells.h"

namespace korvane {

namespace {

// Regroups a surface's triangles by ground cell or by facing, treating every three consecutive
// vertices as one triangle. order_of works out the sorted triangle order, and split and ordered
// walk it, copying each triangle into surfaces started by empty_like. splittable guards all of
// these paths: a surface it refuses is passed on whole, so no triangle is lost. The input is never
// changed.
bool splittable(const kv::Surface& s, float cell_m) {
    return s.primitive == kv::PrimitiveType::TRIANGLES && s.indices.empty() && s.positions.size() % 3 == 0 &&
           s.is_consistent() && cell_m > 0.f && std::isfinite(cell_m);
}

// The cell of every triangle and the triangles sorted by the cells' order.
struct Order {
    std::vector<glm::ivec2> cell;  // per triangle
    std::vector<uint32_t> by_cell; // triangle indices
};

Order order_of(const kv::Surface& s, float cell_m) {
    Order o;
    const size_t n = s.positions.size() / 3;
    o.cell.resize(n);
    std::vector<std::pair<int64_t, int64_t>> key(n);
    for (size_t t = 0; t < n; ++t) {
        const glm::vec3 c = (s.positions[3 * t] + s.positions[3 * t + 1] + s.positions[3 * t + 2]) / 3.f;
        o.cell[t] = GroundCells::of(c, cell_m);
        key[t] = GroundCells::serpentine_key(o.cell[t]);
    }
    o.by_cell.resize(n);
    for (size_t t = 0; t < n; ++t)
        o.by_cell[t] = uint32_t(t);
    // by_cell starts as 0, 1, 2 and so on, and the stable sort keeps that order among equal keys.
    // Triangles with keys 5, 2, 5 come out as 1, 0, 2.
    std::stable_sort(o.by_cell.begin(), o.by_cell.end(), [&](uint32_t a, uint32_t b) { return key[a] < key[b]; });
    return o;
}

kv::Surface empty_like(const kv::Surface& s) {
    kv::Surface out;
    out.primitive = s.primitive;
    out.material = s.material;
    return out;
}

// Triangle t owns vertices 3t to 3t + 2, so t = 2 copies 6, 7 and 8. Optional arrays are copied
// only if the source has them, which keeps them in step with the positions; splittable must have
// passed first, since lengths are not checked here.
void copy_triangle(const kv::Surface& from, size_t t, kv::Surface& to) {
    for (size_t v = 3 * t; v < 3 * t + 3; ++v) {
        to.positions.push_back(from.positions[v]);
        if (!from.normals.empty()) to.normals.push_back(from.normals[v]);
        if (!from.uvs.empty()) to.uvs.push_back(from.uvs[v]);
        if (!from.uv2s.empty()) to.uv2s.push_back(from.uv2s[v]);
        if (!from.colors.empty()) to.colors.push_back(from.colors[v]);
    }
}

} // namespace

std::vector<MeshTiles::Tile> MeshTiles::split(const kv::Surface& surface, float cell_m) {
    std::vector<Tile> tiles;
    if (surface.positions.empty()) return tiles;
    if (!splittable(surface, cell_m)) {
        tiles.push_back({glm::ivec2(0), surface});
        return tiles;
    }
    const Order o = order_of(surface, cell_m);
    for (uint32_t t : o.by_cell) {
        // Sorting has put a cell's triangles side by side, so comparing with the last tile is
        // enough to know when a new one starts.
        if (tiles.empty() || tiles.back().cell != o.cell[t]) tiles.push_back({o.cell[t], empty_like(surface)});
        copy_triangle(surface, t, tiles.back().surface);
    }
    return tiles;
}

kv::Surface MeshTiles::ordered(const kv::Surface& surface, float cell_m) {
    if (!splittable(surface, cell_m)) return surface;
    const Order o = order_of(surface, cell_m);
    kv::Surface out = empty_like(surface);
    out.positions.reserve(surface.positions.size());
    for (uint32_t t : o.by_cell)
        copy_triangle(surface, t, out);
    return out;
}

MeshTiles::Facing MeshTiles::split_facing(const kv::Surface& surface, float min_up) {
    Facing out{empty_like(surface), empty_like(surface)};
    // No cells are used here; the size 1 only satisfies the check on cell_m.
    if (!splittable(surface, 1.f)) {
        out.up = surface;
        return out;
    }
    for (size_t t = 0; t < surface.positions.size() / 3; ++t) {
        const glm::vec3 &a = surface.positions[3 * t], &b = surface.positions[3 * t + 1],
                        &c = surface.positions[3 * t + 2];
        // The facing comes from the winding, not from the stored normals. A triangle without area
        // has length 0 and goes to the others without a division. With min_up 0.5, a 45 degree
        // slope (0.71) counts as up and a wall (0) does not.
        const glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        const bool up = len > 0.f && n.y / len >= min_up;
        copy_triangle(surface, t, up ? out.up : out.other);
    }
    return out;
}

std::shared_ptr<kv::Mesh> MeshTiles::ordered(const std::shared_ptr<kv::Mesh>& mesh, float cell_m) {
    if (!mesh) return nullptr;
    auto out = std::make_shared<kv::Mesh>();
    // Only the name and the surfaces are carried over to the copy.
    out->name = mesh->name;
    for (size_t i = 0; i < mesh->surface_count(); ++i)
        out->add_surface(ordered(mesh->surface(i), cell_m));
    return out;
}

} // namespace korvane
