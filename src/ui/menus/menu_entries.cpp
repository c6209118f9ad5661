/*
 * Keeps the menu's entries and answers which of them show now, in what order, and what activating
 * one runs. An entry shows when its scope fits the current world and its own visible test, if it
 * has one, passes; listing and activation share that check, so a hidden entry cannot be activated.
 * Adding or removing an entry or switching the world emits changed, on which a menu can rebuild
 * its list. The built-in entries have no handler, so their action is left to the caller.
 */
#include "src/ui/menus/menu_entries.h"

#include <algorithm>

#include "engine/platform/platform.h"

namespace korvane {

// Setting the same value again emits nothing, which spares listeners a needless rebuild.
void MenuEntries::set_grid_world(bool grid) {
    if (grid == grid_world_) return;
    grid_world_ = grid;
    changed.emit();
}

bool MenuEntries::register_entry(const std::string& id, const std::string& label_key, int order,
                                 std::function<void()> on_activate, std::function<bool()> visible,
                                 const std::string& desc_key) {
    return add_({{id, label_key, desc_key, order}, std::move(on_activate), std::move(visible), SCOPE_ANY});
}

bool MenuEntries::add_(Entry entry) {
    // Ids are unique and not empty; a second entry with a known id is refused and the first one
    // stays.
    if (entry.info.id.empty() || has_entry(entry.info.id)) return false;
    entries_.push_back(std::move(entry));
    changed.emit();
    return true;
}

bool MenuEntries::unregister(const std::string& id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.info.id == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    changed.emit();
    return true;
}

// The pointer leads into entries_, so do not keep it across an addition or a removal.
const MenuEntries::Entry* MenuEntries::find_(const std::string& id) const {
    for (const Entry& e : entries_)
        if (e.info.id == id) return &e;
    return nullptr;
}

bool MenuEntries::has_entry(const std::string& id) const { return find_(id) != nullptr; }

bool MenuEntries::has_handler(const std::string& id) const {
    const Entry* e = find_(id);
    return e != nullptr && static_cast<bool>(e->on_activate);
}

bool MenuEntries::shows_(const Entry& e) const {
    if (e.scope == SCOPE_GRID && !grid_world_) return false;
    if (e.scope == SCOPE_DISTRICT && grid_world_) return false;
    // The test runs on each query, so its answer may change without a changed signal.
    return !e.visible || e.visible();
}

std::vector<MenuEntries::Public> MenuEntries::entries() const {
    std::vector<Public> out;
    for (const Entry& e : entries_)
        if (shows_(e)) out.push_back(e.info);
    std::stable_sort(out.begin(), out.end(), [](const Public& a, const Public& b) {
        // Equal orders fall back to the id, which makes the result independent of the order of
        // registration.
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    return out;
}

MenuEntries::Public MenuEntries::first_visible() const {
    std::vector<Public> list = entries();
    return list.empty() ? Public{} : list.front();
}

bool MenuEntries::activate(const std::string& id) {
    const Entry* e = find_(id);
    if (e == nullptr || !shows_(*e)) return false;
    // A copy: the handler may change the registry.
    if (std::function<void()> handler = e->on_activate) handler();
    // True also for a visible entry without a handler; has_handler tells the two cases apart.
    return true;
}

void MenuEntries::register_builtins() {
    // "start" and "quick" share order 100 but have opposite scopes, so they never show together.
    add_({{"start", "menu.start", "", 100}, {}, {}, SCOPE_GRID});
    add_({{"quick", "menu.quick", "menu.quick.desc", 100}, {}, {}, SCOPE_DISTRICT});
    add_({{"free", "menu.free", "menu.free.desc", 110}, {}, {}, SCOPE_DISTRICT});
    add_({{"settings", "menu.settings", "", 200}, {}, {}, SCOPE_ANY});
    // Mobile systems end a game from outside it.
    add_({{"quit", "menu.quit", "", 300}, {}, [] { return !kv::Platform::current().is_mobile(); }, SCOPE_ANY});
}

std::vector<MenuEntries::Public> MenuEntries::quick_entries() {
    return {{QUICK_SERVICE, "menu.service", "menu.service.desc", 1},
            {QUICK_SHIFT, "menu.quick.shift", "menu.quick.shift.desc", 2}};
}

} // namespace korvane
