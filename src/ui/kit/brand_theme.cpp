/*
 * Turns one Tokens record into theme entries, and paints the small icons those entries need.
 * populate registers the variations and default fonts, then hands a shared Look, the tokens
 * reduced to ready colours and pixel sizes, to one helper per family of controls, and tells the
 * theme's listeners last. build wraps this for a new theme. The helpers keep no state between
 * calls: style boxes and check box textures are made anew on each populate, so a change of tokens
 * reaches a theme only by populating it again. palette goes round the theme and hands out plain
 * colours.
 */
#include "src/ui/kit/brand_theme.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "src/ui/kit/color_rules.h"

namespace korvane {

namespace {

using kv::StyleBox;
using kv::Theme;

// Whole pixels, halves away from zero.
float whole(double v) { return static_cast<float>(std::round(v)); }

// The margins are the space between the box edge and its content, horizontal first. Callers pass
// them in that order throughout.
std::shared_ptr<StyleBox> flat_box(const glm::vec4& fill, const glm::vec4& border, float border_width, float radius,
                                   float margin_h, float margin_v) {
    auto b = std::make_shared<StyleBox>();
    b->bg_color = fill;
    // A fill with zero alpha switches the centre off altogether, so Look::clear is the way to ask
    // for an outline or for no visible box at all.
    b->draw_center = fill.a > 0.f;
    b->border_color = border;
    b->set_border_width_all(border_width);
    b->set_corner_radius_all(radius);
    b->set_content_margin(margin_h, margin_v);
    b->anti_aliased = true;
    return b;
}

// The values the populate helpers share. It holds the tokens by reference, so it must not outlive
// them; populate keeps it as a local for that reason. Hairline and radius are rounded to whole
// pixels here, once, so that boxes built from them agree with each other.
struct Look {
    const Tokens& t;
    glm::vec4 clear;
    float h, r, md, lg, sm, xs;

    // The clear colour is the text colour with alpha 0 rather than transparent black. The
    // initialisers read the parameter and not the members, so they don't depend on the order of
    // the fields.
    explicit Look(const Tokens& tokens)
        : t(tokens), clear(ColorRules::with_alpha(tokens.color("text"), 0.f)), h(whole(tokens.line_hair)),
          r(whole(tokens.radius)), md(static_cast<float>(tokens.space("md"))),
          lg(static_cast<float>(tokens.space("lg"))), sm(static_cast<float>(tokens.space("sm"))),
          xs(static_cast<float>(tokens.space("xs"))) {}

    glm::vec4 c(const char* name) const { return t.color(name); }

    // The focus ring: outside the control (outer) or on its edge (inner).
    std::shared_ptr<StyleBox> ring(bool outer) const {
        // The outer ring grows past the control by its own width, and its corner radius grows by
        // the same amount to stay concentric with the control's corner: radius 8 and width 2 give
        // a ring with radius 10. The inner ring keeps the control's radius and takes no room
        // outside it.
        const float w = whole(t.line_focus);
        auto b = flat_box(clear, c("outline"), w, outer ? r + w : r, 0.f, 0.f);
        b->draw_center = false;
        if (outer) b->set_expand_margin_all(w);
        return b;
    }
};

// Stores the size under both "font" and "font_size", so a lookup by either name gives the same
// number. Change the two together.
void set_font(Theme& theme, const char* type, const Tokens& t, const char* role) {
    theme.set_font(type, "font", Theme::engine_default_font());
    theme.set_font_size(type, "font", t.font_size(role));
    theme.set_font_size(type, "font_size", t.font_size(role));
}

// The enabled states share one text colour; what tells them apart is the style box behind the
// text. Only the disabled state gets a colour of its own.
void set_button_colors(Theme& theme, const char* type, const glm::vec4& text, const glm::vec4& disabled) {
    for (const char* n :
         {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color", "font_focus_color"})
        theme.set_color(type, n, text);
    theme.set_color(type, "font_disabled_color", disabled);
}

void populate_labels(Theme& theme, const Look& k) {
    set_font(theme, BrandTheme::TYPE_LABEL, k.t, "body");
    theme.set_color(BrandTheme::TYPE_LABEL, "font_color", k.c("text"));
    struct L {
        const char* name;
        const char* role;
        const char* color;
    } labels[] = {
        {BrandTheme::LABEL_VALUE, "value", "text"},      {BrandTheme::LABEL_TITLE, "title", "text"},
        {BrandTheme::LABEL_BODY, "body", "text"},        {BrandTheme::LABEL_LABEL, "label", "text"},
        {BrandTheme::LABEL_CAPTION, "caption", "muted"}, {BrandTheme::LABEL_MUTED, "label", "muted"},
        {BrandTheme::LABEL_ACCENT, "label", "accent"},   {BrandTheme::LABEL_DANGER, "label", "danger"},
    };
    // Each row pairs a font role with a token colour. The muted, accent and danger labels use the
    // "label" role's size and differ from LABEL_LABEL in colour alone.
    for (const L& l : labels) {
        set_font(theme, l.name, k.t, l.role);
        theme.set_color(l.name, "font_color", k.c(l.color));
    }
}

void populate_panels(Theme& theme, const Look& k) {
    // This one box serves both PANEL_SURFACE and the plain Panel type, set at the end of the
    // function. Editing it in place through either entry would change both.
    auto surface = flat_box(k.c("surface"), k.c("line"), k.h, k.r, k.md, k.md);
    theme.set_stylebox(BrandTheme::PANEL_SURFACE, "panel", surface);
    theme.set_stylebox(BrandTheme::PANEL_RAISED, "panel", flat_box(k.c("raised"), k.c("line"), k.h, k.r, k.md, k.md));
    theme.set_stylebox(BrandTheme::PANEL_TAG, "panel", flat_box(k.clear, k.c("outline"), k.h, k.r, k.md, k.xs));
    // The border width is 0, so the line colour passed here isn't seen, and the zero margins let
    // the content reach the panel's edges.
    theme.set_stylebox(BrandTheme::PANEL_PHONE, "panel",
                       flat_box(k.c("surface_solid"), k.c("line"), 0.f, whole(k.t.radius_max), 0.f, 0.f));
    theme.set_stylebox(BrandTheme::TYPE_PANEL, "panel", surface);
}

void populate_buttons(Theme& theme, const Look& k) {
    for (const char* type : {BrandTheme::TYPE_BUTTON, BrandTheme::TYPE_OPTION_BUTTON, BrandTheme::BUTTON_GHOST,
                             BrandTheme::BUTTON_GHOST_TIGHT}) {
        // Compares the text of the names, not the pointers. The tight variation differs from the
        // ghost button in this side margin only.
        const float side = std::string_view(type) == BrandTheme::BUTTON_GHOST_TIGHT ? k.sm : k.lg;
        // Normal, hover, pressed and disabled use the same border width and margins, so a change
        // of state alters colours and leaves the box's measurements alone. Keep them equal when
        // editing one. The hover box is shared by the pressed states.
        auto hover = flat_box(k.c("raised"), k.c("outline"), k.h, k.r, side, k.md);
        theme.set_stylebox(type, "normal", flat_box(k.clear, k.c("outline"), k.h, k.r, side, k.md));
        theme.set_stylebox(type, "hover", hover);
        theme.set_stylebox(type, "pressed", hover);
        theme.set_stylebox(type, "hover_pressed", hover);
        theme.set_stylebox(type, "disabled", flat_box(k.clear, k.c("line"), k.h, k.r, side, k.md));
        theme.set_stylebox(type, "focus", k.ring(true));
        set_button_colors(theme, type, k.c("text"), k.c("muted"));
        set_font(theme, type, k.t, "label");
    }
    {
        // List buttons have no border in any state; hover and press show by the raised fill alone.
        // Their focus ring is the inner one, so it stays within the button's own rectangle.
        const char* type = BrandTheme::BUTTON_LIST;
        auto plain = flat_box(k.clear, k.clear, 0.f, k.r, k.lg, k.md);
        auto hover = flat_box(k.c("raised"), k.clear, 0.f, k.r, k.lg, k.md);
        theme.set_stylebox(type, "normal", plain);
        theme.set_stylebox(type, "disabled", plain);
        for (const char* n : {"hover", "pressed", "hover_pressed"})
            theme.set_stylebox(type, n, hover);
        theme.set_stylebox(type, "focus", k.ring(false));
        set_button_colors(theme, type, k.c("text"), k.c("muted"));
        set_font(theme, type, k.t, "label");
    }
    {
        const char* type = BrandTheme::BUTTON_PRIMARY;
        const glm::vec4 accent = k.c("accent");
        theme.set_stylebox(type, "normal", flat_box(accent, k.clear, 0.f, k.r, k.lg, k.md));
        // Hover moves the accent 15% toward white and pressed 15% toward black: a channel of 0.4
        // becomes 0.49 on hover and 0.34 when pressed.
        theme.set_stylebox(type, "hover",
                           flat_box(ColorRules::lightened(accent, 0.15f), k.clear, 0.f, k.r, k.lg, k.md));
        auto pressed = flat_box(ColorRules::darkened(accent, 0.15f), k.clear, 0.f, k.r, k.lg, k.md);
        theme.set_stylebox(type, "pressed", pressed);
        theme.set_stylebox(type, "hover_pressed", pressed);
        theme.set_stylebox(type, "disabled", flat_box(k.c("raised"), k.clear, 0.f, k.r, k.lg, k.md));
        theme.set_stylebox(type, "focus", k.ring(true));
        // Text here lies on the accent fill, so it takes "on_accent" instead of "text". The
        // disabled box drops the accent for the raised colour, with muted text on it.
        set_button_colors(theme, type, k.c("on_accent"), k.c("muted"));
        set_font(theme, type, k.t, "label");
    }
}

void populate_inputs(Theme& theme, const Look& k) {
    {
        const char* type = BrandTheme::TYPE_CHECK_BOX;
        auto plain = flat_box(k.clear, k.clear, 0.f, k.r, k.md, k.sm);
        auto hover = flat_box(k.c("raised"), k.clear, 0.f, k.r, k.md, k.sm);
        theme.set_stylebox(type, "normal", plain);
        theme.set_stylebox(type, "disabled", plain);
        for (const char* n : {"hover", "pressed", "hover_pressed"})
            theme.set_stylebox(type, n, hover);
        theme.set_stylebox(type, "focus", k.ring(true));
        set_font(theme, type, k.t, "label");
        set_button_colors(theme, type, k.c("text"), k.c("muted"));
        const int side = BrandTheme::check_icon_side(k.t);
        // At least one pixel, so the frame can't vanish when the thin line token is smaller than
        // that.
        const float frame = std::max(static_cast<float>(k.t.line_thin), 1.f);
        // Keeps the outline's red, green and blue with alpha 0. box_icon blends from frame to
        // inside, so in the unchecked icon only the alpha fades and the inner edge doesn't darken.
        const glm::vec4 none = ColorRules::with_alpha(k.c("outline"), 0.f);
        // Paints an icon at its exact pixel size and uploads it as a texture. Passing the same
        // colour twice, as the checked icons do, gives a solid square without a visible frame.
        auto icon = [&](const glm::vec4& edge, const glm::vec4& inside) {
            return kv::Texture::from_image(BrandTheme::box_icon(side, frame, k.r, edge, inside),
                                           kv::TextureFilter::LINEAR);
        };
        theme.set_icon(type, "unchecked", icon(k.c("outline"), none));
        theme.set_icon(type, "checked", icon(k.c("accent"), k.c("accent")));
        theme.set_icon(type, "unchecked_disabled", icon(k.c("line"), none));
        theme.set_icon(type, "checked_disabled", icon(k.c("muted"), k.c("muted")));
        theme.set_constant(type, "indicator_size", side);
    }
    {
        const char* type = BrandTheme::TYPE_SLIDER;
        theme.set_color(type, "track_color", k.c("line"));
        theme.set_color(type, "fill_color", k.c("accent"));
        theme.set_color(type, "fill_highlight_color", ColorRules::lightened(k.c("accent"), 0.15f));
        theme.set_color(type, "grabber_color", k.c("text"));
        theme.set_color(type, "grabber_focus_color", k.c("accent"));
        theme.set_color(type, "grabber_disabled_color", k.c("muted"));
        // Integer division: an odd side of 21 gives a radius of 10.
        theme.set_constant(type, "grabber_radius", BrandTheme::grabber_side(k.t) / 2);
        theme.set_stylebox(type, "focus", k.ring(true));
    }
    theme.set_stylebox(BrandTheme::TYPE_SCROLL, "focus", k.ring(true));
    const float thin = static_cast<float>(k.t.line_thin);
    // The three bar types share their shape, with the thin line token as top and bottom margin and
    // square corners. Only BAR_URGENT has another fill colour.
    for (const char* type : {BrandTheme::TYPE_PROGRESS_BAR, BrandTheme::BAR_THIN, BrandTheme::BAR_URGENT}) {
        const glm::vec4 fill = std::string_view(type) == BrandTheme::BAR_URGENT ? k.c("danger") : k.c("accent");
        theme.set_stylebox(type, "background", flat_box(k.c("line"), k.clear, 0.f, 0.f, 0.f, thin));
        theme.set_stylebox(type, "fill", flat_box(fill, k.clear, 0.f, 0.f, 0.f, thin));
        theme.set_constant(type, "outline_size", 0);
    }
}

} // namespace

Tokens BrandTheme::default_tokens(const BrandConfig& brand) {
    return Tokens::build(brand, UiProfile::detect().kind, Tokens::BASE_HEIGHT_PX, 1.0, false);
}

BrandTheme::Palette BrandTheme::palette(const BrandConfig& brand) {
    // Built from the default tokens, so these colours need not match a theme that was populated
    // from other tokens.
    const Tokens t = default_tokens(brand);
    Palette p{};
    p.primary = ColorRules::from_brand(brand.color_primary);
    p.secondary = ColorRules::from_brand(brand.color_secondary);
    p.accent = ColorRules::from_brand(brand.color_accent);
    p.dark = ColorRules::from_brand(brand.color_dark);
    p.light = ColorRules::from_brand(brand.color_light);
    p.panel = t.color("surface");
    p.panel_raised = t.color("raised");
    // The hover colour has no token of its own; it is the raised colour moved 10% toward white.
    p.panel_hover = ColorRules::lightened(t.color("raised"), 0.1f);
    p.text = t.color("text");
    p.muted = t.color("muted");
    p.border = t.color("line");
    p.scrim = t.color("bg_scrim");
    p.on_primary = t.color("on_accent");
    p.secondary_bright = t.color("positive");
    return p;
}

std::shared_ptr<kv::Theme> BrandTheme::build(const BrandConfig& brand, const Tokens* tokens) {
    auto theme = std::make_shared<kv::Theme>();
    // When tokens are given they decide everything and the brand is not read. Otherwise the
    // temporary default tokens live until populate returns, which is as long as its Look needs
    // them.
    if (tokens != nullptr)
        populate(*theme, *tokens);
    else
        populate(*theme, default_tokens(brand));
    return theme;
}

void BrandTheme::populate(kv::Theme& theme, const Tokens& tokens) {
    const Look look(tokens);
    for (const Variation& v : VARIATIONS)
        theme.set_type_variation(v.name, v.base);
    theme.set_type_variation(TYPE_OPTION_BUTTON, TYPE_BUTTON);
    theme.set_default_font(kv::Theme::engine_default_font());
    theme.set_default_font_size(tokens.font_size("body"));
    for (const char* role : Tokens::FONT_ROLES)
        theme.set_font_role(role, kv::Theme::engine_default_font(), tokens.font_size(role));
    populate_labels(theme, look);
    populate_panels(theme, look);
    populate_buttons(theme, look);
    populate_inputs(theme, look);
    // Comes after every entry is set, so that a control restyling on this signal reads a complete
    // set and not a mix of old and new.
    theme.emit_changed();
}

int BrandTheme::check_icon_side(const Tokens& tokens) {
    // Rounds first, then applies the floor of 12 px: 17.6 gives 18, while 10.4 gives 10 and so 12.
    return std::max(12, static_cast<int>(std::round(tokens.icon("sm"))));
}

int BrandTheme::grabber_side(const Tokens& tokens) {
    return std::max(8, static_cast<int>(std::round(tokens.icon("md"))));
}

// Works out each pixel from its signed distance to a rounded square, negative inside. With side
// 16, frame 2 and radius 4, the middle row has distances -0.5, -1.5 and -2.5 from the left edge:
// the first two pixels are pure frame, the third is pure inside.
kv::Image BrandTheme::box_icon(int side, float frame, float radius, const glm::vec4& frame_color,
                               const glm::vec4& inside_color) {
    kv::Image img(side, side);
    const float half = static_cast<float>(side) / 2.f;
    // A radius above half the side is cut to half, which turns the square into a disc.
    const float corner = std::min(radius, half);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half);
            const glm::vec2 q = glm::abs(p) - glm::vec2(half - corner);
            const float dist = glm::length(glm::max(q, glm::vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - corner;
            // Coverage fades over one pixel centred on the edge. core is the same test moved
            // inward by the frame's width.
            const float inside = std::clamp(0.5f - dist, 0.f, 1.f);
            const float core = std::clamp(0.5f - (dist + frame), 0.f, 1.f);
            const glm::vec4 edge = ColorRules::with_alpha(frame_color, frame_color.a * inside);
            // Where core is 1 the inside colour replaces the frame, alpha included, so a
            // transparent inside stays see-through.
            const glm::vec4 c = ColorRules::lerp(edge, inside_color, core);
            // Rounds before the conversion to bytes, which would otherwise cut off the fraction:
            // 0.25 is 63.75 and becomes 64, not 63.
            img.set_pixel(x, y, glm::u8vec4(glm::round(glm::clamp(c, 0.f, 1.f) * 255.f)));
        }
    }
    return img;
}

kv::Image BrandTheme::disc_icon(int diameter, const glm::vec4& color) {
    kv::Image img(diameter, diameter);
    const float r = static_cast<float>(diameter) / 2.f;
    for (int y = 0; y < diameter; ++y) {
        for (int x = 0; x < diameter; ++x) {
            const float d = glm::length(glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - r);
            // Here the one-pixel fade lies wholly inside the radius. At diameter 16, the outermost
            // pixel of a middle row is about 7.52 from the centre and gets 0.48 of the alpha.
            const glm::vec4 c = ColorRules::with_alpha(color, color.a * std::clamp(r - d, 0.f, 1.f));
            img.set_pixel(x, y, glm::u8vec4(glm::round(glm::clamp(c, 0.f, 1.f) * 255.f)));
        }
    }
    return img;
}

} // namespace korvane
