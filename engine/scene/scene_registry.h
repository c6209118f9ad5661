#pragma once
// Scenes instantiated by path ("scenes/hud"): one factory per path. An optional
// component is simply a path that nobody registered.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

class Node;

class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;

    // False (nothing registered) for an empty path, a missing factory or a path already taken.
    bool register_scene(const std::string& path, Factory factory);
    bool has(std::string_view path) const;
    // A new instance, or nullptr for an unregistered path (callers log their own message)
    // or a factory that made nothing.
    std::unique_ptr<Node> instantiate(std::string_view path) const;
    // False when the path was not registered.
    bool unregister(std::string_view path);

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

} // namespace kv
