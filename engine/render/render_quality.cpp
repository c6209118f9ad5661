/*
 * Holds one record for the process, replaced whole after a copy has been brought into range.
 */
#include "engine/render/render_quality.h"

#include <algorithm>

namespace kv {

namespace {

RenderQuality& store() {
    static RenderQuality q;
    return q;
}

} // namespace

const RenderQuality& RenderQuality::current() { return store(); }

void RenderQuality::set_current(const RenderQuality& quality) {
    RenderQuality q = quality;
    q.shadow_map_px = std::clamp(q.shadow_map_px, 256, 8192);
    q.shadow_taps = q.shadow_taps <= 1 ? 1 : 4;
    // Rounds up to an allowed divisor: 3 gives 4, 5 gives 8.
    q.glow_divisor = q.glow_divisor <= 2 ? 2 : q.glow_divisor <= 4 ? 4 : 8;
    store() = q;
}

} // namespace kv
