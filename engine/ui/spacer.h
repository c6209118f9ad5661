#pragma once
// Spacer: empty room of a minimum size in a box; with expand it takes spare room both ways.
// The pointer passes through it.

#include "engine/ui/control.h"

namespace kv {

class Spacer : public Control {
public:
    explicit Spacer(std::string name = "Spacer", glm::vec2 min = glm::vec2(0.f), bool expand = false)
        : Control(std::move(name)) {
        mouse_filter = MouseFilter::IGNORE;
        set_custom_minimum_size(min);
        if (expand) {
            set_h_size_flags(SIZE_EXPAND_FILL);
            set_v_size_flags(SIZE_EXPAND_FILL);
        }
    }
};

} // namespace kv
