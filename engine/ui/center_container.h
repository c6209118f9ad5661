#pragma once
// CenterContainer: each child at its minimum size, centred (whole px).

#include "engine/ui/container.h"

namespace kv {

class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "CenterContainer") : Container(std::move(name)) {}
    std::string_view theme_type() const override { return "CenterContainer"; }

protected:
    void _sort_children() override;
};

} // namespace kv
