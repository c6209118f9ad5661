/*
 * Lays children out in wrapping lines through one routine, flow(), which _minimum_size() runs to
 * learn the height at the current width and _sort_children() runs again to place them.
 */
#include "engine/ui/flow_container.h"

#include <algorithm>

namespace kv {

FlowContainer::FlowContainer(std::string name) : Container(std::move(name)) {}

void FlowContainer::set_separation(int h, int v) {
    h_sep_ = h;
    v_sep_ = v;
    update_minimum_size();
}

int FlowContainer::h_separation() const { return h_sep_ >= 0 ? h_sep_ : theme_constant("h_separation"); }
int FlowContainer::v_separation() const { return v_sep_ >= 0 ? v_sep_ : theme_constant("v_separation"); }

float FlowContainer::flow(float width, bool place) const {
    const float hs = float(h_separation()), vs = float(v_separation());
    float x = 0.f, y = 0.f, line_h = 0.f;
    std::vector<std::pair<Control*, Rect2>> line;
    // Placing waits until the line ends, because the cell height is that of its tallest child.
    auto end_line = [&] {
        for (auto& [c, r] : line) {
            r.size.y = (c->v_size_flags() & SIZE_FILL) ? line_h : r.size.y;
            if (place) fit_child(c, Rect2(r.position, glm::vec2(r.size.x, line_h)));
        }
        line.clear();
    };
    for (Control* c : visible_children()) {
        glm::vec2 m = c->combined_minimum_size();
        // An empty line takes a child of any width, so an oversized one gets its own line. With
        // width 100, gap 4 and three children of 40, x is 88 at the third, and 128 > 100 wraps it.
        if (!line.empty() && x + m.x > width) {
            end_line();
            y += line_h + vs;
            x = 0.f;
            line_h = 0.f;
        }
        line.push_back({c, Rect2(glm::vec2(x, y), m)});
        x += m.x + hs;
        line_h = std::max(line_h, m.y);
    }
    end_line();
    return y + line_h;
}

glm::vec2 FlowContainer::_minimum_size() const {
    float w = 0.f;
    for (Control* c : visible_children())
        w = std::max(w, c->combined_minimum_size().x);
    // With no width yet, everything is measured as one line.
    float width = size().x > 0.f ? size().x : 1e9f;
    return {w, flow(std::max(width, w), false)};
}

void FlowContainer::_sort_children() { flow(size().x, true); }

} // namespace kv
