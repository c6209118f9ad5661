#pragma once
// UiScreenSet: the contract of the interface screens. So far it holds the layout rules of a
// screen group, the two-pass check that every screen of the contract goes through
// (ui_screen_set.cpp), the files and the result line of one capture (ui_screen_files.cpp) and
// the tables that classify the nodes of the screens by name (ui_screen_kinds.cpp).
//
// Two passes: the structural pass checks every item with the rules less the text limits; the
// text pass checks one text item (group "hud") per item with a font, against the text limits
// only, scaled by the interface and text factors and given half a pixel of font rounding. The
// structural report takes the text pass's shares and is ok only when both passes are.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "src/harness/layout_checker.h"
#include "src/harness/layout_report.h"
#include "src/ui/kit/insets.h"

namespace kv {
class Image;
class Node;
} // namespace kv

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

    // --- the files and the line of one capture ---
    // Everything a screen run writes lies inside the game's docs/screens.
    static constexpr const char* OUTPUT_ROOT = "docs/screens";
    static constexpr const char* DEFAULT_OUT_DIR = "ui"; // inside OUTPUT_ROOT
    static constexpr double CLIP_EPSILON_PX = 0.5;

    // The output folder for a value of "UI_SCREENS_DIR" (trimmed; unset or empty: the
    // default), a relative one inside docs/screens; nullopt with the reason when it would lie
    // outside it.
    static std::optional<std::string> resolve_out_dir(const std::optional<std::string>& text, std::string* problem);
    // "%dx%d", fractions cut.
    static std::string resolution_text(glm::vec2 size);
    // "%02d_%s".
    static std::string file_stem(int nn, const std::string& id);
    // folder/<resolution>/<stem>.<extension>; nullopt for an id or extension that is not a
    // plain file name part.
    static std::optional<std::string> shot_path(const std::string& folder, glm::vec2 size, int nn,
                                                const std::string& id, const std::string& extension);
    // The rectangle file: a JSON array of the items, keys sorted, tab-indented.
    static std::string items_json(const std::vector<LayoutItem>& items);
    // The visible plain text labels at or below `root` whose text does not fit them or that
    // leave their parent's sides (by more than CLIP_EPSILON_PX).
    static int count_clipped_text(const kv::Node* root);
    // The same labels as "<path> '<text>'", for a look.
    static std::vector<std::string> clipped_text_paths(const kv::Node* root);
    // The smallest side of the targets and touch controls, in whole pixels rounded down, from
    // the same uncut sizes the report measures; 0 with none.
    static int min_target_px(const std::vector<LayoutItem>& items);
    // The "UI_SCREEN" line of a capture; without a report its measures are 0 and ok is 0.
    static std::string format_line(const std::string& id, glm::vec2 size, const LayoutReport* report, int clipped_text,
                                   int min_target);

    // One capture: writes <stem>.png from `image` and <stem>.json from the items of `roots`,
    // checks them under the group's rules and returns the "UI_SCREEN" line; a failure gives
    // its reason instead, and leaves the files of earlier captures whole.
    struct Capture {
        std::string line;
        std::string failure; // empty on success
        LayoutReport report;
    };
    static Capture write_capture(const kv::Image& image, const std::vector<const kv::Node*>& roots,
                                 const std::string& folder, glm::vec2 size, int nn, const std::string& id,
                                 std::string_view group, const LaunchOptions& options);

    // --- which node is what, by name ---
    using KindTable = std::map<std::string, std::string>;
    static KindTable hud_kinds();
    static KindTable settings_kinds();
    static KindTable menu_kinds();
    static KindTable pause_kinds();
    static KindTable summary_kinds();
    // The five in one.
    static KindTable all_kinds();
};

} // namespace korvane
