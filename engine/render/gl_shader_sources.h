#pragma once
// GLSL sources of the GL backend.

#include <string>

namespace kv::glsl {

extern const char* const SCENE_STRUCTS;
extern const char* const SCENE_VERTEX;
extern const char* const SCENE_FRAGMENT;
extern const char* const FULLSCREEN_VERTEX;
// After "#define SAMPLES n": each pixel the mean of the n samples of u_picture.
extern const char* const SAMPLE_MEAN_FRAGMENT;
// Each pixel the texel of u_picture at the same place (a picture the size of the target).
extern const char* const COPY_FRAGMENT;
extern const char* const SKY_VERTEX;
extern const char* const SKY_FRAGMENT;
extern const char* const SKY_HALO_FRAGMENT;
extern const char* const GLOW_EXTRACT_FRAGMENT;
extern const char* const BLUR_FRAGMENT;
extern const char* const TONEMAP_FUNCTION;
extern const char* const GLOW_SUM_FRAGMENT;
extern const char* const POST_FRAGMENT;
// The #defines POST_FRAGMENT and GLOW_SUM_FRAGMENT (after TONEMAP_FUNCTION) are built with: the tone mapper (0 linear,
// 1 filmic, 2 aces), the glow's blend (-1 no glow, 0 additive, 1 soft light, 2 screen) and the colour adjustment.
std::string post_defines(int tonemap, int glow_blend, bool adjust);
extern const char* const CANVAS_VERTEX;
extern const char* const CANVAS_FRAGMENT;

} // namespace kv::glsl
