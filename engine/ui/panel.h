#pragma once
// Panel: a container that draws its style box ("panel" of type "Panel" or its variation)
// and places its children in the box's content rect (inside the content margins).

#include <memory>

#include "engine/ui/container.h"

namespace kv {

class StyleBox;

class Panel : public Container {
public:
    explicit Panel(std::string name = "Panel");

    // A box of its own instead of the theme's (null: the theme's).
    void set_stylebox_override(std::shared_ptr<StyleBox> box);
    std::shared_ptr<StyleBox> stylebox() const;

    std::string_view theme_type() const override { return "Panel"; }

protected:
    void _sort_children() override;
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    std::shared_ptr<StyleBox> override_;
};

} // namespace kv
