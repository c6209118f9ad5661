/*
 * Keeps the last inputs so that either a refresh or a change of orientation can recompute the
 * insets through the same path. Both end in recompute_, which stores and signals only a result
 * that differs from the current one.
 */
#include "src/ui/kit/safe_area_state.h"

#include "src/ui/kit/safe_area.h"

namespace korvane {

kv::Rect2 SafeAreaState::frame(glm::vec2 view_size) const { return SafeArea::frame(view_size, insets_); }

Insets SafeAreaState::insets_for(glm::vec2 view_size, const std::array<float, 4>& pct) const {
    const Insets sim = SafeArea::simulated_from_pct(pct, view_size.x, view_size.y);
    // In a 1000 px wide view, 8 % left and 3 % right give 80 and 30, or 30 and 80 when mirrored.
    return mirrored_ ? SafeArea::mirror(sim) : sim;
}

bool SafeAreaState::refresh(glm::ivec2 window_size, glm::vec2 view_size, const kv::Rect2& safe_rect,
                            const std::array<float, 4>& pct) {
    window_size_ = window_size;
    view_size_ = view_size;
    safe_rect_ = safe_rect;
    pct_ = pct;
    return recompute_();
}

void SafeAreaState::set_orientation_mirrored(bool mirrored) {
    if (mirrored == mirrored_) return;
    mirrored_ = mirrored;
    recompute_();
}

void SafeAreaState::reset() {
    // The next refresh compares against these zero insets, so a non-zero result signals again.
    insets_ = {};
    mirrored_ = false;
    window_size_ = {0, 0};
    view_size_ = {0.f, 0.f};
    safe_rect_ = {};
    pct_ = {0.f, 0.f, 0.f, 0.f};
}

bool SafeAreaState::recompute_() {
    const Insets next = SafeArea::insets(window_size_, view_size_, safe_rect_, insets_for(view_size_, pct_));
    // The comparison is with the current value, so insets put in by set_insets count too and may
    // be replaced here.
    if (next == insets_) return false;
    // Stored before the signal, so a listener that calls insets() already reads the new value.
    insets_ = next;
    insets_changed.emit(insets_);
    return true;
}

} // namespace korvane
