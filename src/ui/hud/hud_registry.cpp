/*
 * Keeps the HUD's elements in a flat list in order of registration and guards what may enter it.
 * Registration checks id, slot and budget before touching the list, so a refusal changes nothing.
 * Changes that go through emit changed afterwards, so a listener reads the new state. Readers get
 * copies, sorted on request.
 */
#include "src/ui/hud/hud_registry.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "src/ui/hud/hud_layout.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// The slot's place in SLOTS, from 0 for top_left to 6 for bottom_right; an unknown name would give
// 7 and sort last.
size_t slot_index(const std::string& slot) {
    return static_cast<size_t>(std::find(HudLayout::SLOTS.begin(), HudLayout::SLOTS.end(), slot) -
                               HudLayout::SLOTS.begin());
}

} // namespace

bool HudRegistry::Element::shows_on(UiProfile::Kind kind) const {
    // An empty profile list shows the element nowhere.
    return std::find(profiles.begin(), profiles.end(), kind) != profiles.end();
}

bool HudRegistry::register_element(const std::string& id, const std::string& slot, int order, Factory factory,
                                   double area_share, std::vector<UiProfile::Kind> profiles, bool visible) {
    if (find_(id) != nullptr) {
        kv::log_warning(kv::str_format("HudRegistry: the element '%s' is already registered", id.c_str()));
        return false;
    }
    if (!HudLayout::is_slot(slot)) {
        kv::log_warning(kv::str_format("HudRegistry: '%s' asks for the unknown slot '%s'", id.c_str(), slot.c_str()));
        return false;
    }
    // Hidden elements count too, as do those of other profiles. The epsilon lets shares that add
    // up to exactly the budget pass despite rounding.
    if (total_declared() + area_share > UiTunables::HUD_BUDGET + BUDGET_EPSILON) {
        kv::log_warning(kv::str_format("HudRegistry: '%s' (%.1f %%) would take the HUD above its %.0f %% budget",
                                       id.c_str(), area_share * 100.0, UiTunables::HUD_BUDGET * 100.0));
        return false;
    }
    elements_.push_back({id, slot, order, std::move(factory), area_share, std::move(profiles), visible});
    emit_changed_();
    return true;
}

void HudRegistry::clear() {
    elements_.clear();
    emit_changed_();
}

HudRegistry::Element HudRegistry::get_element(std::string_view id) const {
    const Element* e = find_(id);
    return e != nullptr ? *e : Element{};
}

bool HudRegistry::replace(std::string_view id, Factory factory) {
    Element* e = find_(id);
    if (e == nullptr) return false;
    // Slot and share stay as registered, so no new budget check is needed.
    e->factory = std::move(factory);
    emit_changed_();
    return true;
}

void HudRegistry::set_visible(std::string_view id, bool visible) {
    Element* e = find_(id);
    // Setting the same value again emits nothing.
    if (e == nullptr || e->visible == visible) return;
    e->visible = visible;
    emit_changed_();
}

bool HudRegistry::is_visible(std::string_view id) const {
    const Element* e = find_(id);
    return e != nullptr && e->visible;
}

std::vector<HudRegistry::Element> HudRegistry::elements() const {
    std::vector<Element> out = elements_;
    std::sort(out.begin(), out.end(), [](const Element& a, const Element& b) {
        const size_t sa = slot_index(a.slot), sb = slot_index(b.slot);
        if (sa != sb) return sa < sb;
        if (a.order != b.order) return a.order < b.order;
        // Ids are unique, so this tie-break makes the order fully determined.
        return a.id < b.id;
    });
    return out;
}

double HudRegistry::total_declared() const {
    double sum = 0.0;
    for (const Element& e : elements_)
        sum += e.area_share;
    return sum;
}

HudRegistry::Element* HudRegistry::find_(std::string_view id) {
    auto it = std::find_if(elements_.begin(), elements_.end(), [&](const Element& e) { return e.id == id; });
    // Points into the vector, so it must not be kept across a registration or clear().
    return it != elements_.end() ? &*it : nullptr;
}

const HudRegistry::Element* HudRegistry::find_(std::string_view id) const {
    return const_cast<HudRegistry*>(this)->find_(id);
}

void HudRegistry::emit_changed_() {
    // Changes made while blocked are not announced later.
    if (!blocked_) changed.emit();
}

} // namespace korvane
