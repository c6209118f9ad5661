#pragma once
// PhoneInput: one abstract input on its way from the driving screen to the phone's screen (a
// confirm, a back step, a direction, a tap, a wheel step, a drag or a pinch). Positions are
// logical phone pixels of the 360 x 780 screen, origin top left, y down.
//
// A scroll made from a key or a pad has no position: `has_pos` says whether `pos` was given,
// so a real wheel step at (0, 0) is told apart from one that should land mid-screen.

#include <glm/vec2.hpp>

namespace korvane {

struct PhoneInput {
    enum class Kind { CONFIRM, BACK, UP, DOWN, LEFT, RIGHT, TAP, SCROLL, DRAG, PINCH };

    Kind kind = Kind::CONFIRM;
    glm::vec2 pos{0.f};
    bool has_pos = false;
    glm::vec2 delta{0.f};
    float amount = 0.f;

    bool is_direction() const {
        return kind == Kind::UP || kind == Kind::DOWN || kind == Kind::LEFT || kind == Kind::RIGHT;
    }

    static PhoneInput confirm() { return PhoneInput{}; }
    static PhoneInput back() { return of(Kind::BACK); }
    // One of UP, DOWN, LEFT, RIGHT (another kind is taken as it is).
    static PhoneInput dir(Kind direction) { return of(direction); }
    static PhoneInput tap(glm::vec2 position) { return at(Kind::TAP, position); }
    // A wheel step without a position; the overlay places it with at_pos().
    static PhoneInput scroll(glm::vec2 movement) {
        PhoneInput i = of(Kind::SCROLL);
        i.delta = movement;
        return i;
    }
    static PhoneInput drag(glm::vec2 position, glm::vec2 movement) {
        PhoneInput i = at(Kind::DRAG, position);
        i.delta = movement;
        return i;
    }
    static PhoneInput pinch(glm::vec2 center, float factor) {
        PhoneInput i = at(Kind::PINCH, center);
        i.amount = factor;
        return i;
    }
    // The same input placed at `position`.
    PhoneInput at_pos(glm::vec2 position) const {
        PhoneInput i = *this;
        i.pos = position;
        i.has_pos = true;
        return i;
    }

private:
    static PhoneInput of(Kind k) {
        PhoneInput i;
        i.kind = k;
        return i;
    }
    static PhoneInput at(Kind k, glm::vec2 position) { return of(k).at_pos(position); }
};

} // namespace korvane
