#pragma once
// ProgressBar: a filled share of a track, value between min and max (clamped), snapped to
// `step` when step > 0. Theme style boxes "background" and "fill" (the fill is the
// background's rect cut to the share, left to right); with show_percentage the rounded
// percent is drawn centred ("font_color").

#include "engine/ui/range.h"

namespace kv {

class ProgressBar : public Range {
public:
    explicit ProgressBar(std::string name = "ProgressBar");

    void set_show_percentage(bool on);

    std::string_view theme_type() const override { return "ProgressBar"; }

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    bool show_percentage_ = true;
};

} // namespace kv
