/*
 * The offset scroll_ is the only state of the view: wheel, drag and focus change it through
 * set_scroll, and the next layout places the content shifted up by it. The range comes from the
 * content's minimum height, so it is right even before the child has been resized.
 */
#include "engine/ui/scroll_container.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"

namespace kv {

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    clip_contents = true;
    mouse_filter = MouseFilter::PASS;
}

void ScrollContainer::_enter_tree() {
    Container::_enter_tree();
    // Dropping the old connection first keeps a second entry into the tree from leaving two
    // handlers.
    focus_connection_.disconnect();
    if (Gui* g = gui())
        focus_connection_ = g->focus_changed.connect(lifetime(), [this](Control* c) {
            if (follow_focus && c && is_ancestor_of(c)) ensure_visible(c);
        });
}

Control* ScrollContainer::content() const {
    auto kids = visible_children();
    return kids.empty() ? nullptr : kids.front();
}

float ScrollContainer::max_scroll() const {
    Control* c = content();
    if (!c) return 0.f;
    return std::max(0.f, c->combined_minimum_size().y - size().y);
}

void ScrollContainer::set_scroll(float y) {
    float v = std::round(std::clamp(y, 0.f, max_scroll()));
    if (v == scroll_) return;
    scroll_ = v;
    queue_layout();
    scrolled.emit(scroll_);
}

glm::vec2 ScrollContainer::_minimum_size() const {
    Control* c = content();
    return {c ? c->combined_minimum_size().x : 0.f, 0.f};
}

void ScrollContainer::_sort_children() {
    Control* c = content();
    if (!c) return;
    // Content may have shrunk or the view grown since the last scroll, so the offset is clamped
    // again before use.
    scroll_ = std::round(std::clamp(scroll_, 0.f, max_scroll()));
    float h = std::max(size().y, c->combined_minimum_size().y);
    c->fit_in_rect(Rect2(0.f, -scroll_, size().x, h));
}

void ScrollContainer::ensure_visible(const Control* c) {
    Control* body = content();
    if (!body || !c) return;
    // Pending layout must run first, or the rects below would be stale.
    if (Gui* g = gui()) g->layout();
    // The control's span in the content's space.
    float top = c->global_rect().position.y - body->global_rect().position.y;
    float bottom = top + c->global_rect().size.y;
    float view = size().y;
    if (top < scroll_)
        set_scroll(top);
    else if (bottom > scroll_ + view)
        set_scroll(std::min(top, bottom - view));
    if (Gui* g = gui()) g->layout();
}

void ScrollContainer::_gui_input(const InputEvent& e) {
    if (e.type == InputEvent::Type::MOUSE_BUTTON && e.pressed && (e.code == 4 || e.code == 5)) {
        float before = scroll_;
        set_scroll(scroll_ + (e.code == 5 ? WHEEL_STEP_PX : -WHEEL_STEP_PX));
        // A wheel press at either end is still consumed if the content can scroll at all.
        if (scroll_ != before || max_scroll() > 0.f) e.consumed = true;
    } else if (e.type == InputEvent::Type::DRAG && max_scroll() > 0.f) {
        // Content follows the finger: a downward drag lowers the offset.
        set_scroll(scroll_ - e.dy);
        e.consumed = true;
    }
}

void ScrollContainer::_draw(Canvas& canvas) {
    float max = max_scroll();
    if (max <= 0.f) return;
    float view = size().y, total = view + max;
    // The bar's share of the view equals the view's share of the content: view 200 and content 800
    // give a 50 px bar, at y 75 when scrolled 300 of 600. The 12 px floor keeps it visible for
    // long content.
    float bar_h = std::max(12.f, view * view / total);
    float y = (view - bar_h) * (scroll_ / max);
    glm::vec4 color = theme_color("scroll_color");
    canvas.draw_rounded_rect(Rect2(size().x - BAR_WIDTH_PX - 1.f, y, BAR_WIDTH_PX, bar_h), color, {2.f, 2.f, 2.f, 2.f});
}

} // namespace kv
