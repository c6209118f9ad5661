/*
 * Stores layer, visibility and offset, and has the Gui sort, lay out and redraw again through
 * touch(), which does nothing for a layer under no Gui.
 */
#include "engine/ui/canvas_layer.h"

#include "engine/ui/control.h"
#include "engine/ui/gui.h"

namespace kv {

CanvasLayer::CanvasLayer(std::string name, int layer) : Node(std::move(name)), layer_(layer) {}

void CanvasLayer::touch() {
    if (Gui* g = Gui::find_for(this)) {
        g->mark_order_dirty();
        g->mark_layout_dirty();
        g->queue_redraw();
    }
}

void CanvasLayer::set_layer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    touch();
}

void CanvasLayer::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    if (Gui* g = Gui::find_for(this)) {
        for (Control* c : g->top_levels())
            if (is_ancestor_of(c)) g->control_hidden(c);
    }
    touch();
}

void CanvasLayer::set_offset(glm::vec2 o) {
    offset_ = o;
    touch();
}

// Starts at the parent, so a layer passed in gives the next layer above it and not itself.
const CanvasLayer* CanvasLayer::of(const Node* n) {
    for (const Node* p = n ? n->parent() : nullptr; p; p = p->parent())
        if (auto* l = dynamic_cast<const CanvasLayer*>(p)) return l;
    return nullptr;
}

} // namespace kv
