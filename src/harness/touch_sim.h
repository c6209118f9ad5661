#pragma once
// TouchSim: a simulated touch screen with any number of fingers, for scripted runs. Each call
// makes a touch or drag event as the platform makes a finger's, hands it to the platform's
// input injector and has it delivered at once, so the touch has been handled when the call
// returns. The fingers down (index -> last position, in window pixels) are one record for the
// whole process; reset() lifts them all.

#include <map>
#include <vector>

#include <glm/vec2.hpp>

namespace korvane {

class TouchSim {
public:
    TouchSim() = delete;

    // A touch of that finger at `pos`: pressed records the finger there, released removes it.
    static void touch(int index, glm::vec2 pos, bool pressed);
    // A drag of that finger to `pos`; its motion is `relative` when not zero, else `pos` less
    // the finger's recorded position (zero for a finger not recorded). The finger is then
    // recorded at `pos`, whether or not it was down.
    static void drag(int index, glm::vec2 pos, glm::vec2 relative = glm::vec2(0.f));
    // A press and a release at `pos`.
    static void tap(glm::vec2 pos, int index = 0);
    // Lifts every recorded finger (a release at its position, in the order the fingers were
    // first recorded) and empties the record.
    static void reset();
    static std::map<int, glm::vec2> fingers();

private:
    static void record_(int index, glm::vec2 pos);
    struct Finger {
        int index;
        glm::vec2 pos;
    };
    // In the order first recorded.
    static std::vector<Finger>& down_();
};

} // namespace korvane
