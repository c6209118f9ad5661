/*
 * Turns a screen group and the launch options into layout limits and measures a capture's items
 * against them. check_capture starts from the base limits of rules_for, relaxes them for the group
 * and scale in use, and passes them with the insets in pixels to check_items. No member of the set
 * is read or changed here.
 */
#include "src/harness/ui_screen_set.h"

#include <algorithm>

#include "src/core/launch_options.h"
#include "src/ui/kit/ui_profile.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

LayoutRules UiScreenSet::rules_for(std::string_view group, bool phone_profile) {
    LayoutRules rules;
    rules.road_zone = group == "hud" || group == "phone" || group == "touch";
    rules.overlaps = true;
    rules.safe = true;
    rules.min_text_share = phone_profile ? MIN_TEXT_SHARE_PHONE : MIN_TEXT_SHARE_PC;
    rules.max_hud_text_share = phone_profile ? MAX_HUD_TEXT_SHARE_PHONE : MAX_HUD_TEXT_SHARE_PC;
    rules.min_target_share = phone_profile ? MIN_TARGET_SHARE_PHONE : 0.0;
    rules.max_radius_share = MAX_RADIUS_SHARE;
    rules.radius_exempt.assign(RADIUS_EXEMPT_NODES.begin(), RADIUS_EXEMPT_NODES.end());
    return rules;
}

LayoutReport UiScreenSet::check_items(const std::vector<LayoutItem>& items, glm::vec2 screen, const Insets& insets,
                                      const LayoutRules& rules, double text_scale, double ui_scale) {
    // Works on a copy, because the text pass below still needs the caller's text limits.
    LayoutRules structural = rules;
    structural.min_text_share = 0.0;
    structural.max_hud_text_share.reset();
    LayoutReport report = LayoutChecker::check(items, screen, insets, structural);

    std::vector<LayoutItem> texts;
    for (const LayoutItem& item : items) {
        if (item.text_px <= 0.0) continue;
        LayoutItem text;
        text.id = item.id;
        text.rect = item.rect;
        text.kind = "text";
        text.group = LayoutChecker::HUD_GROUP;
        text.text_px = item.text_px;
        texts.push_back(std::move(text));
    }
    // Limits are shares of the screen height, so half a pixel becomes 0.5 / 1080 = 0.00046 there;
    // the floor of 1 avoids dividing by zero.
    const double rounding = FONT_ROUNDING_PX / std::max(double(screen.y), 1.0);
    LayoutRules text_rules;
    text_rules.min_text_share = std::max(rules.min_text_share * ui_scale - rounding, 0.0);
    // A text factor below 1 does not tighten the upper limit, while the lower one follows the
    // interface scale alone.
    if (rules.max_hud_text_share)
        text_rules.max_hud_text_share = *rules.max_hud_text_share * std::max(text_scale, 1.0) * ui_scale + rounding;
    LayoutReport text_report = LayoutChecker::check(texts, screen, insets, text_rules);

    report.text_min_share = text_report.text_min_share;
    report.text_max_hud_share = text_report.text_max_hud_share;
    report.ok = report.ok && text_report.ok;
    return report;
}

Insets UiScreenSet::insets_px(const std::array<float, 4>& pct, glm::vec2 screen) {
    // Entries 0 and 2 scale with the width, 1 and 3 with the height: 5 in entry 0 gives 96 px at
    // 1920 wide.
    return {pct[0] * screen.x / 100.f, pct[1] * screen.y / 100.f, pct[2] * screen.x / 100.f, pct[3] * screen.y / 100.f};
}

LayoutReport UiScreenSet::check_capture(const std::vector<LayoutItem>& items, glm::vec2 screen, std::string_view group,
                                        const LaunchOptions& options) {
    // Only a phone profile asked for on the command line counts, not one the interface chose.
    LayoutRules rules = rules_for(group, options.profile == UiProfile::name_of(UiProfile::Kind::PHONE));
    // check_items files every text under the HUD group, so a limit left set would also bind menu
    // headings.
    if (group != "hud" && group != "touch") rules.max_hud_text_share.reset();
    double ui_scale = options.ui_scale > 0 ? double(options.ui_scale) / 100.0 : 1.0;
    // The margin absorbs floating-point error: 120 percent keeps the road zone rule, 125 drops it.
    if (ui_scale > ROAD_ZONE_MAX_SCALE + 0.0001) rules.road_zone = false;
    double text_scale = options.text_size.empty() ? 1.0 : UiTunables::text_scale_of(options.text_size);
    return check_items(items, screen, insets_px(options.insets_pct, screen), rules, text_scale, ui_scale);
}

} // namespace korvane
