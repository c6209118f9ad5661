/*
 * Builds a two-layer frame around a map control and styles it from the UI tokens. The constructor
 * creates the layers, _enter_tree subscribes to token changes, and restyle() recomputes the size,
 * the corner radius and both style boxes. The map itself arrives separately through set_map and is
 * owned by the slot from then on.
 */
#include "src/ui/minimap/minimap_disc.h"

#include <cmath>
#include <string_view>

#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

kv::Panel* add_layer(kv::Control* parent, const char* name) {
    auto* p = parent->add_new_child<kv::Panel>(name);
    p->mouse_filter = kv::MouseFilter::IGNORE;
    p->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    return p;
}

} // namespace

MinimapDisc::MinimapDisc() : kv::Control("MinimapDisc") {
    mouse_filter = kv::MouseFilter::IGNORE;
    set_h_size_flags(kv::SIZE_SHRINK_BEGIN);
    // The slot is added before the ring, so the border is drawn over the map's edge.
    slot = add_layer(this, "MinimapSlot");
    slot->clip_contents = true;
    ring = add_layer(this, "MinimapRing");
}

void MinimapDisc::_enter_tree() {
    kv::Control::_enter_tree();
    // Re-entering the tree must not subscribe a second time, yet restyle() still runs on each
    // entry because the tokens are looked up from this node.
    if (!styled_once_) {
        styled_once_ = true;
        UiKit::on_tokens_changed(this, [this] { restyle(); });
    }
    restyle();
}

void MinimapDisc::restyle() {
    const Tokens tokens = UiKit::tokens_of(this);
    diameter_ = float(std::lround(tokens.px(UiTunables::MINIMAP_DISC_SHARE)));
    const bool disc = std::string_view(UiTunables::MINIMAP_SHAPE) == "disc";
    // A disc takes half the diameter as its radius, so 180 gives 90; other shapes use the token
    // radius.
    radius_ = disc ? float(std::lround(diameter_ / 2.f)) : float(std::lround(tokens.radius));
    set_custom_minimum_size({diameter_, diameter_});

    auto fill = std::make_shared<kv::StyleBox>();
    fill->bg_color = tokens.color("surface_solid");
    fill->set_border_width_all(0.f);
    fill->set_corner_radius_all(radius_);
    fill->set_content_margin_all(0.f);
    fill->anti_aliased = true;
    slot->set_stylebox_override(fill);
    // Must match the fill's corner radius, or the map would be cut along a different curve than
    // its background.
    slot->clip_corner_radius = radius_;

    auto border = std::make_shared<kv::StyleBox>();
    border->draw_center = false;
    border->bg_color = glm::vec4(0.f);
    border->set_border_width_all(float(std::lround(tokens.line_hair)));
    border->border_color = tokens.color("outline");
    border->set_corner_radius_all(radius_);
    border->set_content_margin_all(0.f);
    border->anti_aliased = true;
    ring->set_stylebox_override(border);
}

kv::Control* MinimapDisc::set_map(std::unique_ptr<kv::Control> map) {
    // Removes child 0 until none is left, since the list shrinks under the loop. A null map
    // therefore just empties the slot.
    while (!slot->children().empty())
        slot->remove_child(slot->child(0));
    if (!map) return nullptr;
    map->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    return static_cast<kv::Control*>(slot->add_child(std::move(map)));
}

kv::Control* MinimapDisc::map() const {
    return slot->children().empty() ? nullptr : dynamic_cast<kv::Control*>(slot->children().front().get());
}

std::vector<glm::vec4> MinimapDisc::ui_colors() const {
    std::vector<glm::vec4> colors;
    if (auto box = slot->stylebox()) colors.push_back(box->bg_color);
    if (auto box = ring->stylebox()) colors.push_back(box->border_color);
    return colors;
}

} // namespace korvane
