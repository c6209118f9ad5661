/*
 * Gives each visible child its minimum size, centred: 40 wide in 101 starts at 30.
 */
#include "engine/ui/center_container.h"

#include <cmath>

namespace kv {

void CenterContainer::_sort_children() {
    for (Control* c : visible_children()) {
        glm::vec2 m = c->combined_minimum_size();
        c->fit_in_rect(Rect2(glm::floor((size() - m) * 0.5f), m));
    }
}

} // namespace kv
