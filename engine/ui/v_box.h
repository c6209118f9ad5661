#pragma once
// VBox: a column of controls (see BoxContainer).

#include "engine/ui/box_container.h"

namespace kv {

class VBox : public BoxContainer {
public:
    explicit VBox(std::string name = "VBox") : BoxContainer(std::move(name), true) {}
};

} // namespace kv
