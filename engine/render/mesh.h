#pragma once
// A mesh: surfaces of vertex arrays on the CPU, each with its own material. Builders make
// the primitive shapes the world needs (boxes, cylinders, planes, spheres, capsules, tori).
// The GL backend uploads a surface on its first draw and again after each change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/aabb.h"
#include "engine/render/gpu_handle.h"

namespace kv {

class Material;

enum class PrimitiveType { TRIANGLES, LINES };

struct Surface {
    PrimitiveType primitive = PrimitiveType::TRIANGLES;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // empty or one per position
    std::vector<glm::vec2> uvs;     // empty or one per position
    std::vector<glm::vec2> uv2s;    // empty or one per position
    std::vector<glm::vec4> colors;  // empty or one per position (linear)
    std::vector<uint32_t> indices;  // empty: positions are drawn in order
    std::shared_ptr<Material> material;

    size_t vertex_count() const { return positions.size(); }
    size_t index_count() const { return indices.empty() ? positions.size() : indices.size(); }
    size_t triangle_count() const { return primitive == PrimitiveType::TRIANGLES ? index_count() / 3 : 0; }
    // Bounds of the positions, kept from one call to the next while the positions array keeps
    // its storage and size (Mesh::edit_surface forgets them: edit a mesh's surfaces through it).
    Aabb aabb() const;
    // Bounds of each run of `run` indices in order (of `run` positions when there are no
    // indices; the last run may be shorter), kept like aabb() and for the same run length.
    const std::vector<Aabb>& run_bounds(size_t run) const;
    // Appends another surface's vertices (offsetting its indices); arrays present in either are kept.
    void append(const Surface& other, const glm::mat4& transform = glm::mat4(1.f));
    // True when every array has one entry per position and every index is in range.
    bool is_consistent() const;
    // Gives back the room the arrays keep beyond what they hold (each such array is copied).
    void shrink_to_fit();

    mutable GpuHandle gpu;

    // The bounds aabb() worked out last, and the positions they were worked out from.
    struct BoundsCache {
        Aabb box;
        const glm::vec3* data = nullptr;
        size_t size = 0;
        bool known = false;
    };
    mutable BoundsCache bounds_cache;
    // The boxes run_bounds() worked out last, and the arrays and run length they came from.
    struct RunBoundsCache {
        std::vector<Aabb> boxes;
        const glm::vec3* positions = nullptr;
        size_t position_count = 0;
        const uint32_t* indices = nullptr;
        size_t index_count = 0;
        size_t run = 0;
        bool known = false;
    };
    mutable RunBoundsCache run_bounds_cache;
};

class Mesh {
public:
    std::string name;

    size_t surface_count() const { return surfaces_.size(); }
    const Surface& surface(size_t i) const { return surfaces_[i]; }
    // Changing a surface through this marks the mesh for upload again.
    Surface& edit_surface(size_t i);
    // Takes the surface, its arrays trimmed to their sizes.
    void add_surface(Surface s);
    void clear();
    void set_surface_material(size_t i, std::shared_ptr<Material> m);
    std::shared_ptr<Material> surface_material(size_t i) const;

    // Bounds of every surface, kept until the mesh changes.
    Aabb aabb() const;
    size_t triangle_count() const;
    size_t vertex_count() const;
    uint64_t version() const { return version_; }

    // --- builders (one surface, normals and uvs filled, centred on the origin unless said) ---
    static std::shared_ptr<Mesh> box(const glm::vec3& size);
    // A cylinder along y, or a cone/truncated cone with different radii. `rings` splits its height.
    static std::shared_ptr<Mesh> cylinder(float top_radius, float bottom_radius, float height, int sides = 16,
                                          int rings = 1, bool cap_top = true, bool cap_bottom = true);
    // A flat rectangle in the xz plane facing +y, `subdivide` cuts per side.
    static std::shared_ptr<Mesh> plane(const glm::vec2& size, int subdivide_x = 0, int subdivide_z = 0);
    // A rectangle in the xy plane facing +z.
    static std::shared_ptr<Mesh> quad(const glm::vec2& size);
    static std::shared_ptr<Mesh> sphere(float radius, float height, int segments = 16, int rings = 8);
    // A cylinder with hemispherical ends; `height` is the whole height, ends included.
    static std::shared_ptr<Mesh> capsule(float radius, float height, int segments = 16, int rings = 4);
    // A ring lying in the xz plane around y.
    static std::shared_ptr<Mesh> torus(float inner_radius, float outer_radius, int rings = 32, int ring_segments = 8);

    // The same builders' single surfaces, for callers that merge primitives.
    static Surface box_surface(const glm::vec3& size);
    static Surface cylinder_surface(float top_radius, float bottom_radius, float height, int sides, int rings,
                                    bool cap_top, bool cap_bottom);
    static Surface sphere_surface(float radius, float height, int segments, int rings);
    static Surface capsule_surface(float radius, float height, int segments, int rings);
    static Surface torus_surface(float inner_radius, float outer_radius, int rings, int ring_segments);

private:
    std::vector<Surface> surfaces_;
    uint64_t version_ = 0;
    mutable Aabb aabb_;
    mutable uint64_t aabb_version_ = UINT64_MAX;
};

} // namespace kv
