#pragma once
// StaticMeshCells: what nodes that never move draw in view, merged per square cell of the
// ground and per material into one mesh a cell. A cell of buildings then draws each of its
// materials in one call, with the material as it is (no colour per vertex, so a pixel costs
// what it did), and what lies out of view is culled a cell at a time. Shadows are left as
// they were: a mesh that cast one goes on casting it alone (shadow only), and a mesh that
// cast none is left with no mesh. A cell's node also carries, as occluders, the solid boxes of
// what it was given (ModelOccluders), for the renderer to leave out what they hide. Main
// thread only.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/occlusion_buffer.h"
#include "engine/render/surface_merger.h"

namespace kv {
class Mesh;
class MeshInstance3D;
class Node;
class Node3D;
} // namespace kv

namespace korvane {

class StaticMeshCells {
public:
    explicit StaticMeshCells(float cell_m) : cell_m_(cell_m) {}

    // Takes the meshes drawn in view below `root` (`root` included), which stands in the
    // space of the node the cells are built under; its cell is that of its origin.
    void add(kv::Node3D& root);
    size_t taken_count() const { return taken_; }

    // One mesh node per cell under `parent`, named "Cell_<i>_<j>" (i, j the cell's column and
    // row along x and z) and standing in the middle of its cell, casting no shadow, with its
    // occluders; in cell order. Then forgets what it was given.
    std::vector<kv::MeshInstance3D*> build(kv::Node& parent);

    // The surfaces of `merged`, taken out of it (it is left empty), in order of their triangles'
    // mean area, the smallest first (ties as they were). A cell's details (windows, railings, signs) lie on the large
    // faces of its buildings: drawn first, they hide the pixels of those faces behind them from the shading, since the
    // renderer draws a node's surfaces in order and tests depth before shading.
    static std::shared_ptr<kv::Mesh> details_first(kv::Mesh& merged);

private:
    float cell_m_;
    std::map<std::pair<int, int>, kv::SurfaceMerger> cells_;
    std::map<std::pair<int, int>, std::vector<kv::OccluderBox>> occluders_; // in each cell's space
    size_t taken_ = 0;
};

} // namespace korvane
