#pragma once
// GlowTaps: the linearly filtered taps along one axis of a glow level's blur, the 9-texel
// Gaussian laid on the source's texels. Where two neighbouring texels are both weighed, one
// tap between them takes both, so a level's blur (these taps in x times these taps in y, in
// one pass) reads as few texels as its kernel allows. GL backend only.

namespace kv {

struct GlowTaps {
    static constexpr int KERNEL_TAPS = 5;
    static constexpr int MAX_TAPS = 6;
    int count = 0;
    // Tap positions from the pixel's centre, in source texels, and their weights (sum 1).
    float offset[MAX_TAPS] = {};
    float weight[MAX_TAPS] = {};

    // The kernel spread by `step` source texels; `on_corner`: the level is half its source's
    // size, so a pixel's centre falls on a corner between source texels (else on a centre).
    static GlowTaps for_level(float step, bool on_corner);
    // The second level's blur (spread by `second_step` texels of the first, on a corner) of the
    // first level's (spread by `first_step` source texels, on centres), read straight from the
    // source: the first level's texels are the source's, so the second level needs no pass
    // after the first. No taps (count 0) when the two kernels need more than MAX_TAPS.
    static GlowTaps composed(float first_step, float second_step);
    // The Gaussian's own five taps spread by `step`, unmerged.
    static GlowTaps kernel(float step);
};

} // namespace kv
