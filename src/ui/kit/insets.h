#pragma once
// Safe-area insets: the strips at a view's four edges, in view pixels, that a notch, rounded
// corners or system bars cover.

namespace korvane {

struct Insets {
    float left = 0.f;
    float top = 0.f;
    float right = 0.f;
    float bottom = 0.f;

    bool operator==(const Insets&) const = default;
};

} // namespace korvane
