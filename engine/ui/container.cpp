/*
 * Replaces anchor layout with cells: _layout_children() calls _sort_children(), which hands each
 * visible child a rect through fit_child(), and fit_in_rect() then lays out that child's own
 * children. The minimum size is the largest among the visible children on each axis.
 */
#include "engine/ui/container.h"

#include <cmath>

namespace kv {

Container::Container(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::PASS; }

std::vector<Control*> Container::visible_children() const {
    std::vector<Control*> out;
    for (const auto& n : children()) {
        auto* c = dynamic_cast<Control*>(n.get());
        if (c && c->visible()) out.push_back(c);
    }
    return out;
}

void Container::fit_child(Control* child, const Rect2& cell) {
    glm::vec2 min = child->combined_minimum_size();
    Rect2 r = cell;
    auto axis = [](int flags, float cell_pos, float cell_len, float min_len, float& pos, float& len) {
        // FILL is tested first and wins over the shrink flags. Otherwise the length is the
        // minimum, cut to the cell: 30 centred in 101 starts at 35.
        if (flags & SIZE_FILL) {
            pos = cell_pos;
            len = cell_len;
            return;
        }
        len = std::min(min_len, cell_len);
        if (flags & SIZE_SHRINK_CENTER)
            pos = cell_pos + std::floor((cell_len - len) * 0.5f);
        else if (flags & SIZE_SHRINK_END)
            pos = cell_pos + cell_len - len;
        else
            pos = cell_pos;
    };
    axis(child->h_size_flags(), cell.position.x, cell.size.x, min.x, r.position.x, r.size.x);
    axis(child->v_size_flags(), cell.position.y, cell.size.y, min.y, r.position.y, r.size.y);
    child->fit_in_rect(r);
}

void Container::_layout_children() { _sort_children(); }

void Container::_sort_children() {
    for (Control* c : visible_children())
        fit_child(c, Rect2(glm::vec2(0.f), size()));
}

glm::vec2 Container::_minimum_size() const {
    glm::vec2 m(0.f);
    for (Control* c : visible_children())
        m = glm::max(m, c->combined_minimum_size());
    return m;
}

} // namespace kv
