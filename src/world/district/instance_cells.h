#pragma once
// InstanceCells: an instanced node of a chunk (lamp poles, palms, utility poles, parasols ...)
// cut into one instanced node per square ground cell, so that the copies out of the view are
// culled cell by cell instead of being drawn with the chunk's, and a draw distance measured
// to each cell stands for the copies in it. The node is replaced by a plain node of the same
// name holding a "Cell_<col>_<row>" child per cell (column along x, row along z of the copies'
// origins), each with the node's mesh and far mesh, material, shadow casting, cull margin, groups and draw
// distance, which each cell measures to its own copies (to the centre of their bounds, with
// half their plan diagonal as margin); the copies keep their order within a cell, their
// colours and their custom data.

#include <string>

namespace kv {
class Node;
class Node3D;
} // namespace kv

namespace korvane {

class InstanceCells {
public:
    InstanceCells() = delete;

    // Splits the instanced child `name` of `parent`: the new node, or null when `parent` has
    // no instanced child so named (then nothing changes).
    static kv::Node3D* split(kv::Node& parent, const std::string& name, float cell_m);
};

} // namespace korvane
