/*
 * Filters a flat corner list down to its usable triangles and builds a Bullet tree shape over
 * them, all inside one heap-held ColliderRecord. The Bullet objects point into the record's own
 * arrays, so the arrays are filled first and must not grow once the shape exists. Moving a
 * PreparedMesh hands over the record's pointer, so those addresses stay good.
 */
#include "engine/physics/prepared_mesh.h"

#include <cmath>

#include "engine/physics/collision_space.h"

namespace kv {

namespace {

// Triangles with a smaller area (twice the area, in square metres) are dropped.
constexpr float MIN_TWICE_AREA_M2 = 1e-8f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// Defaulted here, not in the header, because destroying the unique_ptr needs ColliderRecord
// complete.
PreparedMesh::PreparedMesh() = default;
PreparedMesh::~PreparedMesh() = default;
PreparedMesh::PreparedMesh(PreparedMesh&&) noexcept = default;
PreparedMesh& PreparedMesh::operator=(PreparedMesh&&) noexcept = default;

size_t PreparedMesh::triangle_count() const { return record_ ? record_->face_normals.size() : 0; }

PreparedMesh PreparedMesh::make(const std::vector<glm::vec3>& corners, bool two_sided) {
    PreparedMesh out;
    out.given_ = corners.size();
    out.two_sided_ = two_sided;
    auto rec = std::make_unique<ColliderRecord>();
    rec->ref.kind = ColliderKind::STATIC;
    rec->shape_kind = ShapeKind::MESH;
    rec->two_sided = two_sided;
    // Sized once: the body keeps these arrays as long as it lives (a streamed chunk's buildings).
    rec->corners.reserve(corners.size() - corners.size() % 3);
    rec->indices.reserve(corners.size() - corners.size() % 3);
    rec->face_normals.reserve(corners.size() / 3);
    out.dropped_ = corners.size() % 3;
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        glm::vec3 a = corners[i], b = corners[i + 1], c = corners[i + 2];
        glm::vec3 n = glm::cross(b - a, c - a);
        float twice_area = glm::length(n);
        // Written as not-greater so that a NaN area is dropped too; what passes is above zero and
        // can be divided by below.
        if (!finite(a) || !finite(b) || !finite(c) || !(twice_area > MIN_TWICE_AREA_M2)) {
            out.dropped_ += 3;
            continue;
        }
        // Corners are not shared: each kept triangle adds three of its own, so face_normals[t]
        // goes with corners 3t to 3t + 2.
        for (const glm::vec3& p : {a, b, c}) {
            rec->indices.push_back(static_cast<int>(rec->corners.size()));
            rec->corners.push_back(to_bt(p));
        }
        rec->face_normals.push_back(to_bt(n / twice_area));
    }
    // With nothing kept, record_ stays null, while the given and dropped counts are still filled
    // in.
    if (rec->face_normals.empty()) return out;
    int triangles = static_cast<int>(rec->face_normals.size());
    rec->mesh = std::make_unique<btTriangleIndexVertexArray>(
        triangles, rec->indices.data(), 3 * static_cast<int>(sizeof(int)), static_cast<int>(rec->corners.size()),
        const_cast<btScalar*>(&rec->corners[0][0]), static_cast<int>(sizeof(btVector3)));
    rec->shape = std::make_unique<btBvhTriangleMeshShape>(rec->mesh.get(), true);
    out.record_ = std::move(rec);
    return out;
}

} // namespace kv
