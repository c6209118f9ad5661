#include "engine/render/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kv {

namespace {

constexpr uint64_t SIGNATURE_SEED = 0xcbf29ce484222325ull;

uint64_t mix(uint64_t h, uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return (h ^ x) * 0x100000001b3ull;
}

// `h` with a caster mixed in: its node, surface, material and depth state.
uint64_t mix_caster(uint64_t h, const void* node, const void* surface, const void* material, uint64_t depth_state) {
    auto bits = [](const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); };
    return mix(mix(mix(mix(h, bits(node)), bits(surface)), bits(material)), depth_state);
}

ShadowPlacement widen(const ShadowPlacement& live) {
    ShadowPlacement p = live;
    p.size = live.size + 2 * (live.size / ShadowCache::SLACK_DIVISOR);
    p.depth_reach = live.depth_reach + live.depth_reach / float(ShadowCache::SLACK_DIVISOR);
    return p;
}

} // namespace

ShadowPlacement ShadowCache::widened(const ShadowPlacement& live) { return widen(live); }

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

namespace {

// Whether a map placed at `wide` (a widened one) holds a frame map `live`.
bool within(const ShadowPlacement& wide, const ShadowPlacement& live) {
    const ShadowPlacement widest = widen(live);
    if (!wide.same_grid(live) || wide.size != widest.size || wide.depth_reach != widest.depth_reach) return false;
    const int room = widest.size - live.size; // the slack on both sides
    const glm::ivec2 o = live.corner() - wide.corner();
    return o.x >= 0 && o.y >= 0 && o.x <= room && o.y <= room &&
           std::abs(live.depth_centre - wide.depth_centre) <= live.depth_reach / float(ShadowCache::SLACK_DIVISOR);
}

} // namespace

bool ShadowCache::holds(const ShadowPlacement& live) const { return valid_ && within(kept_, live); }

bool ShadowCache::next_holds(const ShadowPlacement& live) const { return next_on_ && within(next_, live); }

glm::mat4 ShadowCache::light_view_for(const glm::vec3& direction, const glm::mat4& fresh) const {
    if (!valid_ || glm::dot(direction, kept_direction_) < std::cos(SUN_TURN_RAD)) return fresh;
    return kept_.light_view;
}

float ShadowCache::frames_to_leave(const ShadowPlacement& live) const {
    if (!(live.texel > 0.f)) return std::numeric_limits<float>::infinity();
    const glm::vec3 l = glm::mat3(live.light_view) * motion_;
    const float room = float(kept_.size - live.size);
    const glm::ivec2 o = live.corner() - kept_.corner();
    const float deep = live.depth_reach / float(SLACK_DIVISOR);
    // The frames until a coordinate at `at`, moving by `speed` a frame, goes past `low` or `high`.
    auto until = [](float at, float speed, float low, float high) {
        if (speed > 1e-6f) return (high - at) / speed;
        if (speed < -1e-6f) return (at - low) / -speed;
        return std::numeric_limits<float>::infinity();
    };
    return std::min({until(float(o.x), l.x / live.texel, 0.f, room), until(float(o.y), l.y / live.texel, 0.f, room),
                     until(live.depth_centre - kept_.depth_centre, l.z, -deep, deep)});
}

void ShadowCache::start_next(const ShadowPlacement& in_sun, const glm::vec3& eye, const glm::vec3& direction) {
    // Where the frame map is expected to be once the shares are drawn, then led as a kept map is.
    const glm::vec3 on = motion_ * float(SHARES);
    const glm::vec3 l = glm::mat3(in_sun.light_view) * on;
    ShadowPlacement expected = in_sun;
    expected.centre += glm::ivec2(int(std::lround(l.x / in_sun.texel)), int(std::lround(l.y / in_sun.texel)));
    expected.depth_centre += l.z;
    glm::vec3 lead(0.f);
    next_ = ahead(expected, lead);
    next_eye_ = eye + on + lead;
    next_direction_ = direction;
    next_on_ = true;
    next_shares_done_ = 0;
}

void ShadowCache::take_next() {
    kept_ = next_;
    kept_eye_ = next_eye_;
    kept_direction_ = next_direction_;
    kept_signature_ = next_drawn_signature_;
    valid_ = true;
    frames_since_redraw_ = 0;
}

void ShadowCache::begin_frame(const ShadowPlacement& live, const glm::vec3& eye, const glm::vec3& direction,
                              const ShadowPlacement* in_sun, const ShadowPlacement* in_next) {
    live_ = live;
    signature_ = SIGNATURE_SEED;
    next_signature_ = next_weights_ = SIGNATURE_SEED;
    next_share_ = -1;
    finishing_ = false;
    if (seen_eye_) {
        // A jump (beyond the slack in one frame) is no motion to lead by or to foresee.
        const glm::vec3 step = eye - last_eye_;
        const float slack_m = float(live.size / SLACK_DIVISOR) * live.texel;
        motion_ = glm::dot(step, step) > slack_m * slack_m ? glm::vec3(0.f) : glm::mix(motion_, step, 0.25f);
    }
    last_eye_ = eye;
    seen_eye_ = true;
    if (frames_since_redraw_ < MIN_KEPT_FRAMES) ++frames_since_redraw_;
    if (!holds(live) && next_shares_done_ > 0 && glm::dot(direction, next_direction_) >= std::cos(SUN_TURN_RAD) &&
        next_holds(in_next ? *in_next : live)) {
        // Left for the next map: the frame draws its shares left (its casters are listed for it
        // as for the kept map it now is).
        live_ = in_next ? *in_next : live;
        const int since = frames_since_redraw_;
        take_next();
        frames_since_redraw_ = since; // until decide() finds the shares drawn so far still hold
        finishing_ = true;
        return;
    }
    if (!holds(live)) {
        // A kept light's view carried over keeps the direction it was made for.
        if (!(valid_ && kept_.light_view == live.light_view)) kept_direction_ = direction;
        glm::vec3 lead(0.f);
        kept_ = ahead(live, lead);
        kept_eye_ = eye + lead;
        valid_ = false;
        next_on_ = false;
        return;
    }
    // A sun turned from the next map's starts it again, in its own direction.
    if (next_on_ && glm::dot(direction, next_direction_) < std::cos(SUN_TURN_RAD)) next_on_ = false;
    const ShadowPlacement& placed = in_sun ? *in_sun : live;
    if (!next_on_ && placed.texel > 0.f && frames_to_leave(live) <= START_FRAMES) start_next(placed, eye, direction);
}

void ShadowCache::add_caster(const void* node, const void* surface, const void* material, uint64_t depth_state) {
    signature_ = mix_caster(signature_, node, surface, material, depth_state);
}

void ShadowCache::add_next_caster(const void* node, const void* surface, const void* material, uint64_t depth_state,
                                  uint64_t weight) {
    // As the kept map's signature (it becomes that), and apart the weights that share it out.
    next_signature_ = mix_caster(next_signature_, node, surface, material, depth_state);
    next_weights_ = mix(next_weights_, weight);
}

ShadowCache::Use ShadowCache::decide() {
    if (finishing_) {
        const bool same = signature_ == kept_signature_ && next_weights_ == next_drawn_weights_;
        next_on_ = false;
        if (same) {
            next_share_ = next_shares_done_;
            frames_since_redraw_ = 0;
            return use_ = Use::FINISH;
        }
    }
    if (valid_ && signature_ == kept_signature_) {
        use_ = Use::KEPT;
    } else if (frames_since_redraw_ < MIN_KEPT_FRAMES) {
        valid_ = false;
        use_ = Use::DIRECT;
    } else {
        valid_ = true;
        kept_signature_ = signature_;
        frames_since_redraw_ = 0;
        use_ = Use::REDRAW;
    }
    // A share of the next map in the frames that copy the kept one; casters that changed under
    // the shares drawn so far have it drawn again from the first.
    if (next_on_ && use_ == Use::KEPT) {
        if (next_shares_done_ > 0 && (next_signature_ != next_drawn_signature_ || next_weights_ != next_drawn_weights_))
            next_shares_done_ = 0;
        next_drawn_signature_ = next_signature_;
        next_drawn_weights_ = next_weights_;
        next_share_ = next_shares_done_;
    }
    return use_;
}

int ShadowCache::share_of(uint64_t before, uint64_t total) {
    if (total == 0) return 0;
    return int(std::min<uint64_t>(uint64_t(SHARES - 1), before * uint64_t(SHARES) / total));
}

bool ShadowCache::next_share_drawn() {
    if (next_share_ < 0) return false;
    next_shares_done_ = use_ == Use::FINISH ? SHARES : next_share_ + 1;
    next_share_ = -1;
    if (next_shares_done_ < SHARES) return false;
    if (use_ != Use::FINISH) take_next();
    next_on_ = false;
    next_shares_done_ = 0;
    return true;
}

ShadowPlacement ShadowCache::frame_placement() const {
    if (use_ == Use::DIRECT) return live_;
    ShadowPlacement p = live_;
    p.depth_centre = kept_.depth_centre;
    p.depth_reach = kept_.depth_reach;
    return p;
}

} // namespace kv
