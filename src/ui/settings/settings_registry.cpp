/*
 * Keeps the registered pages and gives screens filtered copies of them. Registration stores a page
 * or row, registers its keys in the device store and then emits `changed`; reading goes through
 * `view_of`, which gathers the rows and drops those that `shows` refuses. The camera rows are held
 * apart from the pages from construction on and join the image page only in a view. The static
 * builders at the end make the built-in pages, with most defaults and ranges taken from the
 * settings table.
 */
#include "src/ui/settings/settings_registry.h"

#include <algorithm>

#include "src/core/game_state.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_store.h"
#include "src/ui/settings/settings_table.h"
#include "src/ui/settings/sound_levels.h"

namespace korvane {

namespace {

// The game's version, "" when the build configures none.
#ifdef KORVANE_VERSION
constexpr const char* APP_VERSION = KORVANE_VERSION;
#else
constexpr const char* APP_VERSION = "";
#endif

// Rows of built-in keys take their default, options and range from the settings table.
SettingsEntry choice_of(const char* key, const char* label_key) {
    const SettingSpec& s = SettingsTable::spec(key);
    return SettingsEntry::choice(key, label_key, s.default_value, s.options);
}

// A spec without limits or step falls back to 0 to 1 in steps of 0.01, the same values a new
// `SettingsEntry` has. An integer step of 5 becomes 5.0.
SettingsEntry slider_of(const char* key, const char* label_key, bool percent) {
    const SettingSpec& s = SettingsTable::spec(key);
    return SettingsEntry::slider(key, label_key, s.default_value, s.min.value_or(0.0), s.max.value_or(1.0),
                                 s.step ? static_cast<double>(*s.step) : 0.01, percent);
}

// The table's default for `key` must be a bool; `std::get` throws for another type.
SettingsEntry toggle_of(const char* key, const char* label_key) {
    return SettingsEntry::toggle(key, label_key, std::get<bool>(SettingsTable::spec(key).default_value));
}

// The group is tested first, so the `hidden` function of a row in an undeclared group is not
// called.
bool shows(const SettingsEntry& e, const std::set<std::string>& declared) {
    if (!e.group.empty() && declared.count(e.group) == 0) return false;
    return !e.is_hidden();
}

// Null while there is no game state, which the about rows turn into an empty text.
const BrandConfig* brand() {
    GameState* gs = GameState::instance();
    return gs ? &gs->brand : nullptr;
}

} // namespace

SettingsRegistry::SettingsRegistry(std::shared_ptr<SettingsStore> store) : device_store_(std::move(store)) {
    for (SettingsEntry& e : camera_entries())
        reserved_.push_back({CAMERA_PAGE, std::move(e)});
}

void SettingsRegistry::register_keys(const SettingsPage& page, const std::vector<SettingsEntry>& rows) {
    // Pages of another scope or with a store of their own are skipped, so their keys do not end up
    // in the device store.
    if (!device_store_ || page.scope != SettingsPage::SCOPE_DEVICE || page.store) return;
    // The first registration of a key stands: a later row with the same key does not replace its
    // default or validator. A row without a default registers false.
    for (const SettingsEntry& e : rows)
        if (!e.key.empty() && !device_store_->has_key(e.key))
            device_store_->register_key(e.key, e.default_value.value_or(SettingValue(false)), e.validator());
}

bool SettingsRegistry::register_page(const std::shared_ptr<SettingsPage>& page) {
    // `this->` is needed because the parameter hides the member function `page`. The lookup makes
    // a full view, so a page already registered under this id has its provider run here.
    if (!page || page->id.empty() || this->page(page->id)) return false;
    pages_.push_back(page);
    // Covers the page's own rows only; keys of rows that come from a provider are not registered
    // by this call.
    register_keys(*page, page->entries);
    // Emitted last, so a listener that reads the pages finds the new one with its keys registered.
    changed.emit();
    return true;
}

bool SettingsRegistry::register_entry(const std::string& page_id, const std::optional<SettingsEntry>& row) {
    if (!row) return false;
    // Searches `pages_` itself instead of calling `page`, which returns a copy: a row added to
    // that copy would be lost.
    auto it = std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p->id == page_id; });
    if (it == pages_.end()) return false;
    SettingsPage& p = **it;
    for (const SettingsEntry& e : p.entries)
        if (e.id() == row->id()) return false;
    p.entries.push_back(*row);
    register_keys(p, {*row});
    changed.emit();
    return true;
}

void SettingsRegistry::declare(const std::string& group) {
    declared_.insert(group);
    changed.emit();
}

std::shared_ptr<SettingsPage> SettingsRegistry::view_of(const SettingsPage& page) const {
    // The provider is not passed on to the view, since its rows are copied in below.
    auto view = SettingsPage::make(page.id, page.title_key, page.order, page.scope, page.store);
    // Works on a copy because the accepted rows are moved out of `rows` at the end; the registered
    // page keeps its own.
    std::vector<SettingsEntry> rows = page.entries;
    if (page.provider)
        for (SettingsEntry& e : page.provider())
            rows.push_back(std::move(e));
    for (const Reserved& r : reserved_)
        if (r.page_id == page.id) rows.push_back(r.entry);
    for (SettingsEntry& e : rows)
        if (shows(e, declared_)) view->entries.push_back(std::move(e));
    return view;
}

std::vector<std::shared_ptr<SettingsPage>> SettingsRegistry::pages() const {
    // Sorts a copy, so `pages_` stays in registration order, which is the order `entry` searches
    // in.
    std::vector<std::shared_ptr<SettingsPage>> ordered = pages_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a->order != b->order ? a->order < b->order : a->id < b->id;
    });
    std::vector<std::shared_ptr<SettingsPage>> views;
    for (const auto& p : ordered) {
        auto view = view_of(*p);
        // Judged by the registered page and not by the view: a page whose rows are all hidden
        // drops out, while one registered with no rows and no provider stays listed.
        const bool may_be_empty = p->entries.empty() && !p->provider;
        if (!view->entries.empty() || may_be_empty) views.push_back(view);
    }
    return views;
}

std::shared_ptr<SettingsPage> SettingsRegistry::page(const std::string& id) const {
    for (const auto& p : pages_)
        if (p->id == id) return view_of(*p);
    return nullptr;
}

// Looks at rows whether or not they are shown, so a camera row is found here although its group is
// undeclared. Provider rows are not searched.
std::optional<SettingsEntry> SettingsRegistry::entry(const std::string& key) const {
    for (const auto& p : pages_)
        for (const SettingsEntry& e : p->entries)
            if (e.key == key) return e;
    for (const Reserved& r : reserved_)
        if (r.entry.key == key) return r.entry;
    return std::nullopt;
}

std::shared_ptr<SettingsStore> SettingsRegistry::store_for(const SettingsPage& page) const {
    return page.store ? page.store : device_store_;
}

void SettingsRegistry::set_device_store(std::shared_ptr<SettingsStore> store) {
    device_store_ = std::move(store);
    // A new store does not know the keys registered in the previous one, so the rows of every page
    // are gone through again. With a null store the calls do nothing.
    for (const auto& p : pages_)
        register_keys(*p, p->entries);
}

std::vector<std::shared_ptr<SettingsPage>> SettingsRegistry::builtin_pages() {
    return {image_page(), sound_page(), controls_page(), about_page()};
}

std::shared_ptr<SettingsPage> SettingsRegistry::image_page() {
    auto p = SettingsPage::make("image", "settings.page.image", 100);
    p->entries = {
        choice_of("image/preset", "settings.image.preset"),
        slider_of("image/ui_scale", "settings.image.ui_scale", true),
        choice_of("image/text_size", "settings.image.text_size"),
        choice_of("image/hud_density", "settings.image.hud_density"),
        choice_of("image/touch_controls", "settings.image.touch_controls"),
        toggle_of("image/reduced_motion", "settings.image.reduced_motion"),
    };
    return p;
}

std::shared_ptr<SettingsPage> SettingsRegistry::sound_page() {
    // Passes a provider instead of rows, so each view asks `SoundLevels` again for the rows it has
    // at that moment.
    return SettingsPage::make("sound", "settings.page.sound", 200, SettingsPage::SCOPE_DEVICE, nullptr,
                              &SettingsRegistry::sound_entries);
}

std::vector<SettingsEntry> SettingsRegistry::sound_entries() {
    std::vector<SettingsEntry> rows;
    for (const SoundLevels::Row& r : SoundLevels::current().rows())
        rows.push_back(SettingsEntry::slider("sound/" + r.id, r.label_key, r.default_linear, 0.0, 1.0,
                                             UiTunables::SETTINGS_VOLUME_STEP));
    return rows;
}

std::shared_ptr<SettingsPage> SettingsRegistry::controls_page() {
    auto p = SettingsPage::make("controls", "settings.page.controls", 300);
    // The action name serves twice, as the end of the label key and as the `action_id` of the row.
    for (const char* action : Keybindings::LISTED)
        p->entries.push_back(SettingsEntry::bindings(std::string("controls.action.") + action, action));
    p->entries.push_back(SettingsEntry::action(
        "controls.reset", [](SettingsEntry::Screen*) { Keybindings::reset_defaults(); }, true));
    p->entries.push_back(toggle_of("touch/mirror", "controls.touch.mirror"));
    p->entries.push_back(slider_of("touch/size", "controls.touch.size", true));
    p->entries.push_back(slider_of("touch/opacity", "controls.touch.opacity", true));
    p->entries.push_back(choice_of("touch/steering", "controls.touch.steering"));
    return p;
}

std::shared_ptr<SettingsPage> SettingsRegistry::about_page() {
    auto p = SettingsPage::make("about", "settings.page.about", 900);
    // This row and the tagline both have an empty id. That works because the list is assigned
    // directly; `register_entry` would refuse the second one.
    SettingsEntry name = SettingsEntry::info("", [] {
        const BrandConfig* b = brand();
        return b ? b->brand_name : std::string();
    });
    name.emphasis = true;
    SettingsEntry tagline = SettingsEntry::info("", [] {
        const BrandConfig* b = brand();
        return b ? b->tagline : std::string();
    });
    SettingsEntry version = SettingsEntry::info("settings.about.version");
    // No text function is set, so the row shows only its label, with the version filled in through
    // these arguments.
    version.label_args = [] { return Strings::Args{{"version", APP_VERSION}}; };
    SettingsEntry licences = SettingsEntry::info("settings.about.licences");
    licences.emphasis = true;
    p->entries = {
        name,
        tagline,
        version,
        licences,
        SettingsEntry::info("settings.about.fonts"),
        SettingsEntry::action("settings.about.licence_text",
                              [](SettingsEntry::Screen* screen) {
                                  if (screen) screen->open_licence();
                              }),
        SettingsEntry::info("credits.map_data"),
    };
    return p;
}

std::vector<SettingsEntry> SettingsRegistry::camera_entries() {
    std::vector<SettingsEntry> rows = {
        choice_of("camera/shake", "settings.camera.shake"),
        toggle_of("camera/speed_effect", "settings.camera.speed_effect"),
        slider_of("camera/fov", "settings.camera.fov", false),
        choice_of("camera/view", "settings.camera.view"),
        toggle_of("camera/vibration_pad", "settings.camera.vibration_pad"),
        toggle_of("camera/vibration_phone", "settings.camera.vibration_phone"),
        toggle_of("camera/bubbles", "settings.camera.bubbles"),
        choice_of("camera/radio_on_start", "settings.camera.radio_on_start"),
    };
    // Tagged in one pass, so a row added to the list above cannot miss the group. Without it,
    // `shows` would let the row onto the image page straight away.
    for (SettingsEntry& e : rows)
        e.group = GROUP_CAMERA;
    return rows;
}

} // namespace korvane
