// InstanceCells: instanced nodes cut into ground cells.

#include "src/world/district/instance_cells.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/format.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "src/world/draw_range.h"
#include "src/world/ground_cells.h"

namespace korvane {

// Sorts the drawn copies into cells first, then swaps the source node for a holder and fills one
// part per cell. With no drawn copies the source is still replaced, and the holder comes back
// without children.
kv::Node3D* InstanceCells::split(kv::Node& parent, const std::string& name, float cell_m) {
    auto* source = dynamic_cast<kv::MultiMeshInstance3D*>(parent.find_child(name));
    // Written as a negated comparison so that a NaN size fails too; infinity needs its own test.
    // Every refusal happens here, before parent is touched.
    if (!source || !source->multimesh() || !(cell_m > 0.f) || !std::isfinite(cell_m)) return nullptr;
    const kv::MultiMesh& mm = *source->multimesh();
    // (row, column) -> copies, taken in order.
    std::map<std::pair<int, int>, std::vector<size_t>> cells;
    const size_t count = mm.drawn_count();
    for (size_t i = 0; i < count; ++i) {
        // Cells are cut in the parent's space, so a scaled or turned source still gets cells of
        // cell_m there.
        const glm::vec3 at = glm::vec3(source->transform() * mm.instance_transform(i)[3]);
        const glm::ivec2 cell = GroundCells::of(at, cell_m);
        cells[{cell.y, cell.x}].push_back(i);
    }
    // Holding the removed node until the function ends keeps source and mm valid for the loop
    // below, and its name is free for the holder.
    std::unique_ptr<kv::Node> owned = parent.remove_child(source);
    auto* holder = parent.add_new_child<kv::Node3D>(name);
    // The holder takes over the source's transform, so instance transforms can be copied
    // unchanged.
    holder->set_transform(source->transform());
    holder->set_visible(source->visible());
    if (const kv::Node::MetaValue* model = source->get_meta("model")) holder->set_meta("model", *model);
    for (const auto& [key, copies] : cells) {
        auto part = std::make_shared<kv::MultiMesh>();
        part->mesh = mm.mesh;
        part->far_mesh = mm.far_mesh;
        part->far_from_m = mm.far_from_m;
        part->use_colors = mm.use_colors;
        part->use_custom_data = mm.use_custom_data;
        part->set_instance_count(copies.size());
        for (size_t k = 0; k < copies.size(); ++k) {
            part->set_instance_transform(k, mm.instance_transform(copies[k]));
            if (mm.use_colors) part->set_instance_color(k, mm.instance_color(copies[k]));
            if (mm.use_custom_data) part->set_instance_custom_data(k, mm.instance_custom_data(copies[k]));
        }
        // The key is (row, column) for map order, hence the swap: key {2, 5} becomes "Cell_5_2".
        auto* cell = holder->add_new_child<kv::MultiMeshInstance3D>(kv::str_format("Cell_%d_%d", key.second, key.first),
                                                                    part, source->material_override);
        cell->cast_shadow = source->cast_shadow;
        cell->extra_cull_margin_m = source->extra_cull_margin_m;
        for (const std::string& g : source->groups())
            cell->add_to_group(g);
        if (source->visibility_range_end_m > 0.f) DrawRange::set(*cell, source->visibility_range_end_m);
    }
    return holder;
}

} // namespace korvane
