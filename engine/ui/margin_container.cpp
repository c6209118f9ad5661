/*
 * Insets its visible children by four margins and adds the same margins to its minimum size, so
 * the space left inside still holds what the children need.
 */
#include "engine/ui/margin_container.h"

namespace kv {

MarginContainer::MarginContainer(std::string name) : Container(std::move(name)) {}

void MarginContainer::set_margin(Side side, float px) {
    margins_[int(side)] = px;
    update_minimum_size();
}

void MarginContainer::set_margin_all(float px) {
    margins_ = {px, px, px, px};
    update_minimum_size();
}

float MarginContainer::margin(Side side) const {
    // Indexed by Side just as margins_ is, so the names must keep that order. A negative margin
    // means the theme decides; 0 is a real margin.
    static const char* names[4] = {"margin_left", "margin_top", "margin_right", "margin_bottom"};
    float m = margins_[int(side)];
    return m >= 0.f ? m : float(theme_constant(names[int(side)]));
}

glm::vec2 MarginContainer::_minimum_size() const {
    glm::vec2 pad(margin(Side::LEFT) + margin(Side::RIGHT), margin(Side::TOP) + margin(Side::BOTTOM));
    return Container::_minimum_size() + pad;
}

void MarginContainer::_sort_children() {
    glm::vec2 p(margin(Side::LEFT), margin(Side::TOP));
    // Margins of 8 on both sides of a 10 px wide container give a width of 0, not -6.
    glm::vec2 s = glm::max(size() - p - glm::vec2(margin(Side::RIGHT), margin(Side::BOTTOM)), glm::vec2(0.f));
    for (Control* c : visible_children())
        fit_child(c, Rect2(p, s));
}

} // namespace kv
