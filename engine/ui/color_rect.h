#pragma once
// ColorRect: a plain rectangle of one colour (lets the pointer through by default).

#include "engine/ui/control.h"

namespace kv {

class ColorRect : public Control {
public:
    explicit ColorRect(std::string name = "ColorRect", glm::vec4 color = glm::vec4(1.f));

    void set_color(const glm::vec4& c);
    const glm::vec4& color() const { return color_; }

protected:
    void _draw(Canvas& canvas) override;

private:
    glm::vec4 color_;
};

} // namespace kv
