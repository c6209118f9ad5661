/*
 * Makes a car's node tree from the model library, with palette materials shared between models
 * and, when a colour is given, a painted body; it keeps no state of its own.
 */
#include "src/world/library_car_models.h"

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/node_3d.h"
#include "src/world/model_library.h"

namespace korvane {

const LibraryCarModels& LibraryCarModels::shared() {
    static const LibraryCarModels models;
    return models;
}

std::unique_ptr<kv::Node3D> LibraryCarModels::make_car_model(const std::string& name,
                                                             const std::optional<glm::vec4>& body) const {
    std::unique_ptr<kv::Node3D> model = ModelLibrary::instantiate(name);
    ModelLibrary::share_materials(*model);
    if (body) {
        ModelLibrary::tint_body(*model, *body);
        if (ModelLibrary::is_fallback(model.get())) {
            if (auto* part = dynamic_cast<kv::MeshInstance3D*>(model->find_child("Body"))) {
                part->material_override = ModelLibrary::material("fallback_body_" + ModelLibrary::hex6(*body), *body);
            }
        }
    }
    return model;
}

} // namespace korvane
