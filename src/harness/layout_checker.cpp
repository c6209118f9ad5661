/*
 * Flattens a tree of interface nodes into rectangles with a kind and a group, then measures that
 * list against the rules that are switched on. The walk goes depth first and hands the path, the
 * group and the clip rectangle from parent to child, so a parent's item comes before those of its
 * children. The measuring makes one pass over single items and a second over pairs for the
 * overlaps, and derives the verdict last, from what the report then holds. The two halves share
 * nothing but the item list.
 */
#include "src/harness/layout_checker.h"

#include <algorithm>
#include <limits>

#include "engine/core/format.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/rich_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "src/ui/kit/road_zone.h"
#include "src/ui/kit/safe_area.h"

namespace korvane {

namespace {

bool has(const auto& list, const std::string& word) { return std::find(list.begin(), list.end(), word) != list.end(); }

// Only a plain button takes its size from the theme. A control that matches none of the three
// types gives 0, which keeps it out of the text figures in check.
double text_px_of(const kv::Control& c) {
    if (auto* label = dynamic_cast<const kv::Label*>(&c)) return label->font_size();
    if (auto* rich = dynamic_cast<const kv::RichLabel*>(&c)) return rich->font_size();
    if (dynamic_cast<const kv::Button*>(&c)) return c.theme_font_size("font_size");
    return 0.0;
}

// The largest corner counts, so one round corner is enough to break the limit. A control without a
// style box gives 0 and can't exceed it.
double radius_of(const kv::Control& c) {
    std::shared_ptr<kv::StyleBox> box;
    if (auto* panel = dynamic_cast<const kv::Panel*>(&c))
        box = panel->stylebox();
    else if (dynamic_cast<const kv::Button*>(&c))
        box = c.theme_stylebox("normal");
    if (!box) return 0.0;
    return *std::max_element(box->corner_radius.begin(), box->corner_radius.end());
}

// Both maps are held by reference and must outlive the walk, as the arguments of collect do. The
// items pile up here across the recursion.
struct Walk {
    const std::map<std::string, std::string>& kinds;
    const std::set<std::string>& skip;
    std::vector<LayoutItem> items;

    void node(const kv::Node& n, const std::string& path, const std::string& inherited_group,
              const std::optional<kv::Rect2>& clip) {
        // Each early return here drops the whole subtree, since the children are visited only at
        // the end of the function.
        if (skip.count(n.name())) return;
        if (dynamic_cast<const kv::Viewport*>(&n)) return; // drawn elsewhere
        if (auto* layer = dynamic_cast<const kv::CanvasLayer*>(&n); layer && !layer->visible()) return;
        auto* control = dynamic_cast<const kv::Control*>(&n);
        if (control && !control->visible()) return;

        // The group is inherited but the kind is not. With "control group:touch" on a parent, an
        // unlisted child becomes a "panel" in group "touch". Among several words of one sort the
        // last wins.
        std::string group = inherited_group, kind = "panel";
        if (auto it = kinds.find(n.name()); it != kinds.end())
            for (const std::string& word : kv::split(it->second, ' ')) {
                if (word.empty()) continue;
                if (kv::starts_with(word, "group:"))
                    group = word.substr(6);
                else
                    kind = word;
            }
        std::string id = path.empty() ? n.name() : path + "/" + n.name();
        std::optional<kv::Rect2> inner_clip = clip;
        if (control) {
            kv::Rect2 rect = control->global_rect();
            // Taken before the cut, so that a button half scrolled out of view is still judged by
            // its real size.
            glm::vec2 full = rect.size;
            if (clip) {
                // A control wholly outside the scroll area ends its branch here, so its children
                // are not collected either.
                if (!rect.overlaps(*clip)) return;
                rect = rect.intersection(*clip);
            }
            LayoutItem item;
            item.id = id;
            item.rect = rect;
            item.full_size = full;
            item.kind = kind;
            // Only the item falls back to the node's own name; the group passed down stays empty.
            // An ungrouped parent and its differently named child therefore land in different
            // groups and can be reported as overlapping.
            item.group = group.empty() ? n.name() : group;
            item.text_px = text_px_of(*control);
            item.radius = radius_of(*control);
            items.push_back(std::move(item));
            // The rectangle is already cut by the outer clip, so nested scroll areas can only
            // narrow it.
            if (dynamic_cast<const kv::ScrollContainer*>(control)) inner_clip = rect;
        }
        for (const auto& child : n.children())
            node(*child, id, group, inner_clip);
    }
};

} // namespace

std::vector<LayoutItem> LayoutChecker::collect(const kv::Node* root, const std::map<std::string, std::string>& kinds,
                                               const std::set<std::string>& skip) {
    if (!root) return {};
    // The path starts empty at the root's children, so ids do not contain the root's name.
    Walk walk{kinds, skip, {}};
    for (const auto& child : root->children())
        walk.node(*child, "", "", std::nullopt);
    return std::move(walk.items);
}

bool LayoutChecker::is_target(const LayoutItem& item) {
    return item.kind == "target" || (item.kind == "control" && item.group == TOUCH_GROUP);
}

double LayoutChecker::target_side(const LayoutItem& item) {
    // An item built without an uncut size is measured by its visible rectangle.
    const glm::vec2 full = item.full_size.value_or(item.rect.size);
    return std::min(full.x, full.y);
}

LayoutReport LayoutChecker::check(const std::vector<LayoutItem>& items, glm::vec2 screen, const Insets& insets,
                                  const LayoutRules& rules) {
    LayoutReport report;
    report.items = int(items.size());
    const double w = screen.x, h = screen.y;
    const kv::Rect2 frame = SafeArea::frame(screen, insets);
    // Each area kind gets an entry even when no item has it, so a reader of the report finds 0 and
    // not a missing key.
    for (const char* kind : AREA_KINDS)
        report.area_share[kind] = 0.0;
    // Shares become pixels here: 0.05 of a 1080 high screen is 54. A height of 0 makes both limits
    // 0, which switches their tests off.
    const double target_min = rules.min_target_share * h;
    const double radius_max = rules.max_radius_share * h;

    bool any_text = false;
    double text_min = std::numeric_limits<double>::infinity(), hud_text_max = 0.0;
    bool any_target = false;
    double target_side_min = std::numeric_limits<double>::infinity();
    for (const LayoutItem& item : items) {
        const kv::Rect2& r = item.rect;
        // Areas are added item by item, without taking out what they have in common, so nested
        // items can push a share above 1. A 200x100 panel on a 1000x500 screen adds 0.04.
        if (has(AREA_KINDS, item.kind) && w * h > 0.0)
            report.area_share[item.kind] += double(r.size.x) * r.size.y / (w * h);
        if (rules.road_zone && has(ROAD_KINDS, item.kind) && r.has_area() && RoadZone::intersects(r, screen))
            report.road_zone_hits.push_back({item.id, r});
        if (rules.safe && item.kind != "backdrop") {
            bool inside = r.position.x >= frame.position.x - TOLERANCE &&
                          r.position.y >= frame.position.y - TOLERANCE && r.end().x <= frame.end().x + TOLERANCE &&
                          r.end().y <= frame.end().y + TOLERANCE;
            if (!inside) report.outside_safe.push_back({item.id, r});
        }
        if (item.kind == "text" && item.text_px > 0.0 && h > 0.0) {
            double share = item.text_px / h;
            any_text = true;
            text_min = std::min(text_min, share);
            if (item.group == HUD_GROUP) hud_text_max = std::max(hud_text_max, share);
        }
        if (is_target(item)) {
            const double side = target_side(item);
            any_target = true;
            target_side_min = std::min(target_side_min, side);
            if (target_min > 0.0 && side < target_min - TOLERANCE) report.small_targets.push_back({item.id, r.size});
        }
        if (radius_max > 0.0 && item.radius > radius_max + TOLERANCE) {
            // Exemptions go by the last part of the id: "hud/card" is looked up as "card". Without
            // a slash, npos + 1 wraps to 0 and the whole id is the name.
            std::string name = item.id.substr(item.id.rfind('/') + 1);
            if (!has(rules.radius_exempt, name)) report.radius_over.push_back({item.id, item.radius});
        }
    }
    // Without any text or target the running minimum is still infinity, so the report gets 0.
    report.text_min_share = any_text ? text_min : 0.0;
    report.text_max_hud_share = hud_text_max;
    report.min_target_px = any_target ? target_side_min : 0.0;

    if (rules.overlaps)
        for (size_t i = 0; i < items.size(); ++i) {
            const LayoutItem& a = items[i];
            if (a.kind == "backdrop") continue;
            // Starting after i tests each pair once and never an item against itself.
            for (size_t j = i + 1; j < items.size(); ++j) {
                const LayoutItem& b = items[j];
                if (b.kind == "backdrop" || a.group == b.group) continue;
                kv::Rect2 common = a.rect.intersection(b.rect);
                // The area bound ignores slivers: a shared strip of 100 by 0.004 pixels is 0.4 and
                // passes.
                if (double(common.size.x) * common.size.y > OVERLAP_MIN_AREA)
                    report.overlaps.push_back({a.id, b.id, common});
            }
        }

    report.ok = report.overlaps.empty() && report.road_zone_hits.empty() && report.outside_safe.empty() &&
                report.small_targets.empty() && report.radius_over.empty();
    // The text limits need text to judge: with none, the reported minimum of 0 would fail any
    // positive lower limit.
    if (report.ok && any_text) {
        if (report.text_min_share < rules.min_text_share - TOLERANCE) report.ok = false;
        if (rules.max_hud_text_share && report.text_max_hud_share > *rules.max_hud_text_share + TOLERANCE)
            report.ok = false;
    }
    return report;
}

} // namespace korvane
