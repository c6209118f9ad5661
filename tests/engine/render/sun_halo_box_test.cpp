#include "engine/render/sun_halo_box.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

// A camera at the origin looking `yaw_deg` to the right of -z and `pitch_deg` up, without
// translation (as the sky is drawn), optionally with its picture upside down.
glm::mat4 view_projection(float yaw_deg, float pitch_deg, glm::ivec2 size, bool flip = false) {
    const float yaw = glm::radians(yaw_deg), pitch = glm::radians(pitch_deg);
    const glm::vec3 fwd(std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    const glm::mat4 view = glm::lookAt(glm::vec3(0.f), fwd, glm::vec3(0, 1, 0));
    glm::mat4 proj = glm::perspective(glm::radians(60.f), float(size.x) / float(size.y), 0.1f, 500.f);
    if (flip) proj = glm::scale(glm::mat4(1.f), glm::vec3(1.f, -1.f, 1.f)) * proj;
    return proj * view;
}

glm::vec3 direction(float yaw_deg, float pitch_deg) {
    const float yaw = glm::radians(yaw_deg), pitch = glm::radians(pitch_deg);
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

// The pixels (bottom-left origin) whose view ray is within `edge` of `toward`, as a box.
glm::ivec4 pixels_in_cone(const glm::mat4& vp, const glm::vec3& toward, float edge, glm::ivec2 size) {
    const glm::mat4 inverse = glm::inverse(vp);
    glm::ivec2 lo(size), hi(-1);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const glm::vec2 ndc = (glm::vec2(x, y) + 0.5f) / glm::vec2(size) * 2.f - 1.f;
            const glm::vec4 far = inverse * glm::vec4(ndc, 1.f, 1.f);
            const glm::vec3 ray = glm::normalize(glm::vec3(far) / far.w);
            if (glm::dot(ray, toward) <= std::cos(edge)) continue;
            lo = glm::min(lo, glm::ivec2(x, y));
            hi = glm::max(hi, glm::ivec2(x, y));
        }
    if (hi.x < 0) return glm::ivec4(0);
    return glm::ivec4(lo, hi - lo + 1);
}

TEST(SunHaloBox, HoldsEveryPixelTheHaloReachesAndLittleMore) {
    struct Case {
        const char* name;
        float cam_yaw, cam_pitch, sun_yaw, sun_pitch, edge_deg;
        bool flip;
        bool whole; // the box is the whole view
        bool tight; // the halo is all in view: its box is what it reaches
    };
    const Case cases[] = {
        {"ahead", 0, 0, 0, 5, 12, false, false, true},
        {"upside down", 0, 0, -4, -6, 12, true, false, true},
        {"a small disc", 10, 0, 12, 3, 0.5f, false, false, true},
        {"at the right edge", 0, 10, 38, 2, 25, false, false, false},
        {"across the camera's plane", 0, 0, 70, 0, 40, false, false, false},
        {"above, upside down", 0, 0, 5, 40, 25, true, false, false},
        {"looking down, sun above", 0, -60, 0, 30, 25, false, false, false},
        {"behind", 0, 0, 180, 0, 25, false, false, false},
        {"beside the view", 0, 0, -75, 0, 10, false, false, false},
        {"wider than a right angle", 0, 0, 150, 0, 100, false, true, false},
    };
    const glm::ivec2 size(96, 54);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::mat4 vp = view_projection(c.cam_yaw, c.cam_pitch, size, c.flip);
        const glm::vec3 toward = direction(c.sun_yaw, c.sun_pitch);
        const float edge = glm::radians(c.edge_deg);
        const glm::ivec4 reached = pixels_in_cone(vp, toward, edge, size);
        const glm::ivec4 box = kv::SunHaloBox::find(vp, toward, edge, size).box;
        if (c.whole) {
            EXPECT_EQ(box, glm::ivec4(0, 0, size.x, size.y));
            continue;
        }
        if (reached.z == 0) {
            EXPECT_TRUE(box.z <= 0 || box.w <= 0) << box.x << "," << box.y << " " << box.z << "x" << box.w;
            continue;
        }
        // Every reached pixel inside the box, the box inside the view ...
        EXPECT_LE(box.x, reached.x);
        EXPECT_LE(box.y, reached.y);
        EXPECT_GE(box.x + box.z, reached.x + reached.z);
        EXPECT_GE(box.y + box.w, reached.y + reached.w);
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.z, size.x);
        EXPECT_LE(box.y + box.w, size.y);
        // ... and, for a halo all in view, at most a couple of pixels wider on any side.
        if (!c.tight) continue;
        EXPECT_GE(box.x, reached.x - 2);
        EXPECT_GE(box.y, reached.y - 2);
        EXPECT_LE(box.x + box.z, reached.x + reached.z + 2);
        EXPECT_LE(box.y + box.w, reached.y + reached.w + 2);
    }
}

} // namespace
