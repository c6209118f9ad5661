#pragma once
// One model file (binary glTF) read into meshes, materials and a node hierarchy that can be
// instantiated any number of times. Meshes and materials are shared by every instance.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kv {
class Mesh;
class Node3D;
} // namespace kv

namespace korvane {

class GltfScene {
public:
    struct SceneNode {
        std::string name;
        glm::mat4 transform{1.f};
        std::shared_ptr<kv::Mesh> mesh; // null: a plain 3D node
        std::vector<size_t> children;
    };

    // nullopt when the file is missing, is not a readable binary glTF, or holds no scene
    // with at least one node. Never logs: a missing model simply means the fallback.
    static std::optional<GltfScene> load(const std::string& path);

    // Adds a fresh copy of the scene's node trees under `root`.
    void instantiate_into(kv::Node3D& root) const;

    const std::vector<SceneNode>& nodes() const { return nodes_; }
    const std::vector<size_t>& roots() const { return roots_; }

private:
    std::vector<SceneNode> nodes_;
    std::vector<size_t> roots_;
};

} // namespace korvane
