/*
 * Collects flat-shaded triangles in one surface and hands them out as a single mesh or as one mesh
 * per ground cell. The add calls open a piece before pushing its triangles, and a piece is never
 * split later, so rectangles and boxes are cut along the grid while they are added. Both commits
 * copy from the builder and leave it unchanged, so more shapes can follow.
 */
#include "src/world/flat_mesh_builder.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/render/aabb.h"
#include "engine/render/material.h"
#include "src/world/ground_cells.h"

namespace korvane {

// A cell size that is zero, negative, infinite or NaN becomes 0, which means no grid: `cuts` then
// adds no cuts and commit_cells gives one cell at (0, 0).
FlatMeshBuilder::FlatMeshBuilder(float cell_m) : cell_m_(std::isfinite(cell_m) && cell_m > 0.f ? cell_m : 0.f) {}

void FlatMeshBuilder::push_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& normal) {
    // Corners may come in either winding: (0,0,0), (1,0,0), (1,0,1) has the cross product
    // (0,-1,0), so with an upward normal b and c are swapped.
    if (glm::dot(glm::cross(b - a, c - a), normal) < 0.f) std::swap(b, c);
    auto base = static_cast<uint32_t>(surface_.positions.size());
    // Triangles never share vertices, so triangle n owns vertices 3n to 3n + 2; commit_cells
    // relies on this.
    for (const glm::vec3& p : {a, b, c}) {
        surface_.positions.push_back(p);
        surface_.normals.push_back(normal);
        surface_.uvs.emplace_back(p.x, p.z);
    }
    surface_.indices.insert(surface_.indices.end(), {base, base + 1, base + 2});
}

void FlatMeshBuilder::add_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& normal) {
    start_piece();
    push_triangle(a, b, c, normal);
}

void FlatMeshBuilder::add_quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                               const glm::vec3& normal) {
    start_piece();
    push_triangle(a, b, c, normal);
    push_triangle(a, c, d, normal);
}

std::vector<float> FlatMeshBuilder::cuts(float v0, float v1) const {
    std::vector<float> out{v0};
    if (cell_m_ > 0.f && v1 - v0 > cell_m_) {
        // With 10 m cells, -5 to 25 gives -5, 0, 10, 20, 25, while 5 to 15 stays whole, being no
        // longer than a cell. The inner test drops a cut that rounds back onto v0.
        for (double k = std::floor(double(v0) / cell_m_) + 1.0; k * cell_m_ < v1; k += 1.0)
            if (float(k * cell_m_) > v0) out.push_back(float(k * cell_m_));
    }
    out.push_back(v1);
    return out;
}

void FlatMeshBuilder::add_rect(float x0, float x1, float z0, float z1, float y) {
    const std::vector<float> xs = cuts(x0, x1), zs = cuts(z0, z1);
    for (size_t j = 0; j + 1 < zs.size(); ++j)
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            add_quad({xs[i], y, zs[j]}, {xs[i + 1], y, zs[j]}, {xs[i + 1], y, zs[j + 1]}, {xs[i], y, zs[j + 1]},
                     {0.f, 1.f, 0.f});
}

// Both arcs become straight chords, and the segment is one piece, not cut at the grid.
void FlatMeshBuilder::add_ring_segment(float r0, float r1, float a0, float a1, float y) {
    add_quad(on_circle(r0, a0, y), on_circle(r1, a0, y), on_circle(r1, a1, y), on_circle(r0, a1, y), {0.f, 1.f, 0.f});
}

void FlatMeshBuilder::add_open_box(float x0, float x1, float z0, float z1, float height) {
    const float h = height;
    add_rect(x0, x1, z0, z1, h);
    // These are the same cuts as in the roof, so wall and roof corners meet exactly.
    const std::vector<float> xs = cuts(x0, x1), zs = cuts(z0, z1);
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const float a = xs[i], b = xs[i + 1];
        add_quad({a, 0, z0}, {b, 0, z0}, {b, h, z0}, {a, h, z0}, {0.f, 0.f, -1.f});
        add_quad({a, 0, z1}, {b, 0, z1}, {b, h, z1}, {a, h, z1}, {0.f, 0.f, 1.f});
    }
    for (size_t j = 0; j + 1 < zs.size(); ++j) {
        const float a = zs[j], b = zs[j + 1];
        add_quad({x0, 0, a}, {x0, 0, b}, {x0, h, b}, {x0, h, a}, {-1.f, 0.f, 0.f});
        add_quad({x1, 0, a}, {x1, 0, b}, {x1, h, b}, {x1, h, a}, {1.f, 0.f, 0.f});
    }
}

std::shared_ptr<kv::Mesh> FlatMeshBuilder::commit(const std::string& name,
                                                  std::shared_ptr<kv::Material> material) const {
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->name = name;
    kv::Surface s = surface_;
    s.material = std::move(material);
    mesh->add_surface(std::move(s));
    return mesh;
}

std::vector<FlatMeshBuilder::Cell> FlatMeshBuilder::commit_cells(const std::string& name,
                                                                 std::shared_ptr<kv::Material> material) const {
    std::vector<Cell> out;
    if (surface_.positions.empty()) return out;
    if (cell_m_ <= 0.f) {
        out.push_back({glm::ivec2(0), commit(name, std::move(material))});
        return out;
    }
    std::map<std::pair<int, int>, kv::Surface> cells;
    const size_t triangles = triangle_count();
    for (size_t p = 0; p < piece_starts_.size(); ++p) {
        const size_t first = piece_starts_[p], end = p + 1 < piece_starts_.size() ? piece_starts_[p + 1] : triangles;
        kv::Aabb box;
        for (size_t v = 3 * first; v < 3 * end; ++v)
            box.expand(surface_.positions[v]);
        // The whole piece goes to the cell of its box centre, so a mesh may reach past the edge of
        // its cell.
        const glm::ivec2 at = GroundCells::of(box.center(), cell_m_);
        kv::Surface& to = cells[{at.x, at.y}];
        for (size_t v = 3 * first; v < 3 * end; ++v) {
            // The index is taken before the position is added, so numbering starts at 0 in each
            // cell.
            to.indices.push_back(uint32_t(to.positions.size()));
            to.positions.push_back(surface_.positions[v]);
            to.normals.push_back(surface_.normals[v]);
            to.uvs.push_back(surface_.uvs[v]);
        }
    }
    for (auto& [at, s] : cells) {
        auto mesh = std::make_shared<kv::Mesh>();
        mesh->name = name;
        s.material = material;
        mesh->add_surface(std::move(s));
        out.push_back({{at.first, at.second}, std::move(mesh)});
    }
    return out;
}

glm::vec3 FlatMeshBuilder::on_circle(float radius, float angle_rad, float y) {
    return {radius * std::cos(angle_rad), y, radius * std::sin(angle_rad)};
}

} // namespace korvane
