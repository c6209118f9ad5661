#pragma once
// PreparedMesh: a triangle mesh made ready for the collision world on any thread, its
// triangles checked and its search tree built: for a large mesh (a district's river banks)
// that is most of the time PhysicsWorld::add_static_mesh takes. Added once, after which the
// world holds it and this one is empty. Making one touches nothing shared; adding it is for
// the world's thread, as every add is.

#include <cstddef>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

struct ColliderRecord;

class PreparedMesh {
public:
    // Triangles as a flat list of corners, three per triangle, as add_static_mesh takes them;
    // degenerate and non-finite triangles (and a last incomplete one) are left out.
    static PreparedMesh make(const std::vector<glm::vec3>& corners, bool two_sided);

    PreparedMesh();
    ~PreparedMesh();
    PreparedMesh(PreparedMesh&&) noexcept;
    PreparedMesh& operator=(PreparedMesh&&) noexcept;

    size_t corners_given() const { return given_; }
    size_t corners_dropped() const { return dropped_; }
    bool two_sided() const { return two_sided_; }
    // Triangles kept (0 once added to a world).
    size_t triangle_count() const;

private:
    friend class PhysicsWorld;
    std::unique_ptr<ColliderRecord> record_;
    size_t given_ = 0;
    size_t dropped_ = 0;
    bool two_sided_ = false;
};

} // namespace kv
