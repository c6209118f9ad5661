/*
 * Draws a push or toggle button with an optional icon and text, and turns mouse and key input into
 * signals. _gui_input tracks the hold and calls activate, which flips a toggle through set_on and
 * then emits pressed. set_on also switches off the other buttons of the group. The draw state
 * derived from these flags picks the box and colour that drawing uses, and the box in turn limits
 * the room for ellipsized text.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/render/font.h"
#include "engine/ui/button_group.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"

namespace kv {

Button* ButtonGroup::pressed_button() const {
    for (Button* b : buttons_)
        if (b->is_pressed()) return b;
    return nullptr;
}

Button::Button(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
    focus_mode = FocusMode::ALL;
    mouse_filter = MouseFilter::STOP;
}

Button::~Button() {
    // The group lists plain pointers and can outlive the button, so the button must take itself
    // out.
    if (group_) std::erase(group_->buttons_, this);
}

void Button::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    update_minimum_size();
    queue_redraw();
}

void Button::set_icon(std::shared_ptr<Texture> icon) {
    icon_ = std::move(icon);
    update_minimum_size();
    queue_redraw();
}

void Button::set_icon_size(glm::vec2 s) {
    icon_size_ = s;
    update_minimum_size();
}

void Button::set_alignment(HAlign a) {
    align_ = a;
    queue_redraw();
}

void Button::set_ellipsis(bool on) {
    ellipsis_ = on;
    update_minimum_size();
}

void Button::set_toggle_mode(bool on) {
    toggle_ = on;
    if (!on) set_on(false, true);
}

void Button::set_on(bool on, bool notify) {
    if (on == on_) return;
    on_ = on;
    queue_redraw();
    // on_ is already set, so handlers of the others' toggled signal find this button on. The loop
    // walks a copy because those handlers may change the group's list. The others emit toggled
    // even when notify is false, and they are passed false, so the recursion goes no deeper.
    if (on && group_)
        for (Button* b : std::vector<Button*>(group_->buttons_))
            if (b != this) b->set_on(false, true);
    if (notify) toggled.emit(on);
    if (on && group_) group_->pressed.emit(this);
}

void Button::set_pressed(bool on) {
    if (!toggle_) return;
    set_on(on, true);
}

void Button::set_button_group(std::shared_ptr<ButtonGroup> group) {
    // Leaving first keeps a button that rejoins the same group from being listed twice. A null
    // group only leaves, with toggle mode unchanged.
    if (group_) std::erase(group_->buttons_, this);
    group_ = std::move(group);
    if (group_) {
        toggle_ = true;
        group_->buttons_.push_back(this);
        if (on_)
            for (Button* b : group_->buttons_)
                if (b != this) b->set_on(false, true);
    }
}

void Button::set_disabled(bool d) {
    if (d == disabled_) return;
    disabled_ = d;
    // With the hold dropped, a release that comes later activates nothing, even if the button has
    // been enabled again by then.
    holding_ = false;
    if (d && has_focus()) release_focus();
    queue_redraw();
}

bool Button::can_take_focus(bool by_click) const { return !disabled_ && Control::can_take_focus(by_click); }

void Button::activate() {
    if (disabled_) return;
    if (toggle_) {
        // In a group without allow_unpress a button that is on stays on when activated; pressed is
        // emitted all the same.
        if (!on_ || !group_ || group_->allow_unpress) set_on(!on_, true);
    }
    pressed.emit();
}

Button::DrawState Button::draw_state() const {
    if (disabled_) return DrawState::DISABLED;
    if (holding_ || (toggle_ && on_)) return DrawState::PRESSED;
    if (is_hovered()) return DrawState::HOVER;
    return DrawState::NORMAL;
}

std::shared_ptr<StyleBox> Button::box_for(DrawState s) const {
    switch (s) {
    case DrawState::DISABLED:
        return theme_stylebox("disabled");
    case DrawState::PRESSED:
        if (is_hovered())
            if (auto b = theme_stylebox("hover_pressed")) return b;
        return theme_stylebox("pressed");
    case DrawState::HOVER:
        return theme_stylebox("hover");
    case DrawState::NORMAL:
        break;
    }
    return theme_stylebox("normal");
}

glm::vec2 Button::icon_draw_size() const {
    if (!icon_) return glm::vec2(0.f);
    if (icon_size_.x > 0.f && icon_size_.y > 0.f) return icon_size_;
    return glm::vec2(float(icon_->width()), float(icon_->height()));
}

glm::vec2 Button::_minimum_size() const {
    // The normal box is used whatever the state, so hovering or pressing does not change the
    // minimum size.
    auto box = theme_stylebox("normal");
    glm::vec2 m = box ? box->minimum_size() : glm::vec2(0.f);
    glm::vec2 content(0.f);
    auto f = theme_font();
    int size = theme_font_size();
    if (f) {
        content.y = float(f->metrics(size).line_height);
        // Ellipsized text asks for no width, so the layout may make the button narrower than its
        // text. The line height counts even when the text is empty.
        if (!text_.empty() && !ellipsis_) content.x = float(f->measure(text_, size));
    }
    glm::vec2 icon = icon_draw_size();
    if (icon.x > 0.f) {
        content.x += icon.x + (text_.empty() ? 0.f : float(theme_constant("h_separation")));
        content.y = std::max(content.y, icon.y);
    }
    content.x += _leading_room();
    return m + content;
}

std::string Button::shown_text() const {
    auto f = theme_font();
    if (!f || !ellipsis_ || text_.empty()) return text_;
    const Rect2 r(glm::vec2(0.f), size());
    auto box = box_for(draw_state());
    const Rect2 inner = box ? box->content_rect(r) : r;
    const glm::vec2 icon = icon_draw_size();
    const float sep = icon.x > 0.f ? float(theme_constant("h_separation")) : 0.f;
    // Text gets what is left of the content width: 100 px with no leading room, less a 16 px icon
    // and a gap of 4, leaves 80. The result can go negative in a narrow button, hence the clamp in
    // the call below.
    const float room = std::max(0.f, inner.size.x - _leading_room()) - icon.x - sep;
    return f->ellipsize(text_, theme_font_size(), std::max(0, int(room)));
}

void Button::_draw(Canvas& canvas) {
    DrawState state = draw_state();
    Rect2 r(glm::vec2(0.f), size());
    auto box = box_for(state);
    if (box) box->draw(canvas, r);
    Rect2 inner = box ? box->content_rect(r) : r;
    float lead = _leading_room();
    inner.position.x += lead;
    inner.size.x = std::max(0.f, inner.size.x - lead);
    const char* color_name = "font_color";
    switch (state) {
    case DrawState::DISABLED:
        color_name = "font_disabled_color";
        break;
    case DrawState::PRESSED:
        color_name = "font_pressed_color";
        break;
    case DrawState::HOVER:
        color_name = "font_hover_color";
        break;
    case DrawState::NORMAL:
        if (has_focus()) color_name = "font_focus_color";
        break;
    }
    glm::vec4 color = theme_color(color_name);
    auto f = theme_font();
    int size = theme_font_size();
    glm::vec2 icon = icon_draw_size();
    float sep = icon.x > 0.f && !text_.empty() ? float(theme_constant("h_separation")) : 0.f;
    const std::string shown = shown_text();
    // Text is shaped again only when the shown string, the font or the size differs from the
    // cached one. The colour is passed at drawing, so a state change alone keeps the cache.
    if (f && (shown != shaped_text_ || f->id() != shaped_font_ || size != shaped_size_)) {
        shaped_ = f->shape(shown, size);
        shaped_text_ = shown;
        shaped_font_ = f->id();
        shaped_size_ = size;
    }
    float text_w = f && !shown.empty() ? float(shaped_.width) : 0.f;
    float total = icon.x + sep + text_w;
    float x = inner.position.x;
    // Flooring keeps the offset whole. Content wider than the room overhangs on both sides: 60 px
    // in 50 starts at -5.
    if (align_ == HAlign::CENTER) x += std::floor((inner.size.x - total) * 0.5f);
    if (align_ == HAlign::RIGHT) x += inner.size.x - total;
    if (icon_ && icon.x > 0.f) {
        float iy = inner.position.y + std::floor((inner.size.y - icon.y) * 0.5f);
        canvas.draw_texture_rect(icon_, Rect2(glm::vec2(x, iy), icon), theme_color("icon_color"));
        x += icon.x + sep;
    }
    if (f && !shown.empty()) {
        FontMetrics m = f->metrics(size);
        // Ascent plus descent is centred, then the ascent leads down to the baseline: height 30,
        // ascent 12 and descent 4 give 7 + 12 = 19 below the inner top.
        float baseline =
            inner.position.y + std::floor((inner.size.y - float(m.ascent + m.descent)) * 0.5f) + float(m.ascent);
        canvas.draw_shaped(*f, shaped_, glm::vec2(x, baseline), color, 0.f, shown);
    }
    if (has_focus())
        if (auto focus = theme_stylebox("focus")) focus->draw(canvas, r);
}

void Button::_gui_input(const InputEvent& e) {
    if (e.type == InputEvent::Type::MOUSE_BUTTON && e.code == 1) {
        // The click is consumed before the disabled check, so a disabled button still stops it.
        e.consumed = true;
        if (disabled_) return;
        if (e.pressed) {
            holding_ = true;
            queue_redraw();
            button_down.emit();
            return;
        }
        if (!holding_) return;
        // The hold ends before the signals go out, so their handlers see the button released.
        // Sliding off before the release cancels the activation, though button_up is still
        // emitted.
        holding_ = false;
        queue_redraw();
        button_up.emit();
        glm::vec2 local = to_local({e.x, e.y});
        if (Rect2(glm::vec2(0.f), size()).contains(local)) activate();
        return;
    }
    if (e.type == InputEvent::Type::KEY || e.type == InputEvent::Type::PAD_BUTTON) {
        Gui* g = gui();
        InputMap* map = g ? g->input_map() : nullptr;
        // A key or pad button activates on its press, without a hold, button_down or button_up.
        if (map && has_focus() && map->event_is_action_pressed(e, "ui_accept")) {
            e.consumed = true;
            activate();
        }
    }
}

} // namespace kv
