// DayCycle's group scans: the shared lamp material of every street lamp and the wet
// copies of the road materials.

#include <algorithm>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/visual_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/world/day_cycle.h"

namespace korvane {

namespace {

// Gathers the street lamps and road surfaces listed in the scene tree's groups and gives them
// materials the day cycle can change. sync_groups rescans both groups when a member count differs
// from the last one seen; scan_lamps hangs one shared emissive material on the lamps, and
// scan_roads swaps road materials for the copies wet_copy makes. The copies and their dry base
// values collect in wet_entries_, while wet_of_ and wet_set_ keep repeated scans from copying
// twice.
kv::VisualInstance3D* lamp_geometry(kv::Node* member) {
    if (auto* g = dynamic_cast<kv::VisualInstance3D*>(member)) return g;
    return dynamic_cast<kv::VisualInstance3D*>(member->find_child("Lamp", true));
}

// Drops null, so callers can pass the result of a failed cast straight in.
void add_once(std::vector<kv::VisualInstance3D*>& list, kv::VisualInstance3D* g) {
    if (g && std::find(list.begin(), list.end(), g) == list.end()) list.push_back(g);
}

} // namespace

void DayCycle::sync_groups() {
    const int lamps = int(tree()->nodes_in_group(GROUP_LAMPS).size());
    const int roads = int(tree()->nodes_in_group(GROUP_ROADS).size());
    // The stored counts start at -1, so the first call scans even when both groups are empty.
    if (lamps == seen_lamps_ && roads == seen_roads_) return;
    seen_lamps_ = lamps;
    seen_roads_ = roads;
    scan_lamps();
    scan_roads();
}

void DayCycle::scan_lamps() {
    lamps_.clear();
    for (kv::Node* member : tree()->nodes_in_group(GROUP_LAMPS))
        add_once(lamps_, lamp_geometry(member));
    if (lamps_.empty()) return;
    if (!lamp_material_) make_lamp_material(*lamps_.front());
    for (kv::VisualInstance3D* lamp : lamps_)
        lamp->material_override = lamp_material_;
}

void DayCycle::make_lamp_material(kv::VisualInstance3D& first) {
    std::shared_ptr<kv::Material> source = first.material_override;
    if (!source) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(&first);
        if (mi && mi->mesh() && mi->mesh()->surface_count() > 0) {
            source = mi->surface_override_material(0);
            if (!source) source = mi->mesh()->surface_material(0);
        }
    }
    if (auto* standard = dynamic_cast<kv::StandardMaterial*>(source.get())) {
        lamp_material_ = standard->duplicate_standard();
    } else {
        lamp_material_ = std::make_shared<kv::StandardMaterial>();
        lamp_material_->name = "street_lamp";
        lamp_material_->albedo = glm::vec4(kv::StandardMaterial::from_srgb(LAMP_COLOR), 1.f);
    }
    lamp_material_->emission_enabled = true;
    // A near-black emission would stay dark at high energy, so it takes the lamp colour instead:
    // (0.1, 0, 0) weighs about 0.021, below the 0.05 limit.
    const glm::vec3& e = lamp_material_->emission;
    if (0.2126f * e.r + 0.7152f * e.g + 0.0722f * e.b < float(LAMP_DARK_LUMINANCE))
        lamp_material_->emission = kv::StandardMaterial::from_srgb(LAMP_COLOR);
    lamp_material_->emission_energy = 0.f;
    lamp_material_->touch();
}

void DayCycle::scan_roads() {
    roads_.clear();
    for (kv::Node* member : tree()->nodes_in_group(GROUP_ROADS))
        add_once(roads_, dynamic_cast<kv::VisualInstance3D*>(member));
    for (kv::VisualInstance3D* road : roads_) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(road);
        if (!mi || !mi->mesh() || mi->material_override) {
            if (road->material_override) road->material_override = wet_copy(road->material_override);
            continue;
        }
        for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) {
            std::shared_ptr<kv::Material> m = mi->surface_override_material(i);
            if (!m) m = mi->mesh()->surface_material(i);
            // Setting the override on the instance leaves the mesh's own surface material as it
            // was.
            if (m) mi->set_surface_override_material(i, wet_copy(m));
        }
    }
}

std::shared_ptr<kv::Material> DayCycle::wet_copy(const std::shared_ptr<kv::Material>& m) {
    // On a rescan a road already carries its wet copy; returning it unchanged prevents a copy of a
    // copy.
    if (!m || wet_set_.count(m.get())) return m;
    auto found = wet_of_.find(m.get());
    if (found != wet_of_.end()) return found->second.second;
    auto* standard = dynamic_cast<kv::StandardMaterial*>(m.get());
    if (!standard) return m;
    WetEntry entry;
    entry.wet = standard->duplicate_standard();
    entry.base_roughness = standard->roughness;
    entry.base_albedo = standard->albedo;
    entry.base_specular = standard->specular;
    // Keeping the source alive in the map means its address, which is the key, cannot be reused by
    // another material.
    wet_of_[m.get()] = {m, entry.wet};
    wet_set_.insert(entry.wet.get());
    wet_entries_.push_back(entry);
    return entry.wet;
}

} // namespace korvane
