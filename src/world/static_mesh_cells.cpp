/*
 * Gathers the meshes of unmoving nodes into one merger per ground cell, then turns each merger
 * into a single mesh node. add() sorts a root into a cell, copies its surfaces in the cell's own
 * space and stops the source nodes from drawing in view. build() makes the cell nodes, orders
 * their surfaces by triangle size and empties the collected state. Between the two calls the
 * sources no longer draw and the cells do not exist yet, so build() has to follow add().
 */
#include "src/world/static_mesh_cells.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "src/world/drawn_meshes.h"
#include "src/world/ground_cells.h"
#include "src/world/model_occluders.h"

namespace korvane {

namespace {

// The mean area of a surface's triangles (0 for lines and empty surfaces).
float mean_triangle_area(const kv::Surface& s) {
    const size_t triangles = s.triangle_count();
    if (triangles == 0) return 0.f;
    double area = 0.0;
    for (size_t t = 0; t < triangles; ++t) {
        // A surface without indices is read as three consecutive positions per triangle.
        auto at = [&](size_t k) { return s.positions[s.indices.empty() ? 3 * t + k : s.indices[3 * t + k]]; };
        // The sum is kept in double, so that many small triangles are not lost beside a large
        // total.
        area += 0.5 * double(glm::length(glm::cross(at(1) - at(0), at(2) - at(0))));
    }
    return float(area / double(triangles));
}

} // namespace

std::shared_ptr<kv::Mesh> StaticMeshCells::details_first(kv::Mesh& merged) {
    std::vector<std::pair<float, size_t>> order;
    for (size_t i = 0; i < merged.surface_count(); ++i)
        order.emplace_back(mean_triangle_area(merged.surface(i)), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->name = merged.name;
    // The surfaces are moved out one by one, and the indices in the order stay valid because the
    // source is cleared after the loop.
    for (const auto& [area, i] : order)
        mesh->add_surface(std::move(merged.edit_surface(i)));
    merged.clear();
    return mesh;
}

void StaticMeshCells::add(kv::Node3D& root) {
    const glm::mat4& placed = root.transform();
    // The whole root goes to the cell of its origin, even where its meshes reach into a neighbour.
    const glm::ivec2 cell = GroundCells::of(glm::vec3(placed[3]), cell_m_);
    // Geometry is stored relative to the cell's middle, and build() puts the node there, which
    // cancels this shift.
    const glm::mat4 to_cell = glm::translate(glm::mat4(1.f), -GroundCells::centre(cell, cell_m_));
    // This creates the cell even if the root turns out to draw nothing; build() passes over such
    // empty mergers.
    kv::SurfaceMerger& merger = cells_[{cell.x, cell.y}];
    if (std::optional<kv::OccluderBox> box = ModelOccluders::of(root, to_cell * placed))
        occluders_[{cell.x, cell.y}].push_back(*box);
    std::vector<kv::MeshInstance3D*> taken;
    DrawnMeshes::each(root, placed, [&](kv::MeshInstance3D& mi, const glm::mat4& to_space) {
        for (size_t i = 0; i < mi.mesh()->surface_count(); ++i)
            merger.add(mi.mesh()->surface(i), mi.active_material(i), to_cell * to_space, false);
        taken.push_back(&mi);
    });
    // Changed after the walk, which skips what only casts. A mesh node that cast no shadow
    // keeps its place (and its children) with nothing to draw.
    for (kv::MeshInstance3D* mi : taken) {
        // The node's own mesh has to stay for the shadow, since the merged cell casts none.
        if (mi->cast_shadow == kv::ShadowCasting::ON)
            mi->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
        else
            mi->set_mesh(nullptr);
    }
    taken_ += taken.size();
}

std::vector<kv::MeshInstance3D*> StaticMeshCells::build(kv::Node& parent) {
    std::vector<kv::MeshInstance3D*> nodes;
    for (const auto& [cell, merger] : cells_) {
        // Occluders noted for a cell with nothing to draw are discarded with the rest at the end.
        if (merger.added_count() == 0) continue;
        auto* node = static_cast<kv::MeshInstance3D*>(parent.add_child(std::make_unique<kv::MeshInstance3D>(
            kv::str_format("Cell_%d_%d", cell.first, cell.second),
            details_first(*merger.build(kv::str_format("cell_%d_%d", cell.first, cell.second))))));
        node->cast_shadow = kv::ShadowCasting::OFF;
        node->set_position(GroundCells::centre({cell.first, cell.second}, cell_m_));
        auto boxes = occluders_.find(cell);
        // The boxes are already in the cell's space, so they need no further transform on the
        // node.
        if (boxes != occluders_.end())
            node->occluders = std::make_shared<const std::vector<kv::OccluderBox>>(std::move(boxes->second));
        nodes.push_back(node);
    }
    cells_.clear();
    occluders_.clear();
    taken_ = 0;
    return nodes;
}

} // namespace korvane
