#pragma once
// FlowContainer: children left to right at their minimum sizes, wrapping to a new line
// when the next one would pass the right edge (tags, chips). Gaps: h_separation between
// children, v_separation between lines (negative: the theme's). Its minimum width is its
// widest child; its minimum height that of the lines at its current width.

#include "engine/ui/container.h"

namespace kv {

class FlowContainer : public Container {
public:
    explicit FlowContainer(std::string name = "FlowContainer");

    void set_separation(int h, int v);
    int h_separation() const;
    int v_separation() const;

    std::string_view theme_type() const override { return "FlowContainer"; }

protected:
    void _sort_children() override;
    glm::vec2 _minimum_size() const override;
    void _resized() override { update_minimum_size(); }

private:
    // Places (or only measures) the children in lines of `width`; returns the height used.
    float flow(float width, bool place) const;
    int h_sep_ = -1, v_sep_ = -1;
};

} // namespace kv
