#pragma once
// UiScreenSet: the contract of the interface screens. So far it holds the layout rules of a
// screen group and the two-pass check that every screen of the contract goes through.
//
// Two passes: the structural pass checks every item with the rules less the text limits; the
// text pass checks one text item (group "hud") per item with a font, against the text limits
// only, scaled by the interface and text factors and given half a pixel of font rounding. The
// structural report takes the text pass's shares and is ok only when both passes are.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "src/harness/layout_checker.h"
#include "src/harness/layout_report.h"
#include "src/ui/kit/insets.h"

namespace korvane {

struct LaunchOptions;

class UiScreenSet {
public:
    static constexpr double MIN_TEXT_SHARE_PC = 0.018;
    static constexpr double MAX_HUD_TEXT_SHARE_PC = 0.035;
    static constexpr double MIN_TEXT_SHARE_PHONE = 0.033;
    static constexpr double MAX_HUD_TEXT_SHARE_PHONE = 0.064;
    static constexpr double MIN_TARGET_SHARE_PHONE = 0.11;
    static constexpr double MAX_RADIUS_SHARE = 0.015;
    static constexpr double ROAD_ZONE_MAX_SCALE = 1.2;
    static constexpr double FONT_ROUNDING_PX = 0.5;
    static constexpr std::array<const char*, 2> RADIUS_EXEMPT_NODES = {"MinimapSlot", "MinimapRing"};

    // The rules of a screen group ("hud", "phone", "touch", "map", "menu", "settings").
    static LayoutRules rules_for(std::string_view group, bool phone_profile);
    static LayoutReport check_items(const std::vector<LayoutItem>& items, glm::vec2 screen, const Insets& insets,
                                    const LayoutRules& rules, double text_scale = 1.0, double ui_scale = 1.0);
    // Left and right in percent of the width, top and bottom of the height.
    static Insets insets_px(const std::array<float, 4>& pct, glm::vec2 screen);
    // One capture's check: the group's rules under the run's command line (profile given by
    // "--profile=phone", "--ui-scale=", "--text-size=", "--insets=" or "--notch").
    static LayoutReport check_capture(const std::vector<LayoutItem>& items, glm::vec2 screen, std::string_view group,
                                      const LaunchOptions& options);
};

} // namespace korvane
