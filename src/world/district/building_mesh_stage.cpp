// BuildingMeshStage: the district builder's building stage on BuildingMesh.

#include "src/world/district/building_mesh_stage.h"

#include "src/world/district/building_mesh.h"
#include "src/world/district/building_occluders.h"

namespace korvane {

// Splits the work in two: the mesh and collision triangles come from one pass over the batch, the
// occluder boxes from a second.
BuildingBatch BuildingMeshStage::build(const std::vector<BuildingRecord>& batch,
                                       const std::vector<LabelRecord>& labels) {
    BuildingMesh::Result r = BuildingMesh::build(batch, labels);
    BuildingBatch out;
    out.mesh = std::move(r.mesh);
    out.collision_faces = std::move(r.collision_faces);
    // Without a drawn mesh, boxes would hide things behind walls that are not there.
    if (out.mesh) out.occluders = BuildingOccluders::build(batch);
    return out;
}

} // namespace korvane
