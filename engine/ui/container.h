#pragma once
// Container: a control that places its visible child controls itself (their anchors are
// ignored) and whose minimum size comes from theirs. A child's minimum size, visibility or
// size flags changing lays the container out again at the next Gui::layout().

#include <vector>

#include "engine/ui/control.h"

namespace kv {

class Container : public Control {
public:
    explicit Container(std::string name = "Container");

    // Places `child` in `cell` by its size flags: FILL takes the cell on that axis, else
    // the child keeps its minimum size at the start, centre or end.
    static void fit_child(Control* child, const Rect2& cell);
    // The visible child controls, in order.
    std::vector<Control*> visible_children() const;

protected:
    void _layout_children() override;
    // Places the children (default: each filling the whole rect).
    virtual void _sort_children();
    glm::vec2 _minimum_size() const override;
};

} // namespace kv
