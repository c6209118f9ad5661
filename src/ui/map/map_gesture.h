#pragma once
// MapGesture: turns raw touch events (finger down, up, moved) into map actions: a tap where a
// finger was lifted without moving more than TAP_SLOP_PX, a pan by the fingers' movement, and
// a zoom of whole steps when two fingers spread or close. Pinch steps keep to a grid of powers
// of ZOOM_IN_RATIO from the distance at which the second finger went down, so spreading to
// 1.25 times and closing back gives +1 and then -1. A third finger is ignored. Every map view
// owns one.

#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input_event.h"

namespace korvane {

class MapGesture {
public:
    static constexpr float TAP_SLOP_PX = 6.f;
    static constexpr double ZOOM_IN_RATIO = 1.25;
    static constexpr double ZOOM_OUT_RATIO = 0.8;
    static constexpr double RATIO_EPSILON = 0.000001;
    static constexpr double MIN_PINCH_PX = 1.0;
    static constexpr size_t MAX_FINGERS = 2;

    struct Action {
        enum class Kind { TAP, PAN, ZOOM };
        Kind kind = Kind::TAP;
        glm::vec2 pos{0.f};   // tap: where the finger was lifted
        glm::vec2 delta{0.f}; // pan: the movement in pixels
        int steps = 0;        // zoom: positive zooms in
    };

    void reset();
    // The actions one event causes (usually none); only touch events are looked at.
    std::vector<Action> feed(const kv::InputEvent& event);

private:
    int find_(int finger) const;
    // The signed pinch steps for the fingers' current distance; moves the base along its grid.
    int pinch_steps_(double distance);
    glm::vec2 centroid_() const;

    std::vector<std::pair<int, glm::vec2>> fingers_;
    glm::vec2 anchor_{0.f};
    bool dragging_ = false;
    bool tap_possible_ = false;
    double base_ = MIN_PINCH_PX;
    glm::vec2 last_centroid_{0.f};
};

} // namespace korvane
