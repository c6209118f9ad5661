/*
 * Chooses the profile by a chain of tests in which the first match wins and PC is the fallback,
 * working on a plain Device value that the platform or a caller can fill.
 */
#include "src/ui/kit/ui_profile.h"

#include <cmath>

#include "engine/platform/platform.h"

namespace korvane {

UiProfile UiProfile::of(Kind kind) {
    UiProfile p;
    p.kind = kind;
    p.name = name_of(kind);
    return p;
}

UiProfile UiProfile::detect(std::string_view forced, const Device& device) {
    if (forced == name_of(Kind::PHONE)) return of(Kind::PHONE);
    if (forced == name_of(Kind::PC)) return of(Kind::PC);
    if (device.mobile) return of(Kind::PHONE);
    // An unknown dpi of 0 would divide by zero, so the size test is skipped. A 2400 x 1080 screen
    // at 400 dpi measures about 6.6 inches and gives PHONE.
    if (device.touch_screen && device.dpi > 0.f) {
        const double diagonal_px = std::hypot(static_cast<double>(device.screen_px.x), device.screen_px.y);
        if (diagonal_px / device.dpi < PHONE_MAX_DIAGONAL_IN) return of(Kind::PHONE);
    }
    return of(Kind::PC);
}

UiProfile UiProfile::detect(std::string_view forced) { return detect(forced, current_device()); }

UiProfile::Device UiProfile::current_device() {
    const kv::Platform& p = kv::Platform::current();
    Device d;
    d.mobile = p.is_mobile();
    d.touch_screen = p.has_touch_screen();
    d.dpi = p.screen_dpi();
    d.screen_px = p.screen_size();
    return d;
}

} // namespace korvane
