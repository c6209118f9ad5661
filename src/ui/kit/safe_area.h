#pragma once
// The arithmetic of safe-area insets: real insets from the display's safe rectangle, the
// simulated notch of test runs, mirroring and the safe frame. Pure functions.

#include <array>

#include <glm/vec2.hpp>

#include "engine/render/rect2.h"
#include "src/ui/kit/insets.h"

namespace korvane {

class SafeArea {
public:
    SafeArea() = delete;

    // The test notch ("--notch"): left, top, right, bottom, in percent of the view.
    static constexpr std::array<float, 4> NOTCH_INSETS_PCT = {8.0f, 3.0f, 3.0f, 3.0f};

    // The test notch of a w x h view: 8 % of the width left, 3 % of the height top and
    // bottom, 3 % of the width right.
    static Insets simulated(float w, float h);
    // Percentages (left, top, right, bottom) applied to a w x h view.
    static Insets simulated_from_pct(const std::array<float, 4>& pct, float w, float h);
    // Left and right swapped.
    static Insets mirror(const Insets& insets);
    // The insets of a view: the display's safe rectangle (window pixels; ignored unless it
    // and the window have a positive size) scaled into the view, each side then the larger
    // of that and the simulated inset.
    static Insets insets(glm::ivec2 window_size, glm::vec2 view_size, const kv::Rect2& safe_rect,
                         const Insets& simulated);
    // The screen less the insets; never a negative size.
    static kv::Rect2 frame(glm::vec2 screen_size, const Insets& insets);
};

} // namespace korvane
