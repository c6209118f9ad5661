#pragma once
// Button: text and/or icon on a style box. A left press and release over it, or ui_accept
// while it has focus, emits `pressed`; a toggle button then flips (or, in a group, becomes
// the group's pressed one) and emits `toggled` first. A disabled button takes no focus by
// keys and ignores presses. It takes focus from pointer, keys and pad and stops the pointer.
//
// Theme (type "Button" or the variation): style boxes "normal", "hover", "pressed",
// "hover_pressed" (optional, else "pressed"), "disabled" and "focus" (drawn over the others
// while focused); colours "font_color",
// "font_hover_color", "font_pressed_color", "font_disabled_color", "font_focus_color",
// "icon_color"; constant "h_separation" (icon to text); font "font", "font_size".

#include <memory>
#include <string>

#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace kv {

class ButtonGroup;
class StyleBox;

class Button : public Control {
public:
    explicit Button(std::string name = "Button", std::string text = {});
    ~Button() override;

    void set_text(std::string text);
    const std::string& text() const { return text_; }
    void set_icon(std::shared_ptr<Texture> icon);
    const std::shared_ptr<Texture>& icon() const { return icon_; }
    // Drawn size of the icon (zero: the texture's own size).
    void set_icon_size(glm::vec2 s);
    void set_alignment(HAlign a);
    HAlign alignment() const { return align_; }
    // Cuts the text with "…" to the width instead of asking for it.
    void set_ellipsis(bool on);
    // The text as drawn at the current size, and whether "…" cuts it there.
    std::string shown_text() const;
    bool is_truncated() const { return shown_text() != text_; }

    void set_toggle_mode(bool on);
    bool toggle_mode() const { return toggle_; }
    // The toggle state; changing it emits `toggled` (not `pressed`).
    void set_pressed(bool on);
    bool is_pressed() const { return on_; }
    void set_button_group(std::shared_ptr<ButtonGroup> group);
    const std::shared_ptr<ButtonGroup>& button_group() const { return group_; }
    void set_disabled(bool d);
    bool disabled() const { return disabled_; }
    // True while the pointer holds it down.
    bool is_held_down() const { return holding_; }

    // What a press does: flips a toggle, then emits `pressed` (also used by shortcuts).
    void activate();

    enum class DrawState { NORMAL, HOVER, PRESSED, DISABLED };
    DrawState draw_state() const;

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

    bool can_take_focus(bool by_click) const override;
    std::string_view theme_type() const override { return "Button"; }

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;
    void _gui_input(const InputEvent& e) override;
    // Room kept before the icon and text (a check box's indicator).
    virtual float _leading_room() const { return 0.f; }

private:
    void set_on(bool on, bool notify);
    std::shared_ptr<StyleBox> box_for(DrawState s) const;
    glm::vec2 icon_draw_size() const;

    std::string text_;
    std::shared_ptr<Texture> icon_;
    glm::vec2 icon_size_{0.f};
    HAlign align_ = HAlign::CENTER;
    bool ellipsis_ = false;
    bool toggle_ = false;
    bool on_ = false;
    bool disabled_ = false;
    bool holding_ = false;
    std::shared_ptr<ButtonGroup> group_;
    // The shown text shaped, kept while the text, font and size stay.
    ShapedText shaped_;
    std::string shaped_text_;
    uint32_t shaped_font_ = 0;
    int shaped_size_ = 0;
};

} // namespace kv
