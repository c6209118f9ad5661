#pragma once
// ScrollContainer: a vertical window on one taller child (its first visible control
// child), which gets the container's width and at least its height. The wheel (buttons 4
// and 5) and a finger drag scroll it; with follow_focus, a control inside that takes focus
// is scrolled into view (ensure_visible). It clips its content and asks for its child's
// minimum width only. Theme: colour "scroll_color" of the thin bar shown while it scrolls.

#include "engine/core/signal.h"
#include "engine/ui/container.h"

namespace kv {

class ScrollContainer : public Container {
public:
    static constexpr float WHEEL_STEP_PX = 40.f;
    static constexpr float BAR_WIDTH_PX = 4.f;

    explicit ScrollContainer(std::string name = "ScrollContainer");

    void set_scroll(float y);
    float scroll() const { return scroll_; }
    float max_scroll() const;
    bool follow_focus = true;
    // Scrolls the least that shows the whole of `c` (or its top when taller than the view).
    void ensure_visible(const Control* c);

    Signal<float> scrolled;
    std::string_view theme_type() const override { return "ScrollContainer"; }

protected:
    void _sort_children() override;
    glm::vec2 _minimum_size() const override;
    void _gui_input(const InputEvent& e) override;
    void _draw(Canvas& canvas) override;
    void _enter_tree() override;

private:
    Control* content() const;
    float scroll_ = 0.f;
    Connection focus_connection_;
};

} // namespace kv
