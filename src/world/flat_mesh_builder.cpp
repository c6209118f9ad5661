#include "src/world/flat_mesh_builder.h"

#include <cmath>

#include "engine/render/material.h"

namespace korvane {

void FlatMeshBuilder::add_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& normal) {
    if (glm::dot(glm::cross(b - a, c - a), normal) < 0.f) std::swap(b, c);
    auto base = static_cast<uint32_t>(surface_.positions.size());
    for (const glm::vec3& p : {a, b, c}) {
        surface_.positions.push_back(p);
        surface_.normals.push_back(normal);
        surface_.uvs.emplace_back(p.x, p.z);
    }
    surface_.indices.insert(surface_.indices.end(), {base, base + 1, base + 2});
}

void FlatMeshBuilder::add_quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                               const glm::vec3& normal) {
    add_triangle(a, b, c, normal);
    add_triangle(a, c, d, normal);
}

void FlatMeshBuilder::add_rect(float x0, float x1, float z0, float z1, float y) {
    add_quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0.f, 1.f, 0.f});
}

void FlatMeshBuilder::add_ring_segment(float r0, float r1, float a0, float a1, float y) {
    add_quad(on_circle(r0, a0, y), on_circle(r1, a0, y), on_circle(r1, a1, y), on_circle(r0, a1, y), {0.f, 1.f, 0.f});
}

void FlatMeshBuilder::add_open_box(float x0, float x1, float z0, float z1, float height) {
    const float h = height;
    add_rect(x0, x1, z0, z1, h);
    add_quad({x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}, {0.f, 0.f, -1.f});
    add_quad({x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {0.f, 0.f, 1.f});
    add_quad({x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {-1.f, 0.f, 0.f});
    add_quad({x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}, {1.f, 0.f, 0.f});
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

glm::vec3 FlatMeshBuilder::on_circle(float radius, float angle_rad, float y) {
    return {radius * std::cos(angle_rad), y, radius * std::sin(angle_rad)};
}

} // namespace korvane
