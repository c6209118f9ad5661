#pragma once
// LayoutChecker: turns a laid-out interface into a flat list of items (`collect`) and
// measures such a list against a set of rules (`check`), giving a LayoutReport. It holds no
// state. It finds the interface only through node names and the kind table it is handed, so
// it can measure any screen.
//
// Kinds: "backdrop" (frames, layers and containers: left out of the safe-area and overlap
// tests), "hud", "notification", "phone", "control", "panel" (the default), "target" (a
// button the player acts on) and "text" (made by the text pass of a two-pass check).

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/rect2.h"
#include "src/harness/layout_report.h"
#include "src/ui/kit/insets.h"

namespace kv {
class Node;
}

namespace korvane {

// One interface node as the checks see it.
struct LayoutItem {
    std::string id;                     // the node's path from the root it was collected from
    kv::Rect2 rect;                     // on screen, in interface pixels, cut to enclosing scroll areas
    std::optional<glm::vec2> full_size; // the size before the cut
    std::string kind = "panel";
    std::string group;
    double text_px = 0.0; // font size, 0 for no text
    double radius = 0.0;  // largest corner radius
};

// What a check tests; every test is off (or without a limit) unless set.
struct LayoutRules {
    bool road_zone = false;
    bool overlaps = false;
    bool safe = false;
    double min_text_share = 0.0;
    std::optional<double> max_hud_text_share;
    double min_target_share = 0.0; // 0: no target test
    double max_radius_share = 0.0; // 0: no radius test
    std::vector<std::string> radius_exempt;
};

class LayoutChecker {
public:
    LayoutChecker() = delete;

    static constexpr std::array<const char*, 5> AREA_KINDS = {"hud", "notification", "phone", "control", "panel"};
    static constexpr std::array<const char*, 5> ROAD_KINDS = AREA_KINDS;
    static constexpr double OVERLAP_MIN_AREA = 0.5; // square pixels
    static constexpr double TOLERANCE = 0.0001;     // pixels, or shares where shares are compared
    static constexpr const char* HUD_GROUP = "hud";
    static constexpr const char* TOUCH_GROUP = "touch";

    // The items of every visible interface node below `root` (not the root itself). `kinds`
    // maps node names to space-separated words: a kind, and "group:<name>"; the subtrees of
    // the nodes named in `skip` are left out, as are offscreen views and hidden nodes.
    static std::vector<LayoutItem> collect(const kv::Node* root, const std::map<std::string, std::string>& kinds,
                                           const std::set<std::string>& skip = {});
    static LayoutReport check(const std::vector<LayoutItem>& items, glm::vec2 screen, const Insets& insets,
                              const LayoutRules& rules);
    // Whether the player acts on the item: a target, or a control of the touch group.
    static bool is_target(const LayoutItem& item);
    // A target's side: the smaller of its uncut width and height.
    static double target_side(const LayoutItem& item);
};

} // namespace korvane
