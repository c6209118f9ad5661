/*
 * Collects placements of library models by model, part and ground cell, and turns each group into
 * instanced nodes. build() makes one node that draws the copies in view and a twin that casts
 * their shadows, both standing at the cell's middle with the same relative transforms. The
 * collected placements are dropped at the end, so a second build() without new add() calls yields
 * nothing.
 */
#include "src/world/static_model_batch.h"

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "src/world/ground_cells.h"
#include "src/world/model_library.h"

namespace korvane {

void StaticModelBatch::add(std::string_view model, std::string_view part, const glm::mat4& transform) {
    // The translation column alone picks the cell, so a large model is not split across cells.
    const glm::ivec2 cell = GroundCells::of(glm::vec3(transform[3]), cell_m_);
    cells_[Key{std::string(model), std::string(part), cell.x, cell.y}].push_back(transform);
}

std::vector<StaticModelBatch::Built> StaticModelBatch::build(kv::Node& parent) {
    std::vector<Built> nodes;
    for (const auto& [key, transforms] : cells_) {
        const auto& [model, part, i, j] = key;
        std::shared_ptr<kv::Mesh> mesh = ModelLibrary::merged_mesh(model, part);
        // Such a group is skipped before any node exists, so the result can hold fewer entries
        // than there were groups.
        if (!mesh || mesh->surface_count() == 0) continue;
        // The node stands in the middle of its cell (what sorts draws by distance sees it
        // there), its copies placed relative to it.
        const glm::vec3 centre = GroundCells::centre({i, j}, cell_m_);
        auto mm = std::make_shared<kv::MultiMesh>();
        mm->mesh = std::move(mesh);
        mm->set_instance_count(transforms.size());
        // The node's position adds the centre back: a copy at x = 70 in a cell centred at 50 is
        // stored at 20.
        for (size_t k = 0; k < transforms.size(); ++k)
            mm->set_instance_transform(k, glm::translate(glm::mat4(1.f), -centre) * transforms[k]);
        // A model "a/b" without a part in cell (2, -1) gives "a_b_2_-1".
        std::string name = kv::str_format("%s%s%s_%d_%d", model.c_str(), part.empty() ? "" : "|", part.c_str(), i, j);
        for (char& c : name)
            if (c == '/') c = '_'; // a node name is one step of a node path
        // The twin copies the instance transforms, so it has to be made after they are set and
        // before mm is moved into its node. Only its mesh is then replaced.
        auto shadow_mm = std::make_shared<kv::MultiMesh>(*mm);
        shadow_mm->mesh = ModelLibrary::shadow_mesh(model, part);
        auto* node = static_cast<kv::MultiMeshInstance3D*>(
            parent.add_child(std::make_unique<kv::MultiMeshInstance3D>("Batch_" + name, std::move(mm))));
        node->cast_shadow = kv::ShadowCasting::OFF;
        node->set_position(centre);
        auto* shadow = static_cast<kv::MultiMeshInstance3D*>(
            parent.add_child(std::make_unique<kv::MultiMeshInstance3D>("BatchShadow_" + name, std::move(shadow_mm))));
        shadow->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
        shadow->set_position(centre);
        nodes.push_back({model, part, node, shadow});
    }
    cells_.clear();
    return nodes;
}

} // namespace korvane
