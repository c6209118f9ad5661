/*
 * Sizing, child placement and drawing all go through stylebox(), so an override or a theme box
 * governs the three together.
 */
#include "engine/ui/panel.h"

#include "engine/ui/style_box.h"

namespace kv {

Panel::Panel(std::string name) : Container(std::move(name)) { mouse_filter = MouseFilter::STOP; }

void Panel::set_stylebox_override(std::shared_ptr<StyleBox> box) {
    override_ = std::move(box);
    update_minimum_size();
    queue_redraw();
}

std::shared_ptr<StyleBox> Panel::stylebox() const { return override_ ? override_ : theme_stylebox("panel"); }

glm::vec2 Panel::_minimum_size() const {
    auto box = stylebox();
    // Without a box the margins count as zero here, and _sort_children gives the children the
    // whole area to match.
    return Container::_minimum_size() + (box ? box->minimum_size() : glm::vec2(0.f));
}

void Panel::_sort_children() {
    auto box = stylebox();
    Rect2 inner = box ? box->content_rect(Rect2(glm::vec2(0.f), size())) : Rect2(glm::vec2(0.f), size());
    for (Control* c : visible_children())
        fit_child(c, inner);
}

void Panel::_draw(Canvas& canvas) {
    if (auto box = stylebox()) box->draw(canvas, Rect2(glm::vec2(0.f), size()));
}

} // namespace kv
