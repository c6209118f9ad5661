// The kept shadow map of the still casters: when a frame may copy from it, when it must be
// drawn anew, and that a frame's map and the kept one share their texels.

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/shadow_cache.h"
#include "engine/render/shadow_placement.h"

namespace {

using kv::ShadowCache;
using kv::ShadowPlacement;
using Use = ShadowCache::Use;

const glm::vec3 SUN = glm::normalize(glm::vec3(0.3f, -0.4f, -0.8f));

glm::mat4 light_view(const glm::vec3& dir) { return glm::lookAt(glm::vec3(0.f), dir, glm::vec3(0, 1, 0)); }

// A frame's map of 1024 texels and 84 m either side round `centre`, as the renderer places it.
ShadowPlacement live_at(const glm::vec3& centre, const glm::mat4& view = light_view(SUN)) {
    return ShadowPlacement::around(view, centre, 84.f, 1024, 336.f);
}

// One frame: begin, list the still casters `casters` (their ids), decide.
Use frame(ShadowCache& cache, const ShadowPlacement& live, int casters = 3, const glm::vec3& sun = SUN) {
    cache.begin_frame(live, glm::vec3(0.f), sun);
    static const int ids[8] = {};
    for (int i = 0; i < casters; ++i)
        cache.add_caster(&ids[i], &ids[i], nullptr, 0);
    return cache.decide();
}

TEST(ShadowCache, CopiesWhileTheFrameMapLiesInsideAndRedrawsWhenItLeaves) {
    ShadowCache cache;
    const ShadowPlacement first = live_at({0, 0, 0});
    EXPECT_EQ(frame(cache, first), Use::REDRAW);
    const int slack = 1024 / ShadowCache::SLACK_DIVISOR;
    EXPECT_EQ(cache.kept().size, 1024 + 2 * slack);
    EXPECT_EQ(cache.copy_offset(), glm::ivec2(slack)); // centred on the first frame's map
    EXPECT_EQ(frame(cache, first), Use::KEPT);

    // The light's x axis: moving along it moves the map by as many texels.
    const glm::vec3 across = glm::vec3(glm::inverse(light_view(SUN))[0]);
    const float texel = first.texel;
    struct Case {
        float texels; // the frame map's centre moved along the light's x
        Use use;
    } cases[] = {{10.f, Use::KEPT}, {float(slack) - 0.5f, Use::KEPT}, {-float(slack) + 0.5f, Use::KEPT}};
    for (const Case& c : cases) {
        const ShadowPlacement moved = live_at(across * (c.texels * texel));
        EXPECT_EQ(frame(cache, moved), c.use) << c.texels;
        EXPECT_EQ(cache.copy_offset().x, slack + (moved.centre.x - first.centre.x)) << c.texels;
    }
    // Beyond the slack: a new kept map, but only once MIN_KEPT_FRAMES frames have gone by since
    // the last one was drawn; until then each frame draws its whole map.
    const ShadowPlacement far = live_at(across * (float(slack) + 3.f) * texel);
    for (int i = 0; i < ShadowCache::MIN_KEPT_FRAMES - 5; ++i)
        EXPECT_EQ(frame(cache, far), Use::DIRECT);
    Use u = Use::DIRECT;
    for (int i = 0; i < ShadowCache::MIN_KEPT_FRAMES && u == Use::DIRECT; ++i)
        u = frame(cache, far);
    EXPECT_EQ(u, Use::REDRAW);
    EXPECT_EQ(frame(cache, far), Use::KEPT);
    // Far along the light's own axis the depth no longer holds either.
    const glm::vec3 toward = -SUN;
    for (int i = 0; i < ShadowCache::MIN_KEPT_FRAMES; ++i)
        frame(cache, far);
    const ShadowPlacement deep = live_at(across * (float(slack) + 3.f) * texel + toward * 100.f);
    EXPECT_EQ(deep.centre, far.centre);
    EXPECT_EQ(frame(cache, deep), Use::REDRAW);
}

TEST(ShadowCache, AMovingViewsKeptMapLiesAheadAndLastsLonger) {
    // A view moving steadily along the light's x, its y and its own axis (the depth): the kept
    // map is drawn anew about half as often as a map centred on the frame that drew it would be
    // (its slack over the speed), and every frame still copies from it.
    const glm::mat4 view = light_view(SUN);
    const glm::mat3 to_world = glm::inverse(glm::mat3(view));
    const int slack = 1024 / ShadowCache::SLACK_DIVISOR;
    const float texel = live_at({0, 0, 0}).texel;
    struct Case {
        glm::vec3 axis; // in the light's view
        float slack_m;  // the slack along it
    } cases[] = {{{1, 0, 0}, float(slack) * texel}, {{0, 1, 0}, float(slack) * texel}, {{0, 0, 1}, 336.f / 4.f}};
    for (const Case& c : cases) {
        ShadowCache cache;
        const glm::vec3 step = to_world * c.axis * (c.slack_m / 20.f); // 20 frames to cross a centred slack
        int redraws = 0, copied = 0;
        const int frames = 400;
        for (int i = 0; i < frames; ++i) {
            const glm::vec3 eye = step * float(i);
            cache.begin_frame(live_at(eye), eye, SUN);
            static const int id = 0;
            cache.add_caster(&id, &id, nullptr, 0);
            const Use u = cache.decide();
            redraws += u == Use::REDRAW ? 1 : 0;
            copied += u == Use::KEPT ? 1 : 0;
            const glm::ivec2 o = cache.copy_offset();
            ASSERT_TRUE(o.x >= 0 && o.y >= 0 && o.x <= 2 * slack && o.y <= 2 * slack) << i;
        }
        EXPECT_LE(redraws, frames / 30) << c.axis.x << c.axis.y << c.axis.z; // centred: one in 20
        EXPECT_EQ(copied + redraws, frames) << c.axis.x << c.axis.y << c.axis.z;
    }
}

TEST(ShadowCache, RedrawsWhenTheStillCastersChange) {
    ShadowCache cache;
    const ShadowPlacement live = live_at({5, 0, 5});
    ASSERT_EQ(frame(cache, live, 3), Use::REDRAW);
    for (int i = 0; i < ShadowCache::MIN_KEPT_FRAMES; ++i)
        ASSERT_EQ(frame(cache, live, 3), Use::KEPT);
    EXPECT_EQ(frame(cache, live, 2), Use::REDRAW); // one left
    EXPECT_EQ(frame(cache, live, 3), Use::DIRECT); // back again too soon after
    for (int i = 0; i < ShadowCache::MIN_KEPT_FRAMES && frame(cache, live, 3) != Use::REDRAW; ++i) {
    }
    EXPECT_EQ(frame(cache, live, 3), Use::KEPT);
}

TEST(ShadowCache, RedrawsWhenWhatACastersDepthDependsOnChanges) {
    ShadowCache cache;
    const ShadowPlacement live = live_at({0, 0, 0});
    static const int node = 0, surface = 0, material = 0;
    auto one = [&](uint64_t depth_state) {
        cache.begin_frame(live, glm::vec3(0.f), SUN);
        cache.add_caster(&node, &surface, &material, depth_state);
        return cache.decide();
    };
    ASSERT_EQ(one(1), Use::REDRAW);
    for (int i = 0; i < ShadowCache::MIN_KEPT_FRAMES; ++i)
        ASSERT_EQ(one(1), Use::KEPT);
    EXPECT_EQ(one(2), Use::REDRAW); // the same material culling other faces, say
}

TEST(ShadowCache, KeepsTheLightViewWhileTheSunTurnsLittle) {
    ShadowCache cache;
    const glm::mat4 fresh = light_view(SUN);
    EXPECT_EQ(cache.light_view_for(SUN, fresh), fresh); // nothing kept yet
    frame(cache, live_at({0, 0, 0}, fresh));
    const glm::vec3 side = glm::normalize(glm::cross(SUN, glm::vec3(0, 1, 0)));
    auto turned = [&](float rad) { return glm::normalize(SUN * std::cos(rad) + side * std::sin(rad)); };
    const glm::vec3 near = turned(ShadowCache::SUN_TURN_RAD * 0.5f), far = turned(ShadowCache::SUN_TURN_RAD * 2.f);
    EXPECT_EQ(cache.light_view_for(near, light_view(near)), fresh);
    EXPECT_EQ(cache.light_view_for(far, light_view(far)), light_view(far));
    // A new kept map placed while the old light's view is carried over keeps the sun's
    // direction that view was made for: the small turns do not add up.
    for (int i = 0; i < ShadowCache::MIN_KEPT_FRAMES; ++i)
        ASSERT_EQ(frame(cache, live_at({0, 0, 0}, fresh)), Use::KEPT);
    const glm::vec3 a_little = turned(ShadowCache::SUN_TURN_RAD * 0.8f);
    ASSERT_EQ(cache.light_view_for(a_little, light_view(a_little)), fresh);
    ASSERT_EQ(frame(cache, live_at({400, 0, 0}, fresh), 3, a_little), Use::REDRAW); // moved far: placed anew
    const glm::vec3 further = turned(ShadowCache::SUN_TURN_RAD * 1.2f);
    EXPECT_EQ(cache.light_view_for(further, light_view(further)), light_view(further));
}

TEST(ShadowCache, TheFrameMapHoldsTheKeptMapsTexelsAtTheCopyOffset) {
    ShadowCache cache;
    ASSERT_EQ(frame(cache, live_at({0, 0, 0})), Use::REDRAW);
    const ShadowPlacement live = live_at({23.7f, 1.f, -11.2f});
    ASSERT_EQ(frame(cache, live), Use::KEPT);
    const ShadowPlacement placed = cache.frame_placement();
    EXPECT_EQ(placed.depth_centre, cache.kept().depth_centre);
    EXPECT_EQ(placed.depth_reach, cache.kept().depth_reach);
    const glm::mat4 a = placed.matrix(), b = cache.kept().matrix();
    const glm::ivec2 o = cache.copy_offset();
    for (const glm::vec3 p : {glm::vec3(20.f, 0.f, -10.f), glm::vec3(60.f, 12.f, 30.f), glm::vec3(-10.f, 3.f, 5.f)}) {
        const glm::vec4 qa = a * glm::vec4(p, 1.f), qb = b * glm::vec4(p, 1.f);
        // Texel coordinates in each map, and the depth either holds.
        const glm::vec2 ta = (glm::vec2(qa) * 0.5f + 0.5f) * float(placed.size);
        const glm::vec2 tb = (glm::vec2(qb) * 0.5f + 0.5f) * float(cache.kept().size);
        EXPECT_NEAR(ta.x + float(o.x), tb.x, 1e-2f);
        EXPECT_NEAR(ta.y + float(o.y), tb.y, 1e-2f);
        EXPECT_NEAR(qa.z, qb.z, 1e-5f);
    }
}

// A frame with the next map drawn ahead: its casters (ids from `first`) listed for both maps
// when one is drawn, and its share taken as drawn. Returns the use, `share` the share drawn.
struct Spread {
    ShadowCache cache;
    int share = -1;
    bool swapped = false;
    Use frame(const ShadowPlacement& live, const glm::vec3& eye, int next_first = 0, const glm::vec3& sun = SUN) {
        cache.begin_frame(live, eye, sun, &live, &live);
        static const int ids[16] = {};
        for (int i = 0; i < 3; ++i)
            cache.add_caster(&ids[i], &ids[i], nullptr, 0);
        if (cache.drawing_next())
            for (int i = next_first; i < next_first + 3; ++i)
                cache.add_next_caster(&ids[i], &ids[i], nullptr, 0, 10);
        const Use u = cache.decide();
        share = cache.next_share();
        swapped = cache.next_share_drawn();
        return u;
    }
};

TEST(ShadowCache, AMovingViewsNextMapIsDrawnAShareAFrameAheadOfNeed) {
    // A view moving steadily along the light's x: after the first, no frame draws a whole kept
    // map; the next ones are drawn a share a frame, in order, and every frame copies from a whole
    // map that holds it.
    Spread s;
    const glm::vec3 across = glm::vec3(glm::inverse(light_view(SUN))[0]);
    const int slack = 1024 / ShadowCache::SLACK_DIVISOR;
    const glm::vec3 step = across * (float(slack) * live_at({0, 0, 0}).texel / 20.f);
    int redraws = 0, switches = 0, expected_share = 0;
    for (int i = 0; i < 400; ++i) {
        const glm::vec3 eye = step * float(i);
        const Use u = s.frame(live_at(eye), eye);
        redraws += u == Use::REDRAW ? 1 : 0;
        if (i > 0) {
            ASSERT_EQ(u, Use::KEPT) << i;
        }
        const glm::ivec2 o = s.cache.copy_offset();
        ASSERT_TRUE(o.x >= 0 && o.y >= 0 && o.x <= 2 * slack && o.y <= 2 * slack) << i;
        if (s.share >= 0) {
            ASSERT_EQ(s.share, expected_share) << i;
            expected_share = (expected_share + 1) % ShadowCache::SHARES;
        }
        ASSERT_EQ(s.swapped, s.share == ShadowCache::SHARES - 1) << i;
        switches += s.swapped ? 1 : 0;
    }
    EXPECT_EQ(redraws, 1);
    EXPECT_GE(switches, 8);
    EXPECT_LE(switches, 400 / 25); // each kept map serves about as long as one drawn at once
}

TEST(ShadowCache, TheNextMapsSharesStartAgainWhenItsCastersChangeOrTheSunTurnsFromIt) {
    const glm::vec3 across = glm::vec3(glm::inverse(light_view(SUN))[0]);
    const glm::vec3 side = glm::normalize(glm::cross(SUN, glm::vec3(0, 1, 0)));
    auto turned = [&](float rad) { return glm::normalize(SUN * std::cos(rad) + side * std::sin(rad)); };
    const glm::vec3 step = across * (256.f * live_at({0, 0, 0}).texel / 20.f);
    struct Case {
        const char* what;
        int next_first;  // the next map's casters after the change
        float sun_rad;   // the sun's turn after the change
        int share_after; // the share drawn in the frame of the change
    } cases[] = {
        {"nothing changes", 0, 0.f, 2},
        {"a caster comes", 1, 0.f, 0},
        {"the sun turns a little", 0, ShadowCache::SUN_TURN_RAD * 0.5f, 2},
        {"the sun turns from the next map", 0, -ShadowCache::SUN_TURN_RAD * 1.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Spread s;
        int i = 0;
        // Until two shares of a next map are drawn.
        for (int drawn = 0; drawn < 2; ++i) {
            const glm::vec3 eye = step * float(i);
            ASSERT_NE(s.frame(live_at(eye), eye), Use::DIRECT);
            drawn = s.share >= 0 ? drawn + 1 : 0;
            ASSERT_LT(i, 100);
        }
        const glm::vec3 sun = turned(c.sun_rad);
        glm::vec3 eye = step * float(i++);
        EXPECT_EQ(s.frame(live_at(eye), eye, c.next_first, sun), Use::KEPT);
        EXPECT_EQ(s.share, c.share_after);
        // The next map then whole, and the kept map from then on, with the casters it was drawn
        // with: the frames after it copy it.
        while (!s.swapped) {
            eye = step * float(i++);
            ASSERT_EQ(s.frame(live_at(eye), eye, c.next_first, sun), Use::KEPT);
        }
        eye = step * float(i++);
        EXPECT_EQ(s.frame(live_at(eye), eye, c.next_first, sun), c.next_first == 0 ? Use::KEPT : Use::DIRECT);
    }
}

TEST(ShadowCache, AViewThatLeavesTheKeptMapFirstFinishesTheNextOneOrDrawsAWholeMap) {
    const glm::vec3 across = glm::vec3(glm::inverse(light_view(SUN))[0]);
    const float texel = live_at({0, 0, 0}).texel;
    const glm::vec3 step = across * (256.f * texel / 20.f);
    struct Case {
        const char* what;
        float jump_texels; // along the light's x from the last frame, ahead of the motion
        Use use;
        int share; // the first share the frame draws
    } cases[] = {
        {"into the next map", 300.f, Use::FINISH, 1},
        {"beyond both", 3000.f, Use::REDRAW, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Spread s;
        int i = 0;
        for (; s.share != 0; ++i) {
            const glm::vec3 eye = step * float(i);
            s.frame(live_at(eye), eye);
            ASSERT_LT(i, 100);
        }
        const glm::vec3 eye = step * float(i) + across * (c.jump_texels * texel);
        EXPECT_EQ(s.frame(live_at(eye), eye), c.use);
        EXPECT_EQ(s.share, c.share);
        EXPECT_EQ(s.swapped, c.use == Use::FINISH);
        EXPECT_FALSE(s.cache.drawing_next());
        EXPECT_EQ(s.frame(live_at(eye), eye), Use::KEPT); // a whole map that holds the view
        const glm::ivec2 o = s.cache.copy_offset();
        EXPECT_TRUE(o.x >= 0 && o.y >= 0 && o.x <= 512 && o.y <= 512);
    }
}

TEST(ShadowCache, SharesOutTheCastersByWhereTheirWeightStarts) {
    static_assert(ShadowCache::SHARES == 4);
    struct Case {
        uint64_t before, total;
        int share;
    } cases[] = {{0, 100, 0}, {24, 100, 0}, {25, 100, 1}, {74, 100, 2}, {99, 100, 3}, {100, 100, 3}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ShadowCache::share_of(c.before, c.total), c.share) << c.before << " of " << c.total;
}

} // namespace
