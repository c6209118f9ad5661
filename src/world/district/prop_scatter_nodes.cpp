// PropScatter: the "Props" node of a chunk (lamp poles, lamp heads, their glow, palms).

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/district/prop_far_meshes.h"
#include "src/world/district/prop_scatter.h"
#include "src/world/lamp_glow.h"

namespace korvane {

namespace {

// Turns placed spots into one "Props" node of multimeshes. Each spot becomes a matrix that scales
// the model, turns it about the vertical axis and then moves it to the spot, in that order, so
// neither scale nor turn shifts its position. Poles, heads and glow points all come from the same
// lamp matrices and therefore stay aligned. Palms take the scale of their spot, while lamps are
// held at 1.
glm::mat4 placement(const PropScatter::Spot& s, float scale) {
    const glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.f), s.pos), s.yaw, glm::vec3(0.f, 1.f, 0.f));
    return glm::scale(t, glm::vec3(scale));
}

// Beyond PropFarMeshes::FAR_FROM_M, the copies are drawn with the model's far mesh.
void far_level(kv::MultiMeshInstance3D& node, const char* model) {
    node.multimesh()->far_mesh = PropFarMeshes::of(model);
    node.multimesh()->far_from_m = PropFarMeshes::FAR_FROM_M;
}

} // namespace

std::unique_ptr<kv::Node3D> PropScatter::build_nodes(const std::vector<Spot>& lamps, const std::vector<Spot>& palms,
                                                     std::shared_ptr<kv::Material> lamp_material) {
    // A chunk without lamps and palms gets no node, so callers have to accept a null result.
    if (lamps.empty() && palms.empty()) return nullptr;
    auto props = std::make_unique<kv::Node3D>("Props");
    if (!lamps.empty()) {
        std::vector<glm::mat4> at;
        for (const Spot& s : lamps)
            at.push_back(placement(s, 1.f));
        auto poles =
            LandmarkCompositions::multimesh_node("Poles", LandmarkCompositions::model_mesh("streetlight", "Pole"), at);
        poles->cast_shadow = kv::ShadowCasting::OFF;
        far_level(*poles, "streetlight");
        props->add_child(std::move(poles));
        // Kept in a variable because the bounds of this mesh are needed again for the glow points.
        std::shared_ptr<kv::Mesh> head = LandmarkCompositions::model_mesh("streetlight", "Lamp");
        auto heads = LandmarkCompositions::multimesh_node("Lamps", head, at);
        heads->cast_shadow = kv::ShadowCasting::OFF;
        // The pointer is given away here, so lamp_material is empty from this line on.
        heads->material_override = std::move(lamp_material);
        heads->add_to_group(GROUP_LAMPS);
        props->add_child(std::move(heads));
        // The middle of the head in model space. Carried through each lamp's matrix it gives the
        // glow's place up at the head, turned with the lamp, where the spot itself would give only
        // the model's origin.
        const glm::vec3 centre = head->aabb().center();
        std::vector<glm::vec3> points;
        for (const glm::mat4& t : at)
            points.push_back(glm::vec3(t * glm::vec4(centre, 1.f)));
        props->add_new_child<LampGlow>("Glow")->build(points);
    }
    if (!palms.empty()) {
        std::vector<glm::mat4> at;
        for (const Spot& s : palms)
            at.push_back(placement(s, s.scale));
        auto trees = LandmarkCompositions::multimesh_node("Palms", LandmarkCompositions::model_mesh("palm"), at);
        far_level(*trees, "palm");
        props->add_child(std::move(trees));
    }
    return props;
}

} // namespace korvane
