#pragma once
// Switch: a toggle drawn as a rounded track with a knob (right while on) before its text.
// Theme (type "Switch", base "CheckBox"): colours "track_color", "track_on_color", "knob_color".

#include "engine/ui/check_box.h"

namespace kv {

class Switch : public CheckBox {
public:
    explicit Switch(std::string name = "Switch", std::string text = {}) : CheckBox(std::move(name), std::move(text)) {}

    std::string_view theme_type() const override { return "Switch"; }

protected:
    glm::vec2 indicator_size() const override;
    void draw_indicator(Canvas& canvas, const Rect2& r) override;
};

} // namespace kv
