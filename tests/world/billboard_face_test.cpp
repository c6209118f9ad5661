/*
 * Builds billboard faces and checks what ends up on them, in two ways. One reads the items laid
 * out in the view's "Picture" child; the other emits the view's draw signal and reads back the
 * canvas commands, so no renderer is needed. The size fitting and the contrast colour are also
 * called directly. The tests load their font from BillboardFace::FONT_PATH, looked up under
 * KORVANE_SOURCE_DIR or else the working directory, so a run from elsewhere has to set that
 * variable.
 */
#include "src/world/billboard_face.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "src/core/brand_config.h"
#include "src/core/strings.h"
#include "src/world/billboard_picture.h"

namespace korvane {
namespace {

std::string source_dir() {
    const char* root = std::getenv("KORVANE_SOURCE_DIR");
    return root ? root : ".";
}

// Loaded once on the first call and shared from then on; a null result is kept too, so the tests
// that need the font assert it first.
std::shared_ptr<kv::Font> test_font() {
    static auto font = kv::Font::load(source_dir() + "/" + BillboardFace::FONT_PATH);
    return font;
}

// What the view paints when the renderer draws it.
std::vector<kv::CanvasCommand> painted_texts(kv::Viewport& view) {
    // Cleared first, or the commands of an earlier painting would be counted again.
    view.canvas().clear();
    view.draw_2d.emit(view.canvas());
    std::vector<kv::CanvasCommand> texts;
    for (const kv::CanvasCommand& c : view.canvas().commands())
        if (c.type == kv::CanvasCommandType::TEXT) texts.push_back(c);
    return texts;
}

// Returns copies, so the result outlives the view; one call below passes a temporary view. The
// view must have its Picture child, which is not checked.
std::vector<BillboardPicture::Item> labels_of(kv::Viewport& view) {
    std::vector<BillboardPicture::Item> out;
    for (const auto& item : view.find_child_as<BillboardPicture>("Picture")->items())
        if (item.kind == BillboardPicture::ItemKind::LABEL) out.push_back(item);
    return out;
}

TEST(BillboardFace, ViewsAndMaterialsAreNamedAfterTheDesign) {
    struct Case {
        int design;
        const char* view;
    };
    // Design 7 keeps its own number in the name, although the texts of designs past the last
    // advert are clamped, as tested below.
    for (const Case& c :
         {Case{0, "Face_brand"}, Case{1, "Face_ad1"}, Case{2, "Face_ad2"}, Case{3, "Face_ad3"}, Case{7, "Face_ad7"}}) {
        auto view = BillboardFace::make_viewport(c.design, BrandConfig{});
        EXPECT_EQ(view->name(), c.view);
        EXPECT_EQ(view->size(), glm::ivec2(1024, 512));
        EXPECT_FALSE(view->use_3d);
        EXPECT_FALSE(view->transparent_background);
        EXPECT_EQ(view->msaa, 4);
        EXPECT_EQ(view->update_mode, kv::ViewportUpdate::ONCE);
        ASSERT_EQ(view->child_count(), 1u);
        EXPECT_EQ(view->child(0)->name(), "Picture");

        auto m = BillboardFace::make_material(*view);
        EXPECT_EQ(m->name, std::string("billboard_") + c.view);
        EXPECT_EQ(m->albedo_texture, view->texture());
        EXPECT_EQ(m->emission_texture, view->texture());
        EXPECT_TRUE(m->emission_enabled);
        EXPECT_FLOAT_EQ(m->emission_energy, 0.35f);
        EXPECT_FLOAT_EQ(m->roughness, 0.85f);
        EXPECT_EQ(m->cull, kv::CullMode::DISABLED);
    }
}

TEST(BillboardFace, BrandBoardPaintsTheBrandTextsInTheContrastColour) {
    ASSERT_NE(test_font(), nullptr);
    BrandConfig brand;
    auto view = BillboardFace::make_viewport(0, brand);
    const auto texts = painted_texts(*view);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, brand.brand_name);
    EXPECT_EQ(texts[1].text, brand.tagline);
    // The default primary is light (luminance about 0.68): dark texts.
    const glm::vec3 dark = brand.color_dark.to_vec3();
    for (const auto& t : texts)
        EXPECT_EQ(glm::vec3(t.color), dark);
    // Centred in their rectangles of the wide text area (left 48, width 620).
    EXPECT_NEAR(texts[0].rect.center().x, 48.f + 310.f, 1.f);
    // The name's rectangle is 230 high from y = 70, so its middle is at 185.
    EXPECT_NEAR(texts[0].rect.center().y, 70.f + 115.f, 1.f);
    EXPECT_NEAR(texts[1].rect.center().x, 48.f + 310.f, 1.f);
    // The first shape covers the whole picture in the primary colour.
    const auto& first = view->canvas().commands().front();
    EXPECT_EQ(glm::vec3(first.color), brand.color_primary.to_vec3());
}

TEST(BillboardFace, ContrastFollowsThePrimaryLuminance) {
    struct Case {
        const char* primary;
        bool dark_text;
    };
    // The two greys pin the switch: #808080 is 128 / 255 = 0.502 and takes dark text, #7F7F7F is
    // 127 / 255 = 0.498 and takes light. #0F766E comes to about 0.37, so light as well.
    for (const Case& c : {Case{"#F5A524", true}, Case{"#FFFFFF", true}, Case{"#808080", true}, Case{"#7F7F7F", false},
                          Case{"#0F766E", false}, Case{"#000000", false}}) {
        BrandConfig brand;
        // The result of parse() is dereferenced unchecked, so each literal in the table has to be
        // a valid colour.
        brand.color_primary = *BrandColor::parse(c.primary);
        const glm::vec3 want = (c.dark_text ? brand.color_dark : brand.color_light).to_vec3();
        EXPECT_EQ(glm::vec3(BillboardFace::contrast(brand)), want) << c.primary;
    }
}

TEST(BillboardFace, FitKeepsTheLargestSizeOrScalesDownToTheWidth) {
    const kv::Font* font = test_font().get();
    ASSERT_NE(font, nullptr);
    const std::string text = "Garage express";
    const int w = font->measure(text, 100);
    struct Case {
        const kv::Font* font;
        std::string text;
        int largest, fit_width, want;
    };
    // The wanted sizes use integer division, multiplying first: for w = 701, half is 350 and 100 *
    // 350 / 701 gives 49. At the floor of 24 the text may still be wider than the space.
    const Case cases[] = {
        {font, text, 100, w, 100},                   // fits exactly
        {font, text, 100, w + 50, 100},              // room to spare
        {font, text, 100, w / 2, 100 * (w / 2) / w}, // twice too wide: about half
        {font, text, 100, 10, 24},                   // never below 24
        {nullptr, text, 100, 10, 100},               // no font
        {font, "", 100, 10, 100},                    // empty text
    };
    for (const Case& c : cases)
        EXPECT_EQ(BillboardFace::fit(c.font, c.text, c.largest, c.fit_width), c.want) << c.text << " " << c.fit_width;
}

TEST(BillboardFace, LogoNarrowsTheTextAreaAndKeepsItsAspect) {
    const auto dir = std::filesystem::temp_directory_path() / "korvane_billboard_logo";
    std::filesystem::create_directories(dir);
    const std::string logo = (dir / "logo.png").string();
    // Twice as wide as high, which the 250 by 125 rectangle below has to keep.
    ASSERT_TRUE(kv::Image(200, 100, {255, 0, 0, 255}).save_png(logo));

    BrandConfig brand;
    brand.logo = logo;
    auto view = BillboardFace::make_viewport(0, brand);
    const auto labels = labels_of(*view);
    ASSERT_EQ(labels.size(), 2u);
    // Beside a logo the texts start at x = 320 and are 380 wide, against 48 and 620 without one.
    EXPECT_EQ(labels[0].rect, kv::Rect2(320, 70, 380, 230));
    EXPECT_EQ(labels[1].rect, kv::Rect2(320, 290, 380, 90));
    EXPECT_EQ(labels[0].font_size, BillboardFace::fit(test_font().get(), brand.brand_name, 190, 380));

    const BillboardPicture* picture = view->find_child_as<BillboardPicture>("Picture");
    const BillboardPicture::Item* texture = nullptr;
    for (const auto& item : picture->items())
        if (item.kind == BillboardPicture::ItemKind::TEXTURE) texture = &item;
    ASSERT_NE(texture, nullptr);
    // Centred on the name: 122.5 + 62.5 = 185, the same middle as 70 + 115.
    EXPECT_EQ(texture->rect, kv::Rect2(40, 122.5f, 250, 125));

    // Without a readable logo the wide area stays.
    brand.logo = (dir / "missing.png").string();
    EXPECT_EQ(labels_of(*BillboardFace::make_viewport(0, brand))[0].rect, kv::Rect2(48, 70, 620, 230));
    std::filesystem::remove_all(dir);
}

TEST(BillboardFace, AdvertsPaintTheirTextsAndOutOfRangeDesignsClamp) {
    ASSERT_NE(test_font(), nullptr);
    struct Case {
        int design, ad;
    };
    // Design 9 falls back to the last advert, 3. Design -2 goes to advert 1 and not to the brand
    // board, which is design 0.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{9, 3}, Case{-2, 1}}) {
        auto view = BillboardFace::make_viewport(c.design, BrandConfig{});
        const auto texts = painted_texts(*view);
        ASSERT_EQ(texts.size(), 2u) << c.design;
        EXPECT_EQ(texts[0].text, Strings::t("billboard.ad." + std::to_string(c.ad) + ".title")) << c.design;
        EXPECT_EQ(texts[1].text, Strings::t("billboard.ad." + std::to_string(c.ad) + ".line")) << c.design;
    }
    // The second advert's title reads in the background colour, on its band.
    auto view = BillboardFace::make_viewport(2, BrandConfig{});
    const auto labels = labels_of(*view);
    // 0x1c is 28, so red is about 0.110; 0x6e is 110, so blue is about 0.431.
    EXPECT_NEAR(labels[0].color.r, 0x1c / 255.f, 1e-5f);
    EXPECT_NEAR(labels[0].color.b, 0x6e / 255.f, 1e-5f);
}

} // namespace
} // namespace korvane
