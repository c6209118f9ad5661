#pragma once
// HBox: a row of controls (see BoxContainer).

#include "engine/ui/box_container.h"

namespace kv {

class HBox : public BoxContainer {
public:
    explicit HBox(std::string name = "HBox") : BoxContainer(std::move(name), false) {}
};

} // namespace kv
