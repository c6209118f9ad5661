#pragma once
// The root window's current safe-area insets: the inputs of the last refresh, the insets
// computed from them, mirroring of the simulated insets in reverse landscape, and a signal
// on every real change.

#include <array>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/render/rect2.h"
#include "src/ui/kit/insets.h"

namespace korvane {

class SafeAreaState {
public:
    // The safe rectangle of a view of that size with the current insets.
    kv::Rect2 frame(glm::vec2 view_size) const;
    // Simulated insets for another view of that size, mirrored when `mirrored`.
    Insets insets_for(glm::vec2 view_size, const std::array<float, 4>& pct) const;
    // Stores the inputs and recomputes; true when the insets changed (then insets_changed).
    bool refresh(glm::ivec2 window_size, glm::vec2 view_size, const kv::Rect2& safe_rect,
                 const std::array<float, 4>& pct);
    // Recomputes when the value changes (the real safe rectangle is never mirrored).
    void set_orientation_mirrored(bool mirrored);
    // Every field back to zero, without a signal.
    void reset();

    const Insets& insets() const { return insets_; }
    // Stores insets without a signal.
    void set_insets(const Insets& insets) { insets_ = insets; }
    bool mirrored() const { return mirrored_; }

    kv::Signal<Insets> insets_changed;

private:
    bool recompute_();

    Insets insets_;
    bool mirrored_ = false;
    glm::ivec2 window_size_{0};
    glm::vec2 view_size_{0.f};
    kv::Rect2 safe_rect_;
    std::array<float, 4> pct_{0.f, 0.f, 0.f, 0.f};
};

} // namespace korvane
