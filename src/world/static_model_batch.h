#pragma once
// StaticModelBatch: copies of library models that never move, drawn instanced. Each
// (model, part) draws from its merged mesh (ModelLibrary::merged_mesh): one
// MultiMeshInstance3D per (model, part) and square cell of the ground, so that a cell draws
// each material kind of a model in one call for all its copies, and what lies out of view
// is culled a cell at a time. Each drawing node casts no shadow: a shadow-only twin over
// the same copies draws them into the shadow map in one call (ModelLibrary::shadow_mesh),
// whether or not the cell is in view. Main thread only.

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

namespace kv {
class MultiMeshInstance3D;
class Node;
} // namespace kv

namespace korvane {

class StaticModelBatch {
public:
    explicit StaticModelBatch(float cell_m) : cell_m_(cell_m) {}

    // A copy of `model` (of its mesh nodes named `part`, or all of it) placed by `transform`
    // in the space of the node the batch is built under; its cell is that of its origin.
    void add(std::string_view model, std::string_view part, const glm::mat4& transform);

    // Two nodes per (model, part, cell) under `parent`, named "Batch_<model>[|part]_<i>_<j>"
    // and, for its shadow-only twin, "BatchShadow_<model>[|part]_<i>_<j>"
    // (i, j the cell's column and row along x and z; a '/' of a model name as '_'), in
    // (model, part, cell) order; then forgets every copy. A (model, part) with an empty
    // merged mesh makes no node.
    struct Built {
        std::string model;
        std::string part;
        kv::MultiMeshInstance3D* node;
        kv::MultiMeshInstance3D* shadow;
    };
    std::vector<Built> build(kv::Node& parent);

private:
    using Key = std::tuple<std::string, std::string, int, int>;
    float cell_m_;
    std::map<Key, std::vector<glm::mat4>> cells_;
};

} // namespace korvane
