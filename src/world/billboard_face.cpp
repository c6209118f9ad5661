/*
 * Paints a billboard face into an off-screen 2D viewport and wraps its texture in a glowing
 * material. make_viewport() has paint_brand() or paint_ad() fill a picture, gives that picture to
 * the viewport as a child and connects its drawing; make_material() then takes the texture of such
 * a viewport. Both painters work in fixed coordinates on a 1024 x 512 area, where later shapes
 * cover earlier ones, and size their text with fit().
 */
#include "src/world/billboard_face.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/format.h"
#include "engine/io/paths.h"
#include "engine/render/font.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"
#include "engine/render/viewport.h"
#include "src/core/brand_config.h"
#include "src/core/strings.h"
#include "src/world/billboard_picture.h"

namespace korvane {

namespace {

// A display colour from "#rrggbb" (no conversion to linear: the picture is drawn as seen).
glm::vec4 display(const char* hex, float opacity = 1.f) {
    unsigned r = 255, g = 255, b = 255;
    // A partial match may already have changed some channels, so all three go back to white; a
    // null string stays white too. "#ff8000" gives about 1, 0.5, 0.
    if (hex && std::sscanf(hex, "#%2x%2x%2x", &r, &g, &b) != 3) r = g = b = 255;
    return {r / 255.f, g / 255.f, b / 255.f, opacity};
}

glm::vec4 display(const BrandColor& c) { return {glm::vec3(c.to_vec3()), 1.f}; }

void label(BillboardPicture& picture, const std::string& text, const kv::Rect2& rect, int largest, int fit_width,
           const glm::vec4& color) {
    // The fit width is given apart from the rectangle so that a label can keep a margin: 540 wide
    // with a fit of 520 leaves 20 to spare.
    const int size = BillboardFace::fit(picture.font().get(), text, largest, fit_width);
    picture.add_label(text, rect, size, color);
}

} // namespace

std::string BillboardFace::design_name(int design) {
    return design == BRAND_DESIGN ? std::string("brand") : kv::str_format("ad%d", design);
}

std::unique_ptr<kv::Viewport> BillboardFace::make_viewport(int design, const BrandConfig& brand) {
    auto view = std::make_unique<kv::Viewport>("Face_" + design_name(design), glm::ivec2(WIDTH, HEIGHT));
    view->transparent_background = false;
    view->use_3d = false;
    view->msaa = MSAA;
    view->update_mode = kv::ViewportUpdate::ONCE;
    // Only the faces' materials show it: no need to draw it before a face is in view.
    view->render_when_seen = true;

    auto picture = std::make_unique<BillboardPicture>(glm::vec2(WIDTH, HEIGHT), default_font());
    if (design == BRAND_DESIGN)
        paint_brand(*picture, brand);
    else
        paint_ad(*picture, std::clamp(design, 1, AD_COUNT));
    // The viewport owns the picture from here on. Tying the connection to the picture's lifetime
    // ensures the raw pointer in the lambda is not used after the picture is gone.
    auto* painted = static_cast<BillboardPicture*>(view->add_child(std::move(picture)));
    view->draw_2d.connect(painted->lifetime(), [painted](kv::Canvas& canvas) { painted->paint(canvas); });
    return view;
}

std::shared_ptr<kv::StandardMaterial> BillboardFace::make_material(const kv::Viewport& view) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = "billboard_" + view.name();
    m->albedo_texture = view.texture();
    m->roughness = ROUGHNESS;
    m->emission_enabled = true;
    m->emission = glm::vec3(1.f);
    // The picture is also its own emission map, so the face stays readable in the dark; the white
    // emission leaves its colours untinted.
    m->emission_texture = view.texture();
    m->emission_energy = EMISSION_ENERGY;
    m->cull = kv::CullMode::DISABLED;
    return m;
}

int BillboardFace::fit(const kv::Font* font, std::string_view text, int largest, int fit_width) {
    // With nothing to measure the largest size stands.
    if (!font || text.empty()) return largest;
    const int width = font->measure(text, largest);
    if (width <= fit_width) return largest;
    // Scales in proportion and rounds down: 780 wide at size 120 with 520 allowed gives 80.
    // MIN_FIT_SIZE takes precedence over the width, so long text stops shrinking there.
    const auto scaled = static_cast<int>(std::floor(static_cast<double>(largest) * fit_width / width));
    return std::max(MIN_FIT_SIZE, scaled);
}

glm::vec4 BillboardFace::contrast(const BrandConfig& brand) {
    const glm::vec3 p = brand.color_primary.to_vec3();
    // Weighted by how bright each channel looks: yellow (1, 1, 0) gives 0.886 and gets the dark
    // text colour, blue (0, 0, 1) gives 0.114 and gets the light one.
    const float luminance = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
    return luminance > 0.5f ? display(brand.color_dark) : display(brand.color_light);
}

std::shared_ptr<kv::Font> BillboardFace::default_font() {
    static bool tried = false;
    static std::shared_ptr<kv::Font> font;
    // The flag, not the pointer, records the attempt, so a font that failed to load stays null and
    // is not looked for again for every face.
    if (!tried) {
        tried = true;
        font = kv::Font::load(kv::resource_path(FONT_PATH));
    }
    return font;
}

void BillboardFace::paint_brand(BillboardPicture& picture, const BrandConfig& brand) {
    const glm::vec4 text = contrast(brand);
    const glm::vec4 light = display(brand.color_light);
    picture.add_rect({0, 0, 1024, 512}, display(brand.color_primary));
    picture.add_polygon({{800, 0}, {1024, 0}, {1024, 400}, {700, 400}}, display(brand.color_secondary));
    picture.add_disc({915, 150}, 70, display(brand.color_accent));
    picture.add_disc({915, 150}, 40, light);
    picture.add_rect({0, 400, 1024, 112}, display(brand.color_dark));
    // Dashes 70 wide, one every 120; the ninth starts at 990 and runs off the right edge at 1024.
    for (int i = 0; i < 9; ++i)
        picture.add_rect({30.f + 120.f * i, 448, 70, 12}, light);

    // Without a logo the text spans 48 to 668, with one 320 to 700. Both end left of the slanted
    // panel, whose lower corner is at 700.
    float left = 48, width = 620;
    std::shared_ptr<kv::Texture> logo = brand.has_logo() ? kv::Texture::load(brand.logo) : nullptr;
    // A logo that fails to load falls back to the wide text layout; a zero size would break the
    // division below.
    if (logo && logo->width() > 0 && logo->height() > 0) {
        // The logo keeps its aspect, centred in a 250 x 250 box.
        const float box = 250.f;
        // The longer side fills the box: a 500 x 250 logo gets scale 0.5, becomes 250 x 125 and
        // sits at (40, 122.5).
        const float scale = box / static_cast<float>(std::max(logo->width(), logo->height()));
        const glm::vec2 size(logo->width() * scale, logo->height() * scale);
        picture.add_texture(logo, {glm::vec2(40.f, 60.f) + (glm::vec2(box) - size) / 2.f, size});
        left = 320;
        width = 380;
    }
    label(picture, brand.brand_name, {left, 70, width, 230}, 190, static_cast<int>(width), text);
    label(picture, brand.tagline, {left, 290, width, 90}, 60, static_cast<int>(width), text);
}

void BillboardFace::paint_ad(BillboardPicture& picture, int ad) {
    // Clamped here as well as in make_viewport(), because the number indexes AD_PALETTES and picks
    // the text keys.
    ad = std::clamp(ad, 1, AD_COUNT);
    const AdPalette& pal = AD_PALETTES[ad];
    const std::string title = Strings::t(kv::str_format("billboard.ad.%d.title", ad));
    const std::string line = Strings::t(kv::str_format("billboard.ad.%d.line", ad));
    const glm::vec4 bg = display(pal.bg), accent = display(pal.accent), accent2 = display(pal.accent2),
                    ink = display(pal.text);
    picture.add_rect({0, 0, 1024, 512}, bg);
    switch (ad) {
    case 1: // a fruit with its leaf
        picture.add_disc({230, 270}, 190, accent);
        picture.add_disc({230, 270}, 140, accent2);
        picture.add_polygon({{225, 70}, {330, 20}, {300, 110}}, display("#8ce99a"));
        label(picture, title, {450, 90, 540, 190}, 120, 520, ink);
        label(picture, line, {450, 300, 540, 110}, 56, 520, accent2);
        break;
    case 2: // slanted teeth along the top, the title on a band
        for (int i = 0; i < 12; ++i) {
            const float x = 100.f * i;
            // Each tooth is 50 wide and leans 30 to the left towards its foot, so the first begins
            // beyond the left edge, at -60.
            picture.add_polygon({{x - 30, 0}, {x + 20, 0}, {x - 10, 70}, {x - 60, 70}}, accent);
        }
        picture.add_rect({0, 150, 1024, 170}, accent);
        // The title takes the background colour because it lies on the accent band and would
        // vanish in accent.
        label(picture, title, {40, 150, 944, 170}, 130, 940, bg);
        label(picture, line, {40, 350, 944, 110}, 66, 940, ink);
        break;
    // Every ad number other than 1 and 2 shares this layout, with its own palette and texts.
    default: // slanted stripes behind a framed panel
        for (int i = 0; i < 8; ++i) {
            const float x = 150.f * i;
            // Stripes lean 220 to the left on the way down, so the last one starts off the face at
            // x = 1050 and still fills the lower right, reaching 830 at the bottom.
            picture.add_polygon({{x, 0}, {x + 60, 0}, {x - 160, 512}, {x - 220, 512}}, display(pal.accent, 0.28f));
        }
        // Opaque, so it hides the stripes behind the title; the two thin bars then mark its top
        // and bottom edges.
        picture.add_rect({60, 120, 904, 190}, bg);
        picture.add_rect({60, 120, 904, 10}, accent2);
        picture.add_rect({60, 300, 904, 10}, accent2);
        label(picture, title, {82, 130, 860, 170}, 118, 860, ink);
        label(picture, line, {62, 340, 900, 100}, 54, 900, accent);
        break;
    }
}

} // namespace korvane
