// LandmarkCompositions: merged model meshes, instanced nodes, primitives, flat materials and
// the crowd material.

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/constants.hpp>

#include "engine/core/format.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "src/world/crowd.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/flat_mesh_builder.h"
#include "src/world/model_library.h"

namespace korvane {

// Supplies the shared drawing resources that landmark dressing is built from. Model meshes, boxes
// and flat materials are fetched through ModelLibrary, while cylinders, quads, discs and the crowd
// material are kept in function-local statics, so equal requests return the same object. Changing
// a returned mesh or material therefore changes it for everyone who holds it. Nodes from
// multimesh_node are the exception: each call makes a new one, owned by the caller.
std::shared_ptr<kv::Mesh> LandmarkCompositions::model_mesh(const std::string& model_name,
                                                           const std::string& node_name) {
    return ModelLibrary::merged_mesh(model_name, node_name);
}

std::unique_ptr<kv::MultiMeshInstance3D> LandmarkCompositions::multimesh_node(const std::string& node_name,
                                                                              std::shared_ptr<kv::Mesh> mesh,
                                                                              const std::vector<glm::mat4>& transforms,
                                                                              const std::vector<glm::vec4>& custom) {
    auto mm = std::make_shared<kv::MultiMesh>();
    mm->mesh = std::move(mesh);
    // The empty test matters when there are no transforms: 0 == 0 would otherwise switch colours
    // on. With 3 transforms and 2 colours the colours are ignored, so custom[i] is not read past
    // its end.
    const bool colours = !custom.empty() && custom.size() == transforms.size();
    mm->use_colors = colours;
    mm->set_instance_count(transforms.size());
    for (size_t i = 0; i < transforms.size(); ++i) {
        mm->set_instance_transform(i, transforms[i]);
        if (colours) mm->set_instance_color(i, custom[i]);
    }
    auto node = std::make_unique<kv::MultiMeshInstance3D>(node_name, mm);
    node->extra_cull_margin_m = BOUNDS_MARGIN_M;
    return node;
}

std::shared_ptr<kv::StandardMaterial> LandmarkCompositions::flat_material(const std::string& key,
                                                                          std::string_view hex) {
    glm::vec4 srgb(1.f);
    // Only red, green and blue are converted, so alpha stays 1 whatever the code holds. The sRGB
    // curve is straight near black and a power above it: linear 0.002 becomes 0.026, linear 0.214
    // becomes about 0.5.
    const glm::vec4 lin = kv::StandardMaterial::from_hex(hex);
    // The library takes display colours: turn the linear value back.
    for (int c = 0; c < 3; ++c)
        srgb[c] = lin[c] <= 0.0031308f ? lin[c] * 12.92f : 1.055f * std::pow(lin[c], 1.f / 2.4f) - 0.055f;
    return ModelLibrary::material(key, srgb);
}

std::shared_ptr<kv::Mesh> LandmarkCompositions::box_mesh(const glm::vec3& size) { return ModelLibrary::box_mesh(size); }

std::shared_ptr<kv::Mesh> LandmarkCompositions::cylinder_mesh(float radius, float height, int sides) {
    static std::map<std::tuple<float, float, int>, std::shared_ptr<kv::Mesh>> cache;
    // A missing key inserts a null pointer, which the next line fills through the reference.
    // Floats are compared exactly, so radii that differ in the last bit get separate meshes.
    auto& slot = cache[{radius, height, sides}];
    if (!slot) slot = kv::Mesh::cylinder(radius, radius, height, sides, 1);
    return slot;
}

std::shared_ptr<kv::Mesh> LandmarkCompositions::quad_mesh(const glm::vec2& size) {
    static std::map<std::pair<float, float>, std::shared_ptr<kv::Mesh>> cache;
    auto& slot = cache[{size.x, size.y}];
    if (!slot) slot = kv::Mesh::plane(size);
    return slot;
}

std::shared_ptr<kv::Mesh> LandmarkCompositions::disc_mesh(float radius, int segments) {
    static std::map<std::pair<float, int>, std::shared_ptr<kv::Mesh>> cache;
    auto& slot = cache[{radius, segments}];
    if (slot) return slot;
    FlatMeshBuilder b;
    const auto rim = [&](int i) {
        return FlatMeshBuilder::on_circle(radius, glm::two_pi<float>() * float(i) / float(segments), 0.f);
    };
    // A fan around the centre with one triangle per segment. The modulo closes it on the very
    // first rim point: with 8 segments the last triangle joins rim(7) to rim(0), leaving no
    // rounding gap.
    for (int i = 0; i < segments; ++i)
        b.add_triangle(glm::vec3(0.f), rim(i), rim((i + 1) % segments), glm::vec3(0.f, 1.f, 0.f));
    kv::Surface s = b.surface();
    slot = std::make_shared<kv::Mesh>();
    // The name rounds the radius to two decimals, so radii 1.001 and 1.004 share a name while
    // staying separate cache entries. Don't use it as a key.
    slot->name = kv::str_format("disc_%.2f_%d", double(radius), segments);
    slot->add_surface(std::move(s));
    return slot;
}

size_t LandmarkCompositions::triangles_of(const kv::Mesh& mesh) {
    // The division is done per surface, so leftover indices are dropped instead of carried over:
    // surfaces of 4 and 5 indices count 1 + 1 = 2 triangles.
    size_t n = 0;
    for (size_t i = 0; i < mesh.surface_count(); ++i)
        n += mesh.surface(i).index_count() / 3;
    return n;
}

std::shared_ptr<kv::Material> LandmarkCompositions::crowd_material() {
    static std::shared_ptr<kv::ShaderMaterial> shared;
    if (!shared) {
        shared = std::make_shared<kv::ShaderMaterial>(Crowd::SHADER);
        shared->set_param("wax", 1.0f);
    }
    return shared;
}

} // namespace korvane
