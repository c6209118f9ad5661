#pragma once
// GlbWriter: one model as a binary glTF 2.0 file. The scene's root nodes are the model's
// parts (the game puts them under a root named after the model); a part has a name, a
// parent, a translation and optionally a mesh. Materials are the palette materials named in
// the meshes, with the settings the game's palette gives them. The bytes depend only on
// the model, so every run writes the same file.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/modelgen/mesh_builder.h"

namespace korvane::modelgen {

struct ModelPart {
    std::string name;
    int parent = -1; // index of the parent part, -1 for a root of the scene
    glm::vec3 translation{0.f};
    int mesh = -1; // index into Model::meshes, -1 for a plain node
};

struct Model {
    std::string name; // the library name, "street/kiosk"
    std::vector<ModelPart> parts;
    std::vector<MeshBuilder> meshes;

    // Adds a part with a fresh mesh and returns that mesh (valid until the next add).
    MeshBuilder& add_mesh_part(const std::string& part_name, const glm::vec3& at = glm::vec3(0.f), int parent = -1);
    int add_node(const std::string& part_name, const glm::vec3& at, int parent = -1);
    size_t triangle_count() const;
    // Bounds of every mesh in the model's space: {min, max}.
    std::pair<glm::vec3, glm::vec3> bounds() const;
};

class GlbWriter {
public:
    GlbWriter() = delete;
    // The whole file.
    static std::vector<uint8_t> encode(const Model& model);
    // The linear colour and settings of a palette material, as the game makes it.
    struct MaterialLook {
        glm::vec4 linear{1.f};
        float roughness = 0.85f;
        float metallic = 0.f;
        bool emissive = false;
        bool double_sided = false;
    };
    static MaterialLook look(const std::string& palette_key);
};

} // namespace korvane::modelgen
