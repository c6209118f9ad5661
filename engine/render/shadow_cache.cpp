#include "engine/render/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv {

namespace {

constexpr uint64_t SIGNATURE_SEED = 0xcbf29ce484222325ull;

uint64_t mix(uint64_t h, uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return (h ^ x) * 0x100000001b3ull;
}

} // namespace

ShadowPlacement ShadowCache::widened(const ShadowPlacement& live) {
    ShadowPlacement p = live;
    p.size = live.size + 2 * (live.size / SLACK_DIVISOR);
    p.depth_reach = live.depth_reach + live.depth_reach / float(SLACK_DIVISOR);
    return p;
}

ShadowPlacement ShadowCache::ahead(const ShadowPlacement& live, glm::vec3& lead) const {
    ShadowPlacement p = widened(live);
    lead = motion_ * LEAD_FRAMES;
    // The lead in the light's view: texels across, metres of depth; scaled down as a whole so
    // that no axis goes beyond its share of the slack.
    const glm::vec3 l = glm::mat3(live.light_view) * lead;
    const float across = LEAD_SHARE * float(live.size / SLACK_DIVISOR) * live.texel;
    const float deep = LEAD_SHARE * live.depth_reach / float(SLACK_DIVISOR);
    float scale = 1.f;
    if (std::abs(l.x) > across) scale = std::min(scale, across / std::abs(l.x));
    if (std::abs(l.y) > across) scale = std::min(scale, across / std::abs(l.y));
    if (std::abs(l.z) > deep) scale = std::min(scale, deep / std::abs(l.z));
    if (!(scale > 0.f) || live.texel <= 0.f) scale = 0.f;
    lead *= scale;
    p.centre += glm::ivec2(int(std::lround(l.x * scale / live.texel)), int(std::lround(l.y * scale / live.texel)));
    p.depth_centre += l.z * scale;
    return p;
}

bool ShadowCache::holds(const ShadowPlacement& live) const {
    const ShadowPlacement wide = widened(live);
    if (!valid_ || !kept_.same_grid(live) || kept_.size != wide.size || kept_.depth_reach != wide.depth_reach)
        return false;
    const int room = wide.size - live.size; // the slack on both sides
    const glm::ivec2 o = live.corner() - kept_.corner();
    return o.x >= 0 && o.y >= 0 && o.x <= room && o.y <= room &&
           std::abs(live.depth_centre - kept_.depth_centre) <= live.depth_reach / float(SLACK_DIVISOR);
}

glm::mat4 ShadowCache::light_view_for(const glm::vec3& direction, const glm::mat4& fresh) const {
    if (!valid_ || glm::dot(direction, kept_direction_) < std::cos(SUN_TURN_RAD)) return fresh;
    return kept_.light_view;
}

void ShadowCache::begin_frame(const ShadowPlacement& live, const glm::vec3& eye, const glm::vec3& direction) {
    live_ = live;
    signature_ = SIGNATURE_SEED;
    if (seen_eye_) motion_ = glm::mix(motion_, eye - last_eye_, 0.25f);
    last_eye_ = eye;
    seen_eye_ = true;
    if (frames_since_redraw_ < MIN_KEPT_FRAMES) ++frames_since_redraw_;
    if (!holds(live)) {
        // A kept light's view carried over keeps the direction it was made for.
        if (!(valid_ && kept_.light_view == live.light_view)) kept_direction_ = direction;
        glm::vec3 lead(0.f);
        kept_ = ahead(live, lead);
        kept_eye_ = eye + lead;
        valid_ = false;
    }
}

void ShadowCache::add_caster(const void* node, const void* surface, const void* material, uint64_t depth_state) {
    auto bits = [](const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); };
    signature_ = mix(mix(mix(mix(signature_, bits(node)), bits(surface)), bits(material)), depth_state);
}

ShadowCache::Use ShadowCache::decide() {
    if (valid_ && signature_ == kept_signature_) return use_ = Use::KEPT;
    if (frames_since_redraw_ < MIN_KEPT_FRAMES) {
        valid_ = false;
        return use_ = Use::DIRECT;
    }
    valid_ = true;
    kept_signature_ = signature_;
    frames_since_redraw_ = 0;
    return use_ = Use::REDRAW;
}

ShadowPlacement ShadowCache::frame_placement() const {
    if (use_ == Use::DIRECT) return live_;
    ShadowPlacement p = live_;
    p.depth_centre = kept_.depth_centre;
    p.depth_reach = kept_.depth_reach;
    return p;
}

} // namespace kv
