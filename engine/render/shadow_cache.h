#pragma once
// Keeps the still part of the sun's shadow map from frame to frame.
//
// Each frame's map lies round the near part of its view (its "live" placement). What stays
// still (buildings and their shadow shapes, street furniture) is drawn instead into a kept
// map on the same texel grid, a quarter of the live map wider on every side and with a
// quarter more depth either way; while the live map lies inside it, the frame copies its part
// of the kept map and draws only the moving casters over it. The kept map is drawn again when
// the live map leaves it, the sun turns, the map's size changes or the still casters in it
// change: each frame lists them (add_caster) and their signature is compared with the one
// the kept map was drawn with.
//
// A kept map is placed ahead of a moving view: its centre leads the frame's map along the
// eye's recent motion (up to LEAD_SHARE of the slack), so that a view driving on draws it
// anew about half as often as one centred on the frame that drew it. It also takes the sun's
// current direction whenever it is drawn anew, whatever made it leave the old one.
//
// A view that will leave the kept map within START_FRAMES frames has the next one drawn ahead,
// into a second map placed where the view is expected to be SHARES frames on: a share of its still
// casters a frame (listed for it too: add_next_caster), while the frames still copy from the
// complete one, which the next replaces once its last share is drawn (next_share_drawn). The
// shares start again when the next map's casters change or the sun turns from it. A view that
// leaves the kept map first has the shares left drawn at once when the next map holds it (FINISH),
// and a whole new one otherwise, as before.
//
// A view that moves so fast that the kept map would be drawn again within MIN_KEPT_FRAMES
// frames of the last time draws its whole map each frame instead, as without a cache (a
// kept map is wider, so drawing it costs more than drawing the frame's own).

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/render/shadow_placement.h"

namespace kv {

class ShadowCache {
public:
    // Slack on every side, as a share of the live map's size and depth reach.
    static constexpr int SLACK_DIVISOR = 4;
    static constexpr int MIN_KEPT_FRAMES = 8;
    // The evening turns the sun a few hundredths of a degree at a time: the kept map keeps the
    // light's view it was drawn in until the sun has turned this far from it (about an eighth
    // of a degree; a long shadow's tip then moves a metre or so at once).
    static constexpr float SUN_TURN_RAD = 0.002f;
    // The lead: the eye's motion a frame (smoothed) over this many frames, at most this share of
    // the slack either way (the rest is left for the view to sway back into).
    static constexpr float LEAD_FRAMES = 60.f;
    static constexpr float LEAD_SHARE = 0.75f;
    // The frames a kept map drawn ahead takes, and how soon before the view is expected to leave
    // the kept map it starts.
    static constexpr int SHARES = 4;
    static constexpr float START_FRAMES = float(SHARES) + 3.f;

    enum class Use {
        DIRECT, // the frame draws every caster into its own map
        KEPT,   // the frame copies from the kept map and draws the moving casters
        REDRAW, // the kept map is drawn first, then as KEPT
        FINISH, // the next map's shares left are drawn, and it is the kept map from this frame on
    };

    // The light's view a frame places its map in, for a sun shining along `direction` (unit
    // length) whose own view is `fresh`: the kept map's while the sun lies within SUN_TURN_RAD
    // of the direction it was drawn for.
    glm::mat4 light_view_for(const glm::vec3& direction, const glm::mat4& fresh) const;
    // Whether the kept map holds a frame map `live`, so that the frame may copy from it.
    bool holds(const ShadowPlacement& live) const;
    // Starts a frame whose own map is `live`, drawn from `eye` for a sun shining along
    // `direction`. The kept placement (kept()) is then the one the still casters are listed
    // for: the map already kept when it holds `live`, otherwise a new one placed ahead of it
    // along the eye's motion.
    // `in_sun` is the frame map placed in the sun's own view (null: `live` is), where a next map
    // drawn ahead is placed, and `in_next` in the next map's light view (null: `live` is).
    void begin_frame(const ShadowPlacement& live, const glm::vec3& eye, const glm::vec3& direction,
                     const ShadowPlacement* in_sun = nullptr, const ShadowPlacement* in_next = nullptr);
    // The frame's map as begin_frame placed it: `live`, or `in_next` when the frame finishes the
    // next map.
    const ShadowPlacement& live() const { return live_; }
    const ShadowPlacement& kept() const { return kept_; }
    // Whether a next map is being drawn ahead, where, and its casters' reference eye (as
    // reference_eye() is the kept map's).
    bool drawing_next() const { return next_on_; }
    const ShadowPlacement& next() const { return next_; }
    const glm::vec3& next_reference_eye() const { return next_eye_; }
    // Where the still casters' draw distances are measured from: the eye of the frame the kept
    // map was drawn in (so that they do not come and go as the camera moves), or this frame's
    // when it is to be drawn anew; led as the map is.
    const glm::vec3& reference_eye() const { return kept_eye_; }
    // One still caster of the kept placement, in a stable order: a surface of a node with
    // its material, and `depth_state`, a value of what else of the material its depth depends
    // on (culled faces, a cut-out's holes).
    void add_caster(const void* node, const void* surface, const void* material, uint64_t depth_state);
    // The same for the next map, with `weight` (its triangles, say) that shares it out.
    void add_next_caster(const void* node, const void* surface, const void* material, uint64_t depth_state,
                         uint64_t weight);
    // Once every still caster is listed: how the frame draws its map. After REDRAW the kept
    // map is taken as drawn.
    Use decide();
    Use use() const { return use_; }
    // The share of the next map's casters (listed in order, with their weights) this frame draws
    // into it, from 0 (which clears it first) to SHARES - 1 (with FINISH, it and those after it);
    // -1 for none.
    int next_share() const { return next_share_; }
    // Which share a caster falls in, by where its weight starts (`before`) in `total`.
    static int share_of(uint64_t before, uint64_t total);
    // The frame's share (or shares) drawn into the next map. After the last one, the next map is
    // the kept map (true: the caller swaps its maps).
    bool next_share_drawn();
    // The frame's map: the live placement, with the kept map's depth range unless DIRECT
    // (so that depths copied from it hold).
    ShadowPlacement frame_placement() const;
    // The frame map's first texel within the kept map.
    glm::ivec2 copy_offset() const { return live_.corner() - kept_.corner(); }

private:
    // The kept map's placement for a frame map `live`, centred on it.
    static ShadowPlacement widened(const ShadowPlacement& live);
    // The same, moved along the eye's motion; `lead` is given the move in the world.
    ShadowPlacement ahead(const ShadowPlacement& live, glm::vec3& lead) const;
    // In how many frames the eye's motion takes the frame map `live` out of the kept map.
    float frames_to_leave(const ShadowPlacement& live) const;
    void start_next(const ShadowPlacement& in_sun, const glm::vec3& eye, const glm::vec3& direction);
    // Whether the next map holds a frame map `live` placed in its light view.
    bool next_holds(const ShadowPlacement& live) const;
    // The next map's placement taken as the kept one's (its shares being drawn or to be).
    void take_next();

    ShadowPlacement live_, kept_;
    glm::vec3 kept_eye_{0.f}, kept_direction_{0.f};
    glm::vec3 last_eye_{0.f}, motion_{0.f}; // the eye's motion a frame, smoothed
    bool seen_eye_ = false;
    uint64_t signature_ = 0, kept_signature_ = 0;
    int frames_since_redraw_ = MIN_KEPT_FRAMES;
    bool valid_ = false;
    Use use_ = Use::DIRECT;
    // The next map: its placement, eye and sun, its casters' signature and weights this frame and
    // those its shares so far were drawn with, the shares drawn and this frame's.
    ShadowPlacement next_;
    glm::vec3 next_eye_{0.f}, next_direction_{0.f};
    uint64_t next_signature_ = 0, next_drawn_signature_ = 0, next_weights_ = 0, next_drawn_weights_ = 0;
    bool next_on_ = false, finishing_ = false;
    int next_shares_done_ = 0, next_share_ = -1;
};

} // namespace kv
