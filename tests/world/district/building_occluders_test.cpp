// A building's occluder box stands wholly inside its walls and under its eaves, covers most of
// a plain footprint whichever way it is turned, and is left out where it could not be trusted
// or would hide little.

#include <cmath>
#include <optional>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "src/world/district/building_mesh.h"
#include "src/world/district/building_occluders.h"

namespace korvane {
namespace {

BuildingRecord building(GroundRing ring, double height_m, int32_t flags = 0) {
    BuildingRecord b;
    b.ring = std::move(ring);
    b.height_m = height_m;
    b.flags = flags;
    return b;
}

GroundRing turned(GroundRing ring, float angle, glm::vec2 offset) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (glm::vec2& p : ring)
        p = offset + glm::vec2(c * p.x - s * p.y, s * p.x + c * p.y);
    return ring;
}

bool inside(const GroundRing& r, glm::vec2 p) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
        if ((r[i].y > p.y) != (r[j].y > p.y) && p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
            in = !in;
    return in;
}

// Every corner of the box inside the ring and between the ground and the eaves, and (the
// ring's corners) none of the ring's corners inside the box's footprint.
void expect_inside(const kv::OccluderBox& box, const BuildingRecord& b, const char* what) {
    const glm::vec2 c(box.center.x, box.center.z), u(box.half[0].x, box.half[0].z), v(box.half[2].x, box.half[2].z);
    EXPECT_EQ(box.half[1].x, 0.f) << what;
    EXPECT_GE(box.center.y - box.half[1].y, -1e-4f) << what;
    EXPECT_LT(box.center.y + box.half[1].y, float(b.height_m)) << what;
    for (float su : {-1.f, 1.f})
        for (float sv : {-1.f, 1.f})
            EXPECT_TRUE(inside(b.ring, c + u * su + v * sv)) << what;
    for (const glm::vec2& p : b.ring) {
        const glm::vec2 d = p - c;
        const float a = std::abs(glm::dot(d, u)) / glm::dot(u, u), e = std::abs(glm::dot(d, v)) / glm::dot(v, v);
        EXPECT_FALSE(a < 1.f && e < 1.f) << what << ": a corner of the ring inside the box";
    }
    // The solid holds the whole building, from the ground to over its roof.
    for (const glm::vec2& p : b.ring)
        for (float y : {0.f, float(b.height_m)}) {
            const glm::vec3 at = box.in_frame({p.x, y, p.y});
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(at, box.solid.min - 1e-3f)) &&
                        glm::all(glm::lessThanEqual(at, box.solid.max + 1e-3f)))
                << what;
        }
}

TEST(BuildingOccluders, BoxesStandInsideTheWallsAndCoverPlainFootprints) {
    const GroundRing rect{{0.f, 0.f}, {20.f, 0.f}, {20.f, 10.f}, {0.f, 10.f}};
    const GroundRing ell{{0.f, 0.f}, {30.f, 0.f}, {30.f, 8.f}, {8.f, 8.f}, {8.f, 30.f}, {0.f, 30.f}};
    // A courtyard block's outline with a notch in its long side, clockwise.
    const GroundRing notched{{0.f, 0.f},  {0.f, 12.f},  {10.f, 12.f}, {10.f, 9.f},
                             {14.f, 9.f}, {14.f, 12.f}, {24.f, 12.f}, {24.f, 0.f}};
    struct Case {
        const char* what;
        BuildingRecord b;
        double min_share; // of the footprint's area the box covers
    };
    const Case cases[] = {
        {"a rectangle", building(rect, 9.0), 0.95},
        {"a rectangle turned", building(turned(rect, 0.6f, {3500.f, -1200.f}), 12.0), 0.95},
        {"an L", building(ell, 6.0), 0.45},
        {"a notched block, clockwise", building(notched, 15.0), 0.6},
    };
    for (const Case& c : cases) {
        const std::optional<kv::OccluderBox> box = BuildingOccluders::box_of(c.b);
        ASSERT_TRUE(box) << c.what;
        expect_inside(*box, c.b, c.what);
        double area = 0.0;
        for (size_t i = 0; i < c.b.ring.size(); ++i) {
            const glm::vec2 &p = c.b.ring[i], &q = c.b.ring[(i + 1) % c.b.ring.size()];
            area += double(p.x) * q.y - double(q.x) * p.y;
        }
        const double covered = 4.0 * glm::length(box->half[0]) * glm::length(box->half[2]);
        EXPECT_GE(covered, c.min_share * std::abs(area) * 0.5) << c.what;
        // Round a rectangle, turned or not, the solid's plan is the footprint: a camera on the
        // street beside it stands outside it.
        if (c.b.ring.size() == 4) {
            EXPECT_LE(box->solid.size().x * box->solid.size().z, 1.01 * std::abs(area) * 0.5) << c.what;
        }
    }
}

TEST(BuildingOccluders, LeavesOutBuildingsItCannotTrustOrThatHideLittle) {
    const GroundRing rect{{0.f, 0.f}, {20.f, 0.f}, {20.f, 10.f}, {0.f, 10.f}};
    const struct {
        const char* what;
        BuildingRecord b;
    } cases[] = {
        {"too low", building(rect, 2.0)},
        {"replaced by a landmark", building(rect, 9.0, BuildingMesh::FLAG_LANDMARK_SWAP)},
        {"too small", building({{0.f, 0.f}, {3.f, 0.f}, {3.f, 3.f}, {0.f, 3.f}}, 9.0)},
        {"a ring crossing itself", building({{0.f, 0.f}, {20.f, 10.f}, {20.f, 0.f}, {0.f, 10.f}}, 9.0)},
        {"a corner not finite", building({{0.f, 0.f}, {20.f, 0.f}, {NAN, 10.f}, {0.f, 10.f}}, 9.0)},
        {"a height not finite", building(rect, INFINITY)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(BuildingOccluders::box_of(c.b)) << c.what;
    EXPECT_EQ(BuildingOccluders::build({building(rect, 9.0), building(rect, 2.0)}).size(), 1u);
}

} // namespace
} // namespace korvane
