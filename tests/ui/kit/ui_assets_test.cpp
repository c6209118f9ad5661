// Fonts of the text roles and the interface icons, from the real files.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/ui/texture_rect.h"
#include "src/ui/kit/ui_fonts.h"
#include "src/ui/kit/ui_icons.h"

namespace korvane {
namespace {

TEST(UiFonts, RolesShareFilesAndEveryInterfaceSymbolIsCovered) {
    UiFonts::reset();
    auto body = UiFonts::for_role("body");
    ASSERT_NE(body, nullptr) << "run ./setup.sh to install the fonts";
    EXPECT_EQ(body->style_name(), "Regular");
    EXPECT_EQ(UiFonts::for_role("caption"), body); // one file, one font
    EXPECT_EQ(UiFonts::for_role("no such role"), body);
    EXPECT_NE(UiFonts::for_role("value"), UiFonts::for_role("label"));
    EXPECT_EQ(UiFonts::for_role("value")->family_name(), "IBM Plex Sans Condensed");
    EXPECT_EQ(UiFonts::for_role("title")->style_name(), "SemiBold");
    // The symbols the screens print, and French accents, all render from the Plex files.
    EXPECT_EQ(UiFonts::covers("\u2248 \u2192 \u00d7 \u00b7 \u2026 \u2191 \u00ab \u00bb \u2212 \u00a0\u202f "
                              "\u00e9\u00e8\u00ea\u00e0\u00e7\u0153"),
              "");
    // What they lack is listed once each, in order; spaces and controls are not counted.
    EXPECT_EQ(UiFonts::covers("\u4e2d a \u4e2d\u2009\u200b\n\u2603"), "\u4e2d\u2603");
}

TEST(UiIcons, EveryIdDrawsAsATintableSquareAndUnknownIdsWarnOnce) {
    UiIcons::reset();
    for (const char* id : UiIcons::IDS) {
        auto tex = UiIcons::texture(id);
        ASSERT_NE(tex, nullptr) << id;
        ASSERT_EQ(tex->width(), UiIcons::TEXTURE_PX) << id;
        // White everywhere; some pixels drawn, some not.
        int drawn = 0;
        const kv::Image& img = tex->image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                glm::u8vec4 p = img.pixel(x, y);
                EXPECT_EQ(p.r, 255);
                if (p.a > 128) ++drawn;
            }
        int area = img.width() * img.height();
        EXPECT_GT(drawn, area / 20) << id;
        EXPECT_LT(drawn, area * 9 / 10) << id;
    }
    EXPECT_EQ(UiIcons::texture("hud_fuel"), UiIcons::texture("hud_fuel")); // drawn once
    EXPECT_EQ(UiIcons::texture_at("hud_fuel", 18)->width(), 18);

    kv::LogCapture log;
    EXPECT_EQ(UiIcons::texture("no_such_icon"), nullptr);
    EXPECT_EQ(UiIcons::texture("no_such_icon"), nullptr);
    EXPECT_EQ(UiIcons::texture("../../resources/brand"), nullptr);
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 2);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "UiIcons: unknown icon 'no_such_icon'"));

    auto r = UiIcons::rect("kind_offer", 25.2f, {1, 0.5f, 0, 1});
    EXPECT_EQ(r->combined_minimum_size(), glm::vec2(25.2f, 25.2f));
    EXPECT_EQ(r->mouse_filter, kv::MouseFilter::IGNORE);
    ASSERT_NE(r->texture(), nullptr);
    EXPECT_EQ(r->texture()->filter, kv::TextureFilter::LINEAR);
    EXPECT_EQ(UiIcons::rect("missing_one", 18, {1, 1, 1, 1})->texture(), nullptr);
}

} // namespace
} // namespace korvane
