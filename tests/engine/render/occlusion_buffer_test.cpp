// The occlusion buffer hides a box only when the occluders drawn so far cover every pixel of
// its outline nearer than its nearest point; an occluder reaching behind the camera hides by its
// part in front, one around the camera or wholly behind it and a box reaching behind it take no
// part.

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/occlusion_buffer.h"

namespace {

// A camera at the origin looking down -z, 16:9, 60 degrees high.
glm::mat4 view_projection() {
    return glm::perspective(glm::radians(60.f), 16.f / 9.f, 0.1f, 1000.f) *
           glm::lookAt(glm::vec3(0.f), glm::vec3(0.f, 0.f, -1.f), glm::vec3(0.f, 1.f, 0.f));
}

// A wall 4 m high and 2 m thick, 6 m wide unless told, whose near face stands `near_m` in front
// of the camera, its middle `x` to the side.
kv::OccluderBox wall(float near_m, float x = 0.f, float half_width = 3.f) {
    kv::OccluderBox w;
    w.center = {x, 0.f, -(near_m + 1.f)};
    w.half[0] = {half_width, 0.f, 0.f};
    w.half[1] = {0.f, 2.f, 0.f};
    w.half[2] = {0.f, 0.f, 1.f};
    return w;
}

kv::Aabb box_at(glm::vec3 centre, glm::vec3 half) { return kv::Aabb{centre - half, centre + half, true}; }

TEST(OcclusionBuffer, HidesOnlyWhatLiesWhollyBehindTheCoveredPixels) {
    kv::OcclusionBuffer buffer;
    const glm::mat4 vp = view_projection();
    ASSERT_TRUE(buffer.add(wall(10.f), vp));
    struct Case {
        const char* what;
        kv::Aabb box;
        bool hidden;
    };
    const Case cases[] = {
        {"far behind the middle of the wall", box_at({0.f, 0.f, -60.f}, {1.f, 1.f, 1.f}), true},
        {"just behind the wall's far face", box_at({0.f, 0.f, -13.5f}, {1.f, 1.f, 0.4f}), true},
        // The wall counts at its farthest depth: what stands inside its thickness is kept.
        {"within the wall's thickness", box_at({0.f, 0.f, -11.5f}, {0.5f, 0.5f, 0.4f}), false},
        {"in front of the wall", box_at({0.f, 0.f, -5.f}, {1.f, 1.f, 1.f}), false},
        {"behind, but peeking past its side", box_at({6.f, 0.f, -20.f}, {1.f, 1.f, 1.f}), false},
        {"behind, but above its top", box_at({0.f, 8.f, -20.f}, {1.f, 1.f, 1.f}), false},
        {"around the camera", box_at({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}), false},
        {"behind the camera", box_at({0.f, 0.f, 30.f}, {1.f, 1.f, 1.f}), false},
        {"off the picture", box_at({400.f, 0.f, -20.f}, {1.f, 1.f, 1.f}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buffer.hides(c.box, vp), c.hidden) << c.what;
    // The box's own space is taken by its matrix: the far box moved 20 m to the side is seen.
    EXPECT_FALSE(buffer.hides(box_at({0.f, 0.f, -60.f}, {1.f, 1.f, 1.f}),
                              vp * glm::translate(glm::mat4(1.f), {20.f, 0.f, 0.f})));
}

TEST(OcclusionBuffer, TwoOccludersSideBySideHideWhatNeitherHidesAlone) {
    const glm::mat4 vp = view_projection();
    const kv::Aabb behind_both = box_at({0.f, 0.f, -40.f}, {6.f, 1.f, 1.f});
    kv::OcclusionBuffer one;
    ASSERT_TRUE(one.add(wall(10.f, -2.f), vp));
    EXPECT_FALSE(one.hides(behind_both, vp));
    kv::OcclusionBuffer two;
    ASSERT_TRUE(two.add(wall(10.f, -2.f), vp));
    ASSERT_TRUE(two.add(wall(12.f, 2.f), vp));
    EXPECT_TRUE(two.hides(behind_both, vp));
    two.clear();
    EXPECT_EQ(two.occluders(), 0);
    EXPECT_FALSE(two.hides(behind_both, vp));
}

TEST(OcclusionBuffer, AWallFromBesideTheCameraOnHidesWhatLiesBehindItsPartInFront) {
    const glm::mat4 vp = view_projection();
    // A wall along the left of the view, from 10 m behind the camera to 30 m in front of it.
    kv::OccluderBox side;
    side.center = {-4.f, 0.f, -10.f};
    side.half[0] = {1.f, 0.f, 0.f};
    side.half[1] = {0.f, 2.f, 0.f};
    side.half[2] = {0.f, 0.f, 20.f};
    kv::OcclusionBuffer buffer;
    ASSERT_TRUE(buffer.add(side, vp));
    // It counts at its far end's depth: what lies behind it beyond that is hidden.
    EXPECT_TRUE(buffer.hides(box_at({-20.f, 0.f, -50.f}, {1.f, 1.f, 1.f}), vp));
    EXPECT_FALSE(buffer.hides(box_at({-8.f, 0.f, -20.f}, {1.f, 1.f, 1.f}), vp));
    EXPECT_FALSE(buffer.hides(box_at({0.f, 0.f, -50.f}, {1.f, 1.f, 1.f}), vp));
    // Wholly behind the camera, it draws nothing.
    side.center.z = 25.f;
    EXPECT_FALSE(buffer.add(side, vp));
    EXPECT_EQ(buffer.occluders(), 1);
}

TEST(OcclusionBuffer, LeavesOutOccludersAroundTheCameraOrTooSmall) {
    const glm::mat4 vp = view_projection();
    kv::OcclusionBuffer buffer;
    // A wall the camera stands in: from inside, its faces may be seen through.
    EXPECT_FALSE(buffer.add(wall(-1.f), vp));
    // A box a few centimetres wide far off covers no whole pixel.
    kv::OccluderBox post = wall(300.f);
    post.half[0] = {0.05f, 0.f, 0.f};
    EXPECT_FALSE(buffer.add(post, vp));
    EXPECT_EQ(buffer.occluders(), 0);
    EXPECT_FALSE(buffer.hides(box_at({0.f, 0.f, -600.f}, {1.f, 1.f, 1.f}), vp));
}

} // namespace
