#pragma once
// The design values of one reference height: every size a share of that height, every
// colour one of thirteen names derived from the brand record's five colours, with text and
// outlines kept readable on the two opaque surfaces. Built whole by `build` and not
// changed afterwards; the interface hub caches one record per view height.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "src/core/brand_config.h"
#include "src/ui/kit/ui_profile.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

class Tokens {
public:
    struct Share {
        const char* name;
        double share;
    };
    // One enforced pair of `contrast_report`.
    struct ContrastCheck {
        std::string fg;
        std::string bg;
        double ratio = 0.0;
        double required = 0.0;
        bool ok = false;
    };

    static constexpr double BASE_HEIGHT_PX = UiTunables::BASE_HEIGHT_PX;
    static constexpr std::array<Share, 6> SPACE_SHARE = {
        {{"xs", 0.004}, {"sm", 0.008}, {"md", 0.012}, {"lg", 0.018}, {"xl", 0.027}, {"xxl", 0.04}}};
    static constexpr std::array<Share, 3> ICON_SHARE = {{{"sm", 0.025}, {"md", 0.035}, {"lg", 0.05}}};
    static constexpr double RADIUS_SHARE = 0.01;
    static constexpr double RADIUS_MAX_SHARE = 0.015;
    static constexpr double TARGET_MIN_SHARE_PC = 0.045;
    static constexpr double RATIO_TEXT = 4.5;
    static constexpr double RATIO_OUTLINE = 3.0;
    static constexpr std::array<const char*, 6> TEXT_COLORS = {"text",     "muted",  "accent",
                                                               "positive", "danger", "caution"};
    static constexpr std::array<const char*, 2> SURFACES = {"surface_solid", "raised"};
    static constexpr std::array<const char*, 13> COLOR_NAMES = {
        "bg_scrim", "surface_solid", "surface",   "raised",   "line",   "outline", "text",
        "muted",    "accent",        "on_accent", "positive", "danger", "caution"};
    static constexpr std::array<const char*, 5> FONT_ROLES = {"value", "title", "body", "label", "caption"};

    std::map<std::string, glm::vec4, std::less<>> colors;
    UiProfile::Kind profile_kind = UiProfile::Kind::PC;
    double reference_height = BASE_HEIGHT_PX;
    double text_scale = 1.0;
    bool reduced_motion = false;
    double radius = 0.0;
    double radius_max = 0.0;
    double line_hair = 1.0;
    double line_thin = 2.0;
    double line_focus = 2.0;
    int enter_ms = 250;
    int exit_ms = 180;
    int fade_ms = 100;
    double notice_s = UiTunables::NORMAL_NOTICE_S;

    static Tokens build(const BrandConfig& brand, UiProfile::Kind kind, double reference_height_px,
                        double text_scale_factor, bool reduced);

    // A named colour; another name logs "Tokens: unknown colour '<name>'" and gives `text`.
    glm::vec4 color(std::string_view name) const;
    // Whole pixels: the role's share of the height times the text scale, at least 11.
    int font_size(std::string_view role) const;
    double px(double share) const { return share * reference_height; }
    // A space (xs to xxl); another name gives md.
    double space(std::string_view name) const;
    // An icon size (sm, md, lg); another name gives md.
    double icon(std::string_view size_name) const;
    double target_min_px() const;
    double touch_drive_px() const { return UiTunables::TOUCH_DRIVE * reference_height; }
    // The fifteen enforced pairs with their measured contrast.
    std::vector<ContrastCheck> contrast_report() const;

private:
    glm::vec4 color_or_text_(std::string_view name) const;
};

} // namespace korvane
