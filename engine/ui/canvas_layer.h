#pragma once
// CanvasLayer: orders groups of controls. The controls below a layer draw above those of
// lower layers and take the pointer first (the HUD, overlays, popups, the touch layer);
// controls under no layer are on layer 0. A hidden layer hides its controls; `offset` moves
// them all.

#include <string>

#include <glm/glm.hpp>

#include "engine/scene/node.h"

namespace kv {

class CanvasLayer : public Node {
public:
    explicit CanvasLayer(std::string name = "CanvasLayer", int layer = 1);

    void set_layer(int layer);
    int layer() const { return layer_; }
    void set_visible(bool v);
    bool visible() const { return visible_; }
    void set_offset(glm::vec2 o);
    glm::vec2 offset() const { return offset_; }

    // The nearest layer up the tree from `n` (null: layer 0).
    static const CanvasLayer* of(const Node* n);

private:
    void touch();
    int layer_;
    bool visible_ = true;
    glm::vec2 offset_{0.f};
};

} // namespace kv
