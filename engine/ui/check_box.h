#pragma once
// CheckBox: a toggle button drawn as a box (ticked while pressed) before its text.
// Theme (type "CheckBox", base "Button"): icons "checked", "unchecked", "checked_disabled",
// "unchecked_disabled" when the theme has them, else a box drawn in "box_color" with a tick in
// "check_color"; constant "indicator_size" (px, else the icon's or the font's line height).

#include "engine/ui/button.h"

namespace kv {

class CheckBox : public Button {
public:
    explicit CheckBox(std::string name = "CheckBox", std::string text = {});

    std::string_view theme_type() const override { return "CheckBox"; }

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;
    float _leading_room() const override;
    // The indicator's size and drawing (a switch draws a track and knob instead).
    virtual glm::vec2 indicator_size() const;
    virtual void draw_indicator(Canvas& canvas, const Rect2& r);
};

} // namespace kv
