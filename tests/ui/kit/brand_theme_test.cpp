/*
 * Checks the brand theme as data, without drawing a control: tokens are built from the default
 * brand record for a given height, a theme is built from them, and its style boxes, constants,
 * font sizes and colours are read back by type and name. Sizes are compared with fixed numbers at
 * a height of 720, while most colours are compared with the token they must come from, so a new
 * brand colour needs no change here. The icon painters and the palette are called directly, as
 * they need no theme.
 */
#include "src/ui/kit/brand_theme.h"

#include <gtest/gtest.h>

#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "src/ui/kit/color_rules.h"

using korvane::BrandConfig;
using korvane::BrandTheme;
using korvane::Tokens;
using korvane::UiProfile;

namespace {

// Fixes all but the height, so that two token sets in these tests differ in their sizes for that
// reason alone.
Tokens tokens_at(double height) { return Tokens::build(BrandConfig{}, UiProfile::Kind::PC, height, 1.0, false); }

// A missing style box is reported with its type and name, then replaced by a default one, so the
// caller can dereference the result and the remaining checks still run.
std::shared_ptr<kv::StyleBox> box(const kv::Theme& theme, const char* type, const char* name) {
    auto b = theme.stylebox(type, name);
    EXPECT_NE(b, nullptr) << type << " " << name;
    return b ? b : std::make_shared<kv::StyleBox>();
}

} // namespace

TEST(BrandTheme, SizesAt720) {
    const Tokens t = tokens_at(720.0);
    const auto theme = BrandTheme::build(BrandConfig{}, &t);
    EXPECT_EQ(box(*theme, BrandTheme::PANEL_SURFACE, "panel")->corner_radius[0], 7.f);
    EXPECT_EQ(box(*theme, BrandTheme::BUTTON_PRIMARY, "normal")->corner_radius[2], 7.f);
    EXPECT_EQ(box(*theme, BrandTheme::PANEL_PHONE, "panel")->corner_radius[1], 11.f);
    EXPECT_EQ(box(*theme, BrandTheme::PANEL_PHONE, "panel")->border_width[0], 0.f);
    const auto ring = box(*theme, "Button", "focus");
    EXPECT_FALSE(ring->draw_center);
    EXPECT_EQ(ring->border_width[3], 2.f);
    // The ring is drawn 2 px outside the control, so its radius is the control's 7 plus those 2,
    // which keeps both curves parallel. The list button's ring below has no such margin and
    // therefore keeps the plain 7.
    EXPECT_EQ(ring->corner_radius[0], 9.f);
    EXPECT_EQ(ring->expand_margin, (std::array<float, 4>{2.f, 2.f, 2.f, 2.f})); // 2 px outside the control
    const auto inner = box(*theme, BrandTheme::BUTTON_LIST, "focus");
    EXPECT_EQ(inner->corner_radius[0], 7.f);
    EXPECT_EQ(inner->expand_margin, (std::array<float, 4>{0.f, 0.f, 0.f, 0.f}));
    EXPECT_EQ(BrandTheme::check_icon_side(t), 18);
    EXPECT_EQ(BrandTheme::grabber_side(t), 25);
    EXPECT_EQ(theme->constant("CheckBox", "indicator_size"), 18);
    ASSERT_NE(theme->icon("CheckBox", "checked"), nullptr);
    EXPECT_EQ(theme->icon("CheckBox", "unchecked_disabled")->height(), 18);
    // Half of the 25 px grabber, rounded down to a whole number.
    EXPECT_EQ(theme->constant("HSlider", "grabber_radius"), 12);
    // Button margins lg and md; the tag panel md and xs.
    const auto normal = box(*theme, BrandTheme::BUTTON_GHOST, "normal");
    // Margins keep their fractions: 12.96 is 1.8 percent of 720, 8.64 is 1.2 percent and 2.88 is
    // 0.4 percent. Hence the float comparison here, where the radii above are compared exactly.
    EXPECT_FLOAT_EQ(normal->content_margin[0], 12.96f);
    EXPECT_FLOAT_EQ(normal->content_margin[1], 8.64f);
    EXPECT_FLOAT_EQ(box(*theme, BrandTheme::PANEL_TAG, "panel")->content_margin[1], 2.88f);
    // Every variation names its base, so a lookup it does not state falls back to it.
    for (const auto& v : BrandTheme::VARIATIONS)
        EXPECT_EQ(theme->base_type(v.name), v.base) << v.name;
    EXPECT_EQ(theme->font_size(BrandTheme::LABEL_VALUE, "font_size"), 24);
    EXPECT_EQ(theme->font_size("Label", "font_size"), 16);
}

TEST(BrandTheme, SmallHeightsKeepTheLeastIconSizes) {
    // In proportion to the 18 and 25 px at 720, a height of 100 would give about 2.5 and 3.5 px.
    // The lower limits of 12 and 8 must take over.
    const Tokens t = tokens_at(100.0);
    EXPECT_EQ(BrandTheme::check_icon_side(t), 12);
    EXPECT_EQ(BrandTheme::grabber_side(t), 8);
}

TEST(BrandTheme, OutlinedStylesDrawNoFillAndDisabledPrimaryIsRaised) {
    const Tokens t = tokens_at(720.0);
    const auto theme = BrandTheme::build(BrandConfig{}, &t);
    for (auto [type, name] : {std::pair{BrandTheme::PANEL_TAG, "panel"}, std::pair{BrandTheme::BUTTON_GHOST, "normal"},
                              std::pair{BrandTheme::BUTTON_LIST, "normal"}}) {
        const auto b = box(*theme, type, name);
        // Both are required: the centre is switched off and its colour is fully transparent as
        // well.
        EXPECT_FALSE(b->draw_center) << type;
        EXPECT_EQ(b->bg_color.a, 0.f) << type;
    }
    EXPECT_EQ(box(*theme, BrandTheme::PANEL_TAG, "panel")->border_color, t.color("outline"));
    EXPECT_EQ(box(*theme, BrandTheme::BUTTON_PRIMARY, "disabled")->bg_color, t.color("raised"));
    EXPECT_EQ(theme->color(BrandTheme::BUTTON_PRIMARY, "font_disabled_color"), t.color("muted"));
    EXPECT_EQ(theme->color(BrandTheme::BUTTON_PRIMARY, "font_color"), t.color("on_accent"));
    EXPECT_EQ(box(*theme, BrandTheme::BAR_URGENT, "fill")->bg_color, t.color("danger"));
    EXPECT_EQ(box(*theme, BrandTheme::BAR_THIN, "fill")->bg_color, t.color("accent"));
    // The hover colour is derived from the accent token, so the two change together with the
    // brand.
    EXPECT_EQ(box(*theme, BrandTheme::BUTTON_PRIMARY, "hover")->bg_color,
              korvane::ColorRules::lightened(t.color("accent"), 0.15f));
}

TEST(BrandTheme, IconsAreAntiAliasedShapes) {
    const glm::vec4 frame(1.f, 0.f, 0.f, 1.f), inside(0.f, 0.f, 1.f, 1.f);
    // An 18 px box with a 2 px frame and a corner radius of 7.2. The centre of pixel (0, 0) is
    // about 9.5 px from the corner's arc centre at (7.2, 7.2), more than 2 px past the curve, so
    // not even a softened edge reaches it.
    const kv::Image ticked = BrandTheme::box_icon(18, 2.f, 7.2f, frame, inside);
    ASSERT_EQ(ticked.width(), 18);
    EXPECT_EQ(ticked.pixel(9, 9), glm::u8vec4(0, 0, 255, 255)); // the inside
    EXPECT_EQ(ticked.pixel(0, 9), glm::u8vec4(255, 0, 0, 255)); // the frame
    EXPECT_EQ(ticked.pixel(0, 0).a, 0);                         // beyond the rounded corner
    // With an odd side of 25, pixel 12 sits exactly in the middle. The corner pixel is about 17 px
    // from there, well outside a radius of 12.5.
    const kv::Image disc = BrandTheme::disc_icon(25, glm::vec4(1.f));
    EXPECT_EQ(disc.pixel(12, 12).a, 255);
    EXPECT_EQ(disc.pixel(0, 0).a, 0);
    EXPECT_GT(disc.pixel(0, 12).a, 0); // the edge is partly covered
    EXPECT_LT(disc.pixel(0, 12).a, 255);
}

TEST(BrandTheme, PaletteCarriesBrandAndTokenColours) {
    // The palette is made from the brand record alone, yet its panel and positive colours must
    // equal those of the PC tokens at 720.
    const BrandTheme::Palette p = BrandTheme::palette(BrandConfig{});
    const Tokens t = tokens_at(720.0);
    EXPECT_EQ(p.primary, korvane::ColorRules::from_brand(BrandConfig{}.color_primary));
    EXPECT_EQ(p.dark, korvane::ColorRules::from_brand(BrandConfig{}.color_dark));
    EXPECT_EQ(p.panel, t.color("surface"));
    EXPECT_EQ(p.secondary_bright, t.color("positive"));
    EXPECT_EQ(p.panel_hover, korvane::ColorRules::lightened(t.color("raised"), 0.1f));
}
