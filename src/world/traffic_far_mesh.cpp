#include "src/world/traffic_far_mesh.h"

#include <map>
#include <string>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/surface_merger.h"
#include "src/world/model_library.h"

namespace korvane {

namespace {

// Adds the surfaces of `node` and its descendants, placed by `to_root` (the node's own
// transform already in it), its shadow proxy left out.
void add_surfaces(kv::SurfaceMerger& merger, kv::Node& node, const glm::mat4& to_root, bool& has_wheels) {
    if (node.name().starts_with("Wheel")) has_wheels = true;
    auto* mi = dynamic_cast<kv::MeshInstance3D*>(&node);
    if (mi && mi->mesh() && mi->name() != "ShadowProxy") {
        for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) {
            const kv::Surface& s = mi->mesh()->surface(i);
            if (s.primitive != kv::PrimitiveType::TRIANGLES) continue;
            const std::shared_ptr<kv::Material> m = mi->active_material(i);
            merger.add(s, m, to_root, !m || m->name != "pal_body");
        }
    }
    for (const auto& c : node.children()) {
        auto* n3 = dynamic_cast<kv::Node3D*>(c.get());
        add_surfaces(merger, *c, n3 ? to_root * n3->transform() : to_root, has_wheels);
    }
}

std::shared_ptr<kv::Mesh> build(std::string_view model) {
    if (!ModelLibrary::has_model(model)) return nullptr;
    // The file's surfaces as they are (not merged per mesh): each is merged once, here.
    std::unique_ptr<kv::Node3D> instance = ModelLibrary::instantiate(model, false);
    if (ModelLibrary::is_fallback(instance.get())) return nullptr;
    ModelLibrary::share_materials(*instance);
    kv::SurfaceMerger merger;
    bool has_wheels = false;
    // The root's own transform is a placement, not part of the model.
    for (const auto& c : instance->children()) {
        auto* n3 = dynamic_cast<kv::Node3D*>(c.get());
        add_surfaces(merger, *c, n3 ? n3->transform() : glm::mat4(1.f), has_wheels);
    }
    if (!has_wheels || merger.added_count() == 0) return nullptr;
    return merger.build("far_" + std::string(model));
}

} // namespace

std::shared_ptr<kv::Mesh> TrafficFarMesh::of(std::string_view model) {
    static std::map<std::string, std::shared_ptr<kv::Mesh>, std::less<>> made;
    auto it = made.find(model);
    if (it == made.end()) it = made.emplace(std::string(model), build(model)).first;
    return it->second;
}

} // namespace korvane
