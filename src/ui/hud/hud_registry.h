#pragma once
// The HUD's elements: which slot each sits in, in which order, for which profiles, shown or
// not, and the share of the screen each declares. All elements together may declare at most
// 8 % of the screen. The HUD root lays its slots out from HudLayout and shows or hides its
// elements from here; the factories are kept for the views and not called by the HUD.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "src/ui/kit/ui_profile.h"

namespace kv {
class Node;
}

namespace korvane {

class HudRegistry {
public:
    using Factory = std::function<std::unique_ptr<kv::Node>()>;

    struct Element {
        std::string id;
        std::string slot;
        int order = 0;
        Factory factory;
        double area_share = 0.0;
        std::vector<UiProfile::Kind> profiles{UiProfile::Kind::PC, UiProfile::Kind::PHONE};
        bool visible = true;

        bool empty() const { return id.empty(); }
        bool shows_on(UiProfile::Kind kind) const;
    };

    static constexpr double BUDGET_EPSILON = 0.000001;

    // False with a warning for a taken id, an unknown slot or a share over the budget.
    bool register_element(const std::string& id, const std::string& slot, int order, Factory factory, double area_share,
                          std::vector<UiProfile::Kind> profiles = {UiProfile::Kind::PC, UiProfile::Kind::PHONE},
                          bool visible = true);
    void clear();
    // The element, or an empty record.
    Element get_element(std::string_view id) const;
    // False for an id not registered.
    bool replace(std::string_view id, Factory factory);
    void set_visible(std::string_view id, bool visible);
    // False for an id not registered.
    bool is_visible(std::string_view id) const;
    // Sorted by slot (in HudLayout::SLOTS order), then order, then id.
    std::vector<Element> elements() const;
    double total_declared() const;

    // While blocked, `changed` is not emitted.
    void set_signals_blocked(bool blocked) { blocked_ = blocked; }

    kv::Signal<> changed;

private:
    Element* find_(std::string_view id);
    const Element* find_(std::string_view id) const;
    void emit_changed_();

    std::vector<Element> elements_;
    bool blocked_ = false;
};

} // namespace korvane
