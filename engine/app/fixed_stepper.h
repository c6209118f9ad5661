#pragma once
// How many fixed physics steps a frame runs. Steps come at `tick_rate` per real second
// (the tree's round(60 x time scale)), each of 1/60 s of game time.
//
// - Real-clock frames: the real delta is clamped to MAX_FRAME_DELTA_S, so a stall, a
//   breakpoint or a slow first frame never becomes a burst of steps; a frame runs at most
//   max(max_steps, what a 1/60 s frame needs at this rate) steps and drops the rest.
// - Fixed frames (--fixed-fps=N): each frame is exactly 1/N s; steps are counted with
//   whole numbers, so the count is exact (N = 60 at rate 60: one step every frame) and
//   neither the clamp nor the cap applies.
// Fractions of a step carry over to the next frame in both cases.

#include <cstdint>

namespace kv {

class FixedStepper {
public:
    static constexpr double MAX_FRAME_DELTA_S = 0.2;

    // Real-clock frame: steps to run for `real_delta_s` seconds at `tick_rate` steps a second.
    int advance(double real_delta_s, int tick_rate, int max_steps = 8);
    // Fixed frame of exactly 1/fps s.
    int advance_fixed(int fps, int tick_rate);
    // The real delta a frame stands for: clamped for real-clock frames.
    static double frame_delta(double real_delta_s);
    void reset();

private:
    double fraction_ = 0.0;   // steps carried over (real-clock frames)
    int64_t fixed_carry_ = 0; // carried over, in 1/fps steps (fixed frames)
    int fixed_fps_ = 0;
};

} // namespace kv
