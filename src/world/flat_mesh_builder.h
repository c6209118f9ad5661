#pragma once
// FlatMeshBuilder: gathers generated triangles into one surface, for the town's ground,
// roads, markings and kerbs. Every vertex of a triangle carries the triangle's given face
// normal, and each triangle is wound so that it faces along that normal. A quad is the two
// triangles (a, b, c) and (a, c, d). Angles are measured round the vertical: a point at
// angle a and radius r is (r cos a, y, r sin a).
//
// Given a cell size, the builder cuts a rectangle (or an open box's top and long faces) that
// is longer than a cell along x or z at the multiples of that size along that axis, and
// commit_cells shares the pieces out among the square ground cells (GroundCells), one mesh a
// cell: a light then reaches, and the view holds, only the cells it touches. A piece is what
// one call added (a triangle, a quad, the part of a rectangle or box face between two cuts);
// it goes whole to the cell of its box's middle, in the order the pieces were added.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace kv {
class Material;
}

namespace korvane {

class FlatMeshBuilder {
public:
    // `cell_m` above 0 (and finite): rectangles and box faces longer than it are cut.
    explicit FlatMeshBuilder(float cell_m = 0.f);

    void add_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& normal);
    void add_quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                  const glm::vec3& normal);
    // A flat rectangle facing up, from x0 to x1 and z0 to z1 at height y.
    void add_rect(float x0, float x1, float z0, float z1, float y);
    // The flat quad between radii r0 and r1 from angle a0 to a1, facing up.
    void add_ring_segment(float r0, float r1, float a0, float a1, float y);
    // A box standing on y = 0: its top and four sides, no bottom.
    void add_open_box(float x0, float x1, float z0, float z1, float height);

    size_t triangle_count() const { return surface_.positions.size() / 3; }
    size_t quad_count() const { return triangle_count() / 2; }
    const kv::Surface& surface() const { return surface_; }

    // A new mesh holding the gathered triangles with `material` as its surface material.
    std::shared_ptr<kv::Mesh> commit(const std::string& name, std::shared_ptr<kv::Material> material) const;

    struct Cell {
        glm::ivec2 cell{0}; // column (x) and row (z) of the cell
        std::shared_ptr<kv::Mesh> mesh;
    };
    // One mesh a cell holding its pieces, each as `commit` would make it; the cells by column,
    // then row. Without a cell size: one mesh in cell (0, 0). Empty when nothing was added.
    std::vector<Cell> commit_cells(const std::string& name, std::shared_ptr<kv::Material> material) const;

    static glm::vec3 on_circle(float radius, float angle_rad, float y);

private:
    void start_piece() { piece_starts_.push_back(uint32_t(triangle_count())); }
    void push_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& normal);
    // The cuts of [v0, v1]: v0, the multiples of the cell size strictly between when it is
    // longer than a cell, v1.
    std::vector<float> cuts(float v0, float v1) const;

    float cell_m_ = 0.f;
    kv::Surface surface_;
    std::vector<uint32_t> piece_starts_; // the first triangle of every piece
};

} // namespace korvane
