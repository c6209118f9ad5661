#pragma once
// BoxContainer: children in a row (HBox) or a column (VBox), `separation` px apart (theme
// constant "separation" when negative). Each child gets its minimum length; the room left
// goes to the children that EXPAND on that axis, shared by stretch ratio (a child never
// below its minimum); with no expanding child the row sits at `alignment`. Across the axis
// each child takes the whole breadth by its size flags.

#include "engine/ui/container.h"

namespace kv {

class BoxContainer : public Container {
public:
    BoxContainer(std::string name, bool vertical);

    bool vertical() const { return vertical_; }
    void set_separation(int px);
    // The separation in use (the set one, else the theme's).
    int separation() const;
    enum class Alignment { BEGIN, CENTER, END };
    void set_alignment(Alignment a);
    Alignment alignment() const { return alignment_; }

    std::string_view theme_type() const override { return vertical_ ? "VBox" : "HBox"; }

protected:
    void _sort_children() override;
    glm::vec2 _minimum_size() const override;

private:
    bool vertical_;
    int separation_ = -1;
    Alignment alignment_ = Alignment::BEGIN;
};

} // namespace kv
