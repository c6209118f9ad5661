#include "src/world/shadow_proxy_trim.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace korvane {
namespace {

// A square of side `w` facing -z at depth `z`, centred on (cx, cy), as two triangles.
void add_square(kv::Surface& s, float cx, float cy, float w, float z) {
    const auto base = uint32_t(s.positions.size());
    const float h = w / 2.f;
    s.positions.push_back({cx - h, cy - h, z});
    s.positions.push_back({cx - h, cy + h, z});
    s.positions.push_back({cx + h, cy + h, z});
    s.positions.push_back({cx + h, cy - h, z});
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
        s.indices.push_back(base + k);
}

TEST(ShadowProxyTrim, LeavesOutOnlyTheDetailsAKeptWallCoversWithinAFewCentimetres) {
    // The wall: a 4 m square facing -z at z = 0; a detail in front of it has a smaller z.
    struct Case {
        const char* what;
        float cx, cy, w, z;
        bool left_out;
    };
    const Case cases[] = {
        {"a window 3 cm in front, inside the wall", 0.5f, 0.5f, 1.f, -0.03f, true},
        {"a sign touching the wall's edge", 1.5f, 0.f, 1.f, -0.05f, true},
        {"a window across the wall's edge", 1.8f, 0.f, 1.f, -0.03f, false},
        {"a slab 20 cm in front", 0.f, 0.f, 1.f, -0.2f, false},
        {"a face behind the wall", 0.f, 0.f, 1.f, 0.03f, false},
        {"a face in the wall's own plane", 0.f, 0.f, 1.f, 0.f, false},
    };
    for (const Case& c : cases) {
        kv::Surface s;
        add_square(s, 0.f, 0.f, 4.f, 0.f);
        add_square(s, c.cx, c.cy, c.w, c.z);
        const size_t removed = ShadowProxyTrim::apply(s);
        EXPECT_EQ(removed, c.left_out ? 2u : 0u) << c.what;
        EXPECT_EQ(s.indices.size(), c.left_out ? 6u : 12u) << c.what;
        // The wall always stays.
        EXPECT_EQ(std::vector<uint32_t>(s.indices.begin(), s.indices.begin() + 6),
                  (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}))
            << c.what;
    }
}

TEST(ShadowProxyTrim, ADetailCoveredOnlyByAnotherLeftOutDetailStays) {
    kv::Surface s;
    add_square(s, 0.f, 0.f, 4.f, 0.f);    // the wall
    add_square(s, 0.f, 0.f, 2.f, -0.04f); // a shutter on it: left out
    add_square(s, 0.f, 0.f, 1.f, -0.08f); // a sign on the shutter, 8 cm off the wall: stays
    EXPECT_EQ(ShadowProxyTrim::apply(s), 2u);
    ASSERT_EQ(s.indices.size(), 12u);
    EXPECT_EQ(s.indices[6], 8u);
}

} // namespace
} // namespace korvane
