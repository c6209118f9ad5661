/*
 * Checks what Tokens::build derives from a brand configuration, a profile kind, a reference height
 * and a text scale: colours, contrast, sizes and font sizes. Many tests start from default_tokens,
 * which supplies the default brand at 720 px on PC unless told otherwise. Colours are compared
 * either with a hexadecimal value, to within one 8-bit step, or with a value recomputed through
 * ColorRules, to within a much smaller tolerance. The contrast tests replay the ColorRules::ensure
 * calls one after the other and then require the built token to equal the result.
 */
#include "src/ui/kit/tokens.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "src/ui/kit/color_rules.h"

using korvane::BrandConfig;
using korvane::ColorRules;
using korvane::Tokens;
using korvane::UiProfile;

namespace {

// A colour as 8-bit channels, for comparing with the design's hexadecimal values.
struct Rgb8 {
    // Signed, so that expect_hex can subtract two channels and take the absolute value.
    int r, g, b;
};

// Rounds to nearest instead of truncating: 0.9999 becomes 255, not 254. Alpha is left out because
// expect_hex compares it as a float.
Rgb8 rgb8(const glm::vec4& c) {
    return {static_cast<int>(std::lround(c.r * 255.f)), static_cast<int>(std::lround(c.g * 255.f)),
            static_cast<int>(std::lround(c.b * 255.f))};
}

// Within one 8-bit step on every channel (single-precision arithmetic may land either side).
void expect_hex(const glm::vec4& c, unsigned hex, float alpha, const char* name) {
    const Rgb8 got = rgb8(c);
    // Red is in the high byte: 0xF5A524 splits into 245, 165 and 36.
    const int r = static_cast<int>((hex >> 16) & 0xFF), g = static_cast<int>((hex >> 8) & 0xFF),
              b = static_cast<int>(hex & 0xFF);
    EXPECT_LE(std::abs(got.r - r), 1) << name;
    EXPECT_LE(std::abs(got.g - g), 1) << name;
    EXPECT_LE(std::abs(got.b - b), 1) << name;
    // Stricter than the channel checks: 0.001 is about a quarter of an 8-bit step, so an alpha of
    // 0.625 fails where 0.62 is expected.
    EXPECT_NEAR(c.a, alpha, 0.001f) << name;
}

// For expected values that come from the same ColorRules arithmetic: no rounding to 8 bits is
// involved, so the tolerance can be tight, and alpha is compared like the other channels.
void expect_near(const glm::vec4& a, const glm::vec4& b, const char* what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " channel " << i;
}

Tokens default_tokens(UiProfile::Kind kind = UiProfile::Kind::PC, double height = 720.0, double scale = 1.0) {
    // The brand is a default BrandConfig, so a changed default there also changes the colours
    // expected below.
    return Tokens::build(BrandConfig{}, kind, height, scale, false);
}

} // namespace

TEST(Tokens, DefaultBrandColours) {
    const Tokens t = default_tokens();
    expect_hex(t.color("surface_solid"), 0x20242A, 1.f, "surface_solid");
    expect_hex(t.color("raised"), 0x35383E, 1.f, "raised");
    expect_hex(t.color("text"), 0xFFF8EB, 1.f, "text");
    expect_hex(t.color("muted"), 0xFFF8EB, 0.72f, "muted");
    expect_hex(t.color("accent"), 0xF5A524, 1.f, "accent");
    expect_hex(t.color("on_accent"), 0x14181F, 1.f, "on_accent");
    expect_hex(t.color("caution"), 0xF3832F, 1.f, "caution");
    expect_hex(t.color("positive"), 0x72AEAA, 1.f, "positive");
    expect_hex(t.color("danger"), 0xF48383, 1.f, "danger");
    expect_hex(t.color("bg_scrim"), 0x14181F, 0.62f, "bg_scrim");
    expect_hex(t.color("surface"), 0x20242A, 0.92f, "surface");
    expect_hex(t.color("line"), 0xFFF8EB, 0.2f, "line");
    expect_hex(t.color("outline"), 0xFFF8EB, 0.55f, "outline");
    // Matches the thirteen lines above, so a colour added to the table without its own check fails
    // here.
    EXPECT_EQ(t.colors.size(), 13u);
}

TEST(Tokens, PositiveAndDangerMoveTowardWhiteByTheDesignedSteps) {
    const Tokens t = default_tokens();
    const glm::vec4 solid = t.color("surface_solid"), raised = t.color("raised");
    const glm::vec4 white(1.f);
    // positive: #579F9A passes on surface_solid (about 5.10), then 4 steps against raised.
    const glm::vec4 positive0 = ColorRules::lightened(ColorRules::from_brand(BrandConfig{}.color_secondary), 0.3f);
    expect_hex(positive0, 0x579F9A, 1.f, "positive start");
    EXPECT_NEAR(ColorRules::contrast(positive0, solid), 5.10, 0.01);
    const glm::vec4 positive = ColorRules::ensure(positive0, raised, 4.5);
    // A step of ensure is 0.04 of the way from the starting colour to white. Four steps are
    // therefore a single lerp by 0.16; four lerps applied one on another would give only about
    // 0.151.
    expect_near(positive, ColorRules::lerp(positive0, white, 0.16f), "positive");
    expect_near(t.color("positive"), positive, "positive token");
    // danger: 2 steps against surface_solid (about 4.53), then 7 more from there against raised.
    const glm::vec4 danger0 = ColorRules::from_brand(BrandConfig{}.color_accent);
    const glm::vec4 danger1 = ColorRules::ensure(danger0, solid, 4.5);
    expect_near(danger1, ColorRules::lerp(danger0, white, 0.08f), "danger on surface_solid");
    EXPECT_NEAR(ColorRules::contrast(danger1, solid), 4.53, 0.01);
    // The second call starts from danger1, so its 7 steps (0.28) count from there. Measured from
    // danger0 the whole move is 1 - 0.92 * 0.72 = 0.3376, not 9 steps or 0.36, which is why the
    // two calls must stay in this order.
    expect_near(ColorRules::ensure(danger1, raised, 4.5), ColorRules::lerp(danger1, white, 0.28f), "danger");
    expect_near(t.color("danger"), ColorRules::lerp(danger1, white, 0.28f), "danger token");
    for (const auto& check : t.contrast_report())
        EXPECT_TRUE(check.ok) << check.fg << " on " << check.bg;
    // A shortened or empty report would let the loop above pass without testing anything, so its
    // length is fixed too.
    EXPECT_EQ(t.contrast_report().size(), 15u);
}

TEST(Tokens, ReversedDarkAndLightGiveTheSameDarkInterface) {
    BrandConfig reversed;
    reversed.color_dark = {255, 255, 255};
    reversed.color_light = {0, 0, 0};
    BrandConfig usual;
    usual.color_dark = {0, 0, 0};
    usual.color_light = {255, 255, 255};
    const Tokens a = Tokens::build(reversed, UiProfile::Kind::PC, 720.0, 1.0, false);
    const Tokens b = Tokens::build(usual, UiProfile::Kind::PC, 720.0, 1.0, false);
    for (const char* name : Tokens::COLOR_NAMES)
        EXPECT_EQ(a.color(name), b.color(name)) << name;
    // Equality alone would also hold if both builds gave the same light interface. White text and
    // a surface luminance below 0.05 rule that out.
    expect_hex(a.color("text"), 0xFFFFFF, 1.f, "text");
    EXPECT_LT(ColorRules::luminance(a.color("surface_solid")), 0.05);
}

TEST(ColorRules, EnsureOnMidGreyMovesTowardBlackAndMayFallShort) {
    // With this grey, black reaches the 4.5 target and white just misses it, so ensure has to
    // darken a text colour that starts out light.
    const glm::vec4 grey(119.f / 255.f, 119.f / 255.f, 119.f / 255.f, 1.f);
    const glm::vec4 text = ColorRules::from_brand(BrandConfig{}.color_light);
    EXPECT_NEAR(ColorRules::contrast(glm::vec4(0, 0, 0, 1), grey), 4.69, 0.01);
    EXPECT_NEAR(ColorRules::contrast(glm::vec4(1.f), grey), 4.48, 0.01);
    EXPECT_EQ(ColorRules::ensure(text, grey, 4.5), glm::vec4(0, 0, 0, 1)); // only the 25th step
    const glm::vec4 muted = ColorRules::with_alpha(text, 0.72f);
    // Alpha is kept while the colour moves. Even full black at 0.72 lets the grey show through and
    // stops at 3.58, so a caller can't assume that the result of ensure meets the target.
    const glm::vec4 out = ColorRules::ensure(muted, grey, 4.5);
    EXPECT_EQ(out, glm::vec4(0, 0, 0, 0.72f));
    EXPECT_NEAR(ColorRules::contrast_over(out, grey), 3.58, 0.01);
    // A colour that already passes is returned as it is.
    EXPECT_EQ(ColorRules::ensure(glm::vec4(1.f), glm::vec4(0, 0, 0, 1), 21.0), glm::vec4(1.f));
}

TEST(Tokens, SizesAt720) {
    const Tokens t = default_tokens();
    // Sizes are fractions of the height and are not rounded: md is 0.012 * 720 = 8.64. The name
    // "huge" gives the same value as md, as "xl" does for icons below.
    const std::pair<const char*, double> spaces[] = {{"xs", 2.88},  {"sm", 5.76},  {"md", 8.64},  {"lg", 12.96},
                                                     {"xl", 19.44}, {"xxl", 28.8}, {"huge", 8.64}};
    for (const auto& [name, px] : spaces)
        EXPECT_NEAR(t.space(name), px, 1e-9) << name;
    const std::pair<const char*, double> icons[] = {{"sm", 18.0}, {"md", 25.2}, {"lg", 36.0}, {"xl", 25.2}};
    for (const auto& [name, px] : icons)
        EXPECT_NEAR(t.icon(name), px, 1e-9) << name;
    EXPECT_NEAR(t.radius, 7.2, 1e-9);
    EXPECT_NEAR(t.radius_max, 10.8, 1e-9);
    // The smallest target depends on the profile: 0.045 of the height on PC, 0.11 on a phone.
    EXPECT_NEAR(t.target_min_px(), 32.4, 1e-9);
    EXPECT_NEAR(default_tokens(UiProfile::Kind::PHONE).target_min_px(), 79.2, 1e-9);
}

TEST(Tokens, FontSizesPerProfileHeightAndTextScale) {
    using Kind = UiProfile::Kind;
    struct Row {
        const char* role;
        // The three entries of each array follow the order of scales below.
        int pc720[3], pc886[3], phone720[3], phone886[3];
    } rows[] = {
        {"value", {24, 28, 32}, {30, 35, 39}, {46, 53, 60}, {57, 65, 74}},
        {"title", {22, 25, 28}, {27, 31, 35}, {37, 43, 49}, {46, 53, 60}},
        {"body", {16, 18, 21}, {20, 22, 25}, {27, 31, 36}, {34, 39, 44}},
        {"label", {14, 16, 18}, {17, 19, 22}, {25, 29, 33}, {31, 36, 40}},
        {"caption", {13, 15, 17}, {16, 18, 21}, {24, 28, 32}, {30, 35, 39}},
    };
    // The text scale applies before rounding. For "value" on PC at 720 px, 24 * 1.3 = 31.2 would
    // give 31, but the row expects 32 because the unrounded size is a little above 24.
    const double scales[] = {1.0, 1.15, 1.3};
    for (const Row& row : rows) {
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(default_tokens(Kind::PC, 720.0, scales[s]).font_size(row.role), row.pc720[s]) << row.role;
            EXPECT_EQ(default_tokens(Kind::PC, 886.4, scales[s]).font_size(row.role), row.pc886[s]) << row.role;
            EXPECT_EQ(default_tokens(Kind::PHONE, 720.0, scales[s]).font_size(row.role), row.phone720[s]) << row.role;
            EXPECT_EQ(default_tokens(Kind::PHONE, 886.4, scales[s]).font_size(row.role), row.phone886[s]) << row.role;
        }
    }
    // At 300 px even the largest role would come to about 10, so every role is raised to the floor
    // of 11.
    for (const char* role : Tokens::FONT_ROLES)
        EXPECT_EQ(default_tokens(Kind::PC, 300.0).font_size(role), 11) << role;
    // The floor works per role: at 400 px "value" and "title" are still above it, while "body"
    // would be about 9 and becomes 11.
    const Tokens small = default_tokens(Kind::PC, 400.0);
    EXPECT_EQ(small.font_size("value"), 14);
    EXPECT_EQ(small.font_size("title"), 12);
    EXPECT_EQ(small.font_size("body"), 11);
    // A role without a size of its own gets the body size.
    EXPECT_EQ(default_tokens().font_size("headline"), default_tokens().font_size("body"));
}

TEST(Tokens, UnknownColourWarnsEveryTimeAndGivesText) {
    const Tokens t = default_tokens();
    // Must exist before the lookups, since the count below covers both of them.
    kv::LogCapture log;
    EXPECT_EQ(t.color("sparkle"), t.color("text"));
    EXPECT_EQ(t.color("sparkle"), t.color("text"));
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 2);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "Tokens: unknown colour 'sparkle'"));
}
