#pragma once
// MeshTiles: the triangles of a chunk mesh put in order by where they lie, in square ground
// cells (x, z) row by row and every other row backwards, so that consecutive triangles stand
// together: a run of them that the renderer draws or culls as one covers a small patch of the
// chunk. Split into one surface per cell, the wear and kerbs of the far roads can be left out
// by draw distance, cell by cell. A triangle belongs to the cell of its centroid; within a
// cell, triangles keep the order they were made in (later pieces still lie over earlier ones).
// The upright faces of a mesh can be taken apart from its flat ones, to be given a draw distance.
//
// Only unindexed triangle lists are reordered or split; any other surface is kept whole.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace korvane {

class MeshTiles {
public:
    struct Tile {
        glm::ivec2 cell{0}; // column (x) and row (z) of the cell
        kv::Surface surface;
    };

    // The cells of a surface's triangles in the order above; empty for an empty surface, one
    // tile holding the surface as it is when it cannot be split.
    static std::vector<Tile> split(const kv::Surface& surface, float cell_m);
    // The surface with its triangles in that order (the material and arrays kept).
    static kv::Surface ordered(const kv::Surface& surface, float cell_m);
    // A copy of the mesh with every surface ordered; null for a null mesh.
    static std::shared_ptr<kv::Mesh> ordered(const std::shared_ptr<kv::Mesh>& mesh, float cell_m);
    // The triangles facing up (their face normal's height at least `min_up`) and the others,
    // each in the order they had; a surface that cannot be split is all "up".
    struct Facing {
        kv::Surface up, other;
    };
    static Facing split_facing(const kv::Surface& surface, float min_up);
};

} // namespace korvane
