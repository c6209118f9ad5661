/*
 * Maps each path to a factory, looked up by string_view without building a string.
 */
#include "engine/scene/scene_registry.h"

#include "engine/scene/node.h"

namespace kv {

bool SceneRegistry::register_scene(const std::string& path, Factory factory) {
    // Tested before anything is stored: a taken path keeps its first factory, and calling an empty
    // std::function in instantiate() would throw.
    if (path.empty() || !factory || factories_.count(path)) return false;
    factories_.emplace(path, std::move(factory));
    return true;
}

bool SceneRegistry::has(std::string_view path) const { return factories_.find(path) != factories_.end(); }

std::unique_ptr<Node> SceneRegistry::instantiate(std::string_view path) const {
    auto it = factories_.find(path);
    if (it == factories_.end()) return nullptr;
    return it->second();
}

bool SceneRegistry::unregister(std::string_view path) {
    auto it = factories_.find(path);
    if (it == factories_.end()) return false;
    factories_.erase(it);
    return true;
}

} // namespace kv
