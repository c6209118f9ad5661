#pragma once
// MenuEntries: the main menu's entry registry, a plain model the interface hub owns
// (`menu_entries` of Ui) and fills with the built-in entries at start-up. Each entry has an
// id, a label and an optional description (Strings keys), an order, an optional handler, an
// optional visibility test and a world scope; the menu lists the visible ones by order, then
// id. The two quick-play entries are fixed and not registered here.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "src/ui/hub/ui_model_links.h"

namespace korvane {

class MenuEntries : public MenuEntriesLink {
public:
    static constexpr const char* QUICK_SERVICE = "service";
    static constexpr const char* QUICK_SHIFT = "shift";
    static constexpr const char* SCOPE_ANY = "";
    static constexpr const char* SCOPE_GRID = "grid";
    static constexpr const char* SCOPE_DISTRICT = "district";

    // What the registry hands out: a copy without the handler, the test and the scope.
    struct Public {
        std::string id;
        std::string label_key;
        std::string desc_key;
        int order = 0;
        bool empty() const { return id.empty(); }
        bool operator==(const Public&) const = default;
    };

    // Emitted when the entries or their visibility may have changed.
    kv::Signal<> changed;

    bool grid_world() const { return grid_world_; }
    // Emits `changed` only when the value changes.
    void set_grid_world(bool grid);

    // An entry shown in every world; false for an empty or taken id.
    bool register_entry(const std::string& id, const std::string& label_key, int order,
                        std::function<void()> on_activate = {}, std::function<bool()> visible = {},
                        const std::string& desc_key = "");
    bool unregister(const std::string& id);
    bool has_entry(const std::string& id) const;
    bool has_handler(const std::string& id) const;
    // The visible entries by order, then id.
    std::vector<Public> entries() const;
    // The first of `entries`, or an empty record.
    Public first_visible() const;
    // False for an unknown or hidden id; otherwise runs the handler (if any) and is true.
    bool activate(const std::string& id);
    void register_builtins() override;

    static std::vector<Public> quick_entries();

private:
    struct Entry {
        Public info;
        std::function<void()> on_activate;
        std::function<bool()> visible;
        std::string scope;
    };
    bool add_(Entry entry);
    const Entry* find_(const std::string& id) const;
    bool shows_(const Entry& e) const;

    std::vector<Entry> entries_; // in order of registration
    bool grid_world_ = false;
};

} // namespace korvane
