/*
 * Checks the colour and the log output of StandardMaterial::from_hex together, for one well-formed
 * code and several malformed ones.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/log.h"
#include "engine/render/standard_material.h"

namespace {

using kv::StandardMaterial;

TEST(StandardMaterial, HexCodesBecomeLinearColoursAndBadOnesWarnAndKeepTheDefault) {
    {
        kv::LogCapture log;
        const glm::vec4 c = StandardMaterial::from_hex("#ff8000cc");
        EXPECT_FLOAT_EQ(c.r, 1.f);
        // sRGB maps 0 and 1 to themselves, so of the three channels only green (0x80 = 128) shows
        // the conversion.
        EXPECT_NEAR(c.g, StandardMaterial::from_srgb(glm::vec3(128.f / 255.f)).g, 1e-6);
        EXPECT_FLOAT_EQ(c.b, 0.f);
        EXPECT_NEAR(c.a, 0.8f, 1e-6); // alpha is not converted
        EXPECT_EQ(log.count(kv::LogLevel::WARNING), 0);
    }
    const glm::vec4 keep(0.1f, 0.2f, 0.3f, 1.f);
    for (const char* bad : {"", "#12345", "123456", "#12345g"}) {
        // A fresh capture for each code, so one code's warning cannot satisfy the check for the
        // next.
        kv::LogCapture log;
        EXPECT_EQ(StandardMaterial::from_hex(bad, keep), keep) << bad;
        EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "keeping the default")) << bad;
    }
}

} // namespace
