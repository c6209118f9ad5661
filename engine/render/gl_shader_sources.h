#pragma once
// GLSL sources of the GL backend.

namespace kv::glsl {

extern const char* const SCENE_STRUCTS;
extern const char* const SCENE_VERTEX;
extern const char* const SCENE_FRAGMENT;
extern const char* const FULLSCREEN_VERTEX;
extern const char* const SKY_FRAGMENT;
extern const char* const GLOW_EXTRACT_FRAGMENT;
extern const char* const BLUR_FRAGMENT;
extern const char* const GLOW_SUM_FRAGMENT;
extern const char* const POST_FRAGMENT;
extern const char* const CANVAS_VERTEX;
extern const char* const CANVAS_FRAGMENT;

} // namespace kv::glsl
