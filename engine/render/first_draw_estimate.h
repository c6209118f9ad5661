#pragma once
// What the next first draw of a scene program may cost the calling thread. On a software
// rasteriser that draw makes the rasteriser's code for the program and its state: a few ms with
// Mesa's shader cache warm, 60 ms and more with it cold. A frame of a drive takes one only where
// that cost fits in what it has left (GlRenderer::set_frame_budget_ms); a frame with a longer
// budget than a 60 Hz frame (the menu's, under its frame-rate cap) may take one whatever it costs.

namespace kv {

class FirstDrawEstimate {
public:
    // Until a first draw is measured, one is taken to cost this many of the costliest build.
    static constexpr double BUILDS_PER_FIRST_DRAW = 4.0;
    // A first draw measured under the estimate brings it this share of the way down to its cost,
    // so one cheap draw does not hide costly ones.
    static constexpr double EASING = 0.5;
    // Each frame that put a first draw off for its cost lowers the estimate by this factor, so
    // the work comes in again, spread out, even after a costly one (a cold cache).
    static constexpr double PUT_OFF_FACTOR = 0.97;

    // A queued program built in `ms` (a cold cache shows in it too).
    void program_built(double ms);
    // A first draw that took `ms`.
    void first_drawn(double ms);
    // A frame could have spent time on the program work but put a first draw off for its cost.
    void put_off();
    // The cost expected of the next first draw, in ms (0 until anything was measured).
    double ms() const { return estimate_ms_; }

    // Whether a first draw fits in a frame that may spend `allowance_ms` on the program work,
    // has spent `spent_ms` on `pieces_done` pieces of it, and whose budget is over a 60 Hz
    // frame's (`long_frame`: it takes one piece whatever its cost).
    static bool fits(double allowance_ms, double spent_ms, int pieces_done, bool long_frame, double estimate_ms);

private:
    double estimate_ms_ = 0.0;
    bool measured_ = false; // a first draw was
};

} // namespace kv
