#pragma once
// BillboardFace: the pictures on billboards. Design 0 is the brand board, drawn from the
// brand record; designs 1 to 3 are adverts whose texts come from the text table. Each
// picture is laid out once in an offscreen 2D view of WIDTH x HEIGHT pixels, drawn once,
// and a material shows the view's image on a board's face mesh. No state: static
// operations only. The caller adds the view to the tree (it is drawn after that) and keeps
// it there as long as the material is in use.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace kv {
class Font;
class StandardMaterial;
class Viewport;
} // namespace kv

namespace korvane {

struct BrandConfig;
class BillboardPicture;

struct AdPalette {
    const char* bg = nullptr;
    const char* accent = nullptr;
    const char* accent2 = nullptr;
    const char* text = nullptr;
};

class BillboardFace {
public:
    BillboardFace() = delete;

    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 512;
    static constexpr int BRAND_DESIGN = 0;
    static constexpr int AD_COUNT = 3;
    static constexpr int DESIGN_COUNT = 4;
    static constexpr float EMISSION_ENERGY = 0.35f;
    static constexpr float ROUGHNESS = 0.85f;
    static constexpr int MSAA = 4;
    static constexpr int MIN_FIT_SIZE = 24;
    // The font of the labels, relative to the resource root.
    static constexpr const char* FONT_PATH = "assets/fonts/IBMPlexSans-Bold.woff2";

    // Indexed by design number; entry 0 (the brand board) is empty.
    static constexpr std::array<AdPalette, 4> AD_PALETTES = {{
        {},
        {"#2b8a3e", "#ff922b", "#ffd43b", "#fffdf2"},
        {"#1c3d6e", "#ffd23f", "#e9ecef", "#f8f9fa"},
        {"#6a2c7a", "#ffc2d9", "#ffe066", "#fff7fb"},
    }};

    // "brand" for design 0, else "ad%d" with the number.
    static std::string design_name(int design);
    // A new view "Face_<design name>" holding one "Picture" child. Design 0 paints the brand
    // board from `brand`; any other paints advert clamp(design, 1, 3).
    static std::unique_ptr<kv::Viewport> make_viewport(int design, const BrandConfig& brand);
    // "billboard_<view name>": the view's image as albedo and emission, seen from both sides.
    static std::shared_ptr<kv::StandardMaterial> make_material(const kv::Viewport& view);

    // The label size for `text`: `largest` when it fits in `fit_width` (or without a font,
    // or for an empty text), else scaled down to fit, rounded down, never below 24.
    static int fit(const kv::Font* font, std::string_view text, int largest, int fit_width);
    // The brand board's text colour: the dark colour on a light primary (luminance above
    // 0.5), else the light colour.
    static glm::vec4 contrast(const BrandConfig& brand);
    // The labels' font, loaded once (null when the file cannot be read).
    static std::shared_ptr<kv::Font> default_font();

    // The pictures themselves, painted into `picture`.
    static void paint_brand(BillboardPicture& picture, const BrandConfig& brand);
    static void paint_ad(BillboardPicture& picture, int ad);
};

} // namespace korvane
