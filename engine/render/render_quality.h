#pragma once
// RenderQuality: the knobs that trade the renderer's looks for speed, one record for the
// process. A game's quality presets publish a record with set_current(); the GL backend
// reads current() at the start of every frame. Main thread only.

namespace kv {

struct RenderQuality {
    // Sun shadows at all (a light's own `shadows` switch still has to be on).
    bool shadows = true;
    // Side of the sun's square shadow map, in texels (256 to 8192).
    int shadow_map_px = 2048;
    // Filtered depth comparisons per shaded pixel: 4 (softer edges) or 1.
    int shadow_taps = 4;
    // Glow around bright pixels, when the environment asks for it.
    bool glow = true;
    // The glow chain starts at the view's size divided by this (2, 4 or 8); its three
    // levels then halve it again each. 4 looks as 2 does; 8 is coarser and spreads wider.
    int glow_divisor = 2;

    static const RenderQuality& current();
    // Takes `quality` with every value brought into its range.
    static void set_current(const RenderQuality& quality);
};

} // namespace kv
