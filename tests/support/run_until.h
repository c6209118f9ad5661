#pragma once
// Runs a test's session frame by frame until a condition holds, for the rigs that play
// sessions through the interface.

#include <functional>

namespace korvane::test {

// Calls `step` (one frame of `dt` seconds of game time) until `done` holds, for at most
// `max_s` seconds; false when it never did.
inline bool run_until(const std::function<bool()>& done, double max_s, const std::function<void()>& step,
                      double dt = 1.0 / 60.0) {
    for (int i = 0; i < int(max_s / dt); ++i) {
        if (done()) return true;
        step();
    }
    return done();
}

} // namespace korvane::test
