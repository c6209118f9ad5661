/*
 * Derives a complete set of sizes and colours from the brand, the profile and one reference
 * height. build fills in the colours, then adjusts them for contrast. The lookups multiply stored
 * shares by the height and fall back to a default entry for an unknown name. contrast_report
 * measures the pairs that build adjusts, using the final colours.
 */
#include "src/ui/kit/tokens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "src/ui/kit/color_rules.h"

namespace korvane {

namespace {

// The fallback gets its own pass so that a match on name wins wherever it stands in the table. At
// height 1000, an unknown space name gives the md share, 12 px.
double share_of(const auto& table, std::string_view name, std::string_view fallback) {
    for (const auto& s : table)
        if (name == s.name) return s.share;
    for (const auto& s : table)
        if (fallback == s.name) return s.share;
    return 0.0;
}

double role_share(UiProfile::Kind kind, std::string_view role) {
    const auto& table = kind == UiProfile::Kind::PHONE ? UiTunables::ROLE_SHARE_PHONE : UiTunables::ROLE_SHARE_PC;
    for (const auto& s : table)
        if (role == s.role) return s.share;
    // An unknown role takes the share of body from the same profile's table.
    for (const auto& s : table)
        if (std::string_view(s.role) == "body") return s.share;
    return 0.0;
}

} // namespace

Tokens Tokens::build(const BrandConfig& brand, UiProfile::Kind kind, double reference_height_px,
                     double text_scale_factor, bool reduced) {
    using CR = ColorRules;
    Tokens t;
    t.profile_kind = kind;
    t.reference_height = reference_height_px;
    t.text_scale = text_scale_factor;
    t.reduced_motion = reduced;
    t.radius = RADIUS_SHARE * reference_height_px;
    t.radius_max = RADIUS_MAX_SHARE * reference_height_px;

    // A brand that gives its dark and light colours the other way round still gets a dark
    // interface with light text.
    const glm::vec4 dark = CR::from_brand(brand.color_dark);
    const glm::vec4 light = CR::from_brand(brand.color_light);
    // Only the brand's dark colour is tested. After a swap the background comes from the brand's
    // light colour, which may be bright itself, so it is darkened first.
    const bool swapped = CR::luminance(dark) > 0.5;
    const glm::vec4 d = swapped ? CR::darkened(light, 0.8f) : dark;
    const glm::vec4 l = swapped ? dark : light;
    const glm::vec4 primary = CR::from_brand(brand.color_primary);
    const glm::vec4 secondary = CR::from_brand(brand.color_secondary);
    const glm::vec4 accent = CR::from_brand(brand.color_accent);

    auto& c = t.colors;
    c["bg_scrim"] = CR::with_alpha(d, 0.62f);
    // Must be set before surface, which reads it back: operator[] on a missing name would insert a
    // zero colour instead.
    c["surface_solid"] = CR::lightened(d, 0.05f);
    c["surface"] = CR::with_alpha(c["surface_solid"], 0.92f);
    c["raised"] = CR::lightened(d, 0.14f);
    c["line"] = CR::with_alpha(l, 0.2f);
    c["outline"] = CR::with_alpha(l, 0.55f);
    c["text"] = l;
    c["muted"] = CR::with_alpha(l, 0.72f);
    c["accent"] = primary;
    c["on_accent"] = d;
    c["positive"] = CR::lightened(secondary, 0.3f);
    c["danger"] = accent;
    c["caution"] = CR::lerp(primary, accent, 0.35f);

    // One pass, in this order: the second surface may leave the first pair short.
    for (const char* name : TEXT_COLORS)
        for (const char* surface : SURFACES)
            c[name] = CR::ensure(c[name], c[surface], RATIO_TEXT);
    for (const char* surface : SURFACES)
        c["outline"] = CR::ensure(c["outline"], c[surface], RATIO_OUTLINE);
    // Runs after the loop above because accent is itself one of the text colours and may have
    // changed there; on_accent has to contrast with its final value.
    c["on_accent"] = CR::ensure(c["on_accent"], c["accent"], RATIO_TEXT);
    return t;
}

glm::vec4 Tokens::color_or_text_(std::string_view name) const {
    auto it = colors.find(name);
    if (it != colors.end()) return it->second;
    auto text = colors.find("text");
    // White serves a record without a text colour, such as a default-constructed one.
    return text != colors.end() ? text->second : glm::vec4(1.f);
}

glm::vec4 Tokens::color(std::string_view name) const {
    // The warning sits here rather than in the shared lookup, so contrast_report's own lookups log
    // nothing.
    if (colors.find(name) == colors.end()) kv::log_warning("Tokens: unknown colour '" + std::string(name) + "'");
    return color_or_text_(name);
}

int Tokens::font_size(std::string_view role) const {
    // A share of 0.02 at height 1080 and text scale 1.25 gives 27. Rounding comes before the cast,
    // which would otherwise cut 26.99 to 26.
    const double px_size = std::round(role_share(profile_kind, role) * reference_height * text_scale);
    return std::max(UiTunables::MIN_FONT_PX, static_cast<int>(px_size));
}

double Tokens::space(std::string_view name) const { return share_of(SPACE_SHARE, name, "md") * reference_height; }

double Tokens::icon(std::string_view size_name) const {
    return share_of(ICON_SHARE, size_name, "md") * reference_height;
}

double Tokens::target_min_px() const {
    // On a PC at height 1080 this is 0.045 * 1080 = 48.6 px, left unrounded.
    return (profile_kind == UiProfile::Kind::PHONE ? UiTunables::TOUCH_MIN : TARGET_MIN_SHARE_PC) * reference_height;
}

std::vector<Tokens::ContrastCheck> Tokens::contrast_report() const {
    std::vector<ContrastCheck> out;
    // A ratio equal to the requirement passes. Measuring again matters because build makes one
    // pass, and a fix for the second surface can undo the first.
    auto check = [&](const char* fg, const char* bg, double required) {
        const double ratio = ColorRules::contrast_over(color_or_text_(fg), color_or_text_(bg));
        out.push_back({fg, bg, ratio, required, ratio >= required});
    };
    for (const char* name : TEXT_COLORS)
        for (const char* surface : SURFACES)
            check(name, surface, RATIO_TEXT);
    for (const char* surface : SURFACES)
        check("outline", surface, RATIO_OUTLINE);
    check("on_accent", "accent", RATIO_TEXT);
    return out;
}

} // namespace korvane
