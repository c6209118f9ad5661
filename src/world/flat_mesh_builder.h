#pragma once
// FlatMeshBuilder: gathers generated triangles into one surface, for the town's ground,
// roads, markings and kerbs. Every vertex of a triangle carries the triangle's given face
// normal, and each triangle is wound so that it faces along that normal. A quad is the two
// triangles (a, b, c) and (a, c, d). Angles are measured round the vertical: a point at
// angle a and radius r is (r cos a, y, r sin a).

#include <cstddef>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace kv {
class Material;
}

namespace korvane {

class FlatMeshBuilder {
public:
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

    static glm::vec3 on_circle(float radius, float angle_rad, float y);

private:
    kv::Surface surface_;
};

} // namespace korvane
