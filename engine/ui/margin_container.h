#pragma once
// MarginContainer: its children fill its rect less four margins (set here, or else the theme
// constants "margin_left", "margin_top", "margin_right", "margin_bottom"); the safe frame of
// a screen is one.

#include <array>

#include "engine/ui/container.h"

namespace kv {

class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = "MarginContainer");

    void set_margin(Side side, float px);
    void set_margin_all(float px);
    // The margin in use (the set one, else the theme's).
    float margin(Side side) const;

    std::string_view theme_type() const override { return "MarginContainer"; }

protected:
    void _sort_children() override;
    glm::vec2 _minimum_size() const override;

private:
    std::array<float, 4> margins_{-1.f, -1.f, -1.f, -1.f};
};

} // namespace kv
