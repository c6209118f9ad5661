/*
 * Builds one scrolling page from the settings registry that the UI hub holds, and keeps raw
 * pointers to its root and column beside a lifetime token of the root. For each registry page,
 * build_screen adds a heading, filters the entries through rows_of and has SettingsRows turn them
 * into controls bound to that page's store. The caller owns the finished tree, so the accessors
 * check the token before they hand out a pointer.
 */
#include "src/ui/phone/apps/settings_app.h"

#include <cmath>

#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/v_box.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/settings/settings_registry.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/ui_settings.h"

namespace korvane {

namespace {

// Null when there is no hub, when it has no settings, or when they are not a UiSettings;
// dynamic_cast passes a null pointer through as null. build_screen then returns a page with an
// empty column.
SettingsRegistry* hub_registry() {
    Ui* hub = Ui::instance();
    auto* settings = hub != nullptr ? dynamic_cast<UiSettings*>(hub->settings.get()) : nullptr;
    return settings != nullptr ? settings->registry() : nullptr;
}

} // namespace

SettingsApp::SettingsApp() {
    id = APP_ID;
    title_key = "app.settings.title";
    icon_id = "app_settings";
}

PhoneApp::Availability SettingsApp::availability(const Context&) const { return Availability::AVAILABLE; }

// Only forgets the pointers: the tree belongs to whoever received it from build_screen and is not
// destroyed here.
void SettingsApp::on_closed() {
    root_ = nullptr;
    content_ = nullptr;
    root_life_.reset();
}

// The token expires with the root, so this gives null even when the tree died before on_closed
// ran.
kv::Control* SettingsApp::screen_root() const { return root_life_.expired() ? nullptr : root_; }

kv::Control* SettingsApp::content() const { return root_life_.expired() ? nullptr : content_; }

std::vector<SettingsEntry> SettingsApp::rows_of(const SettingsPage& page) {
    // Other pages pass unchanged. On the controls page, the entries binding, confirmed action,
    // toggle become the all-controls action followed by the toggle.
    if (page.id != CONTROLS_PAGE) return page.entries;
    std::vector<SettingsEntry> rows;
    rows.push_back(SettingsEntry::action(ALL_CONTROLS_KEY, [](SettingsEntry::Screen*) { open_all_controls(); }));
    for (const SettingsEntry& e : page.entries) {
        if (e.kind == SettingsEntry::Kind::BINDINGS) continue;
        if (e.kind == SettingsEntry::Kind::ACTION && e.confirm) continue;
        rows.push_back(e);
    }
    return rows;
}

void SettingsApp::open_all_controls() {
    if (Ui* hub = Ui::instance()) hub->open_settings_screen(CONTROLS_PAGE, true);
}

std::unique_ptr<kv::Control> SettingsApp::build_screen(glm::vec2 size, const Tokens& tokens) {
    auto root = std::make_unique<kv::Control>(ROOT_NAME);
    root->set_custom_minimum_size({size.x, 0.f});
    root->mouse_filter = kv::MouseFilter::IGNORE;

    auto* scroll = root->add_new_child<kv::ScrollContainer>(SCROLL_NAME);
    scroll->follow_focus = true;
    scroll->focus_mode = kv::FocusMode::NONE;
    scroll->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);

    auto* margin = scroll->add_new_child<kv::MarginContainer>("SettingsAppMargin");
    margin->set_margin_all(float(tokens.space("lg")));
    margin->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    margin->mouse_filter = kv::MouseFilter::IGNORE;

    auto* column = static_cast<kv::VBox*>(margin->add_child(UiKit::vbox(int(std::lround(tokens.space("md"))))));
    column->set_name(CONTENT_NAME);
    column->set_h_size_flags(kv::SIZE_EXPAND_FILL);

    if (SettingsRegistry* registry = hub_registry()) {
        for (const auto& page : registry->pages()) {
            auto heading = UiKit::label(Strings::t(page->title_key), BrandTheme::LABEL_TITLE, kv::HAlign::LEFT, true);
            heading->set_name(HEADING_PREFIX + page->id);
            heading->set_h_size_flags(kv::SIZE_EXPAND_FILL);
            column->add_child(std::move(heading));
            const std::shared_ptr<SettingsStore> store = registry->store_for(*page);
            for (const SettingsEntry& e : rows_of(*page))
                if (auto row = SettingsRows::build(e, store, &tokens, true)) column->add_child(std::move(row));
        }
    }

    root_ = root.get();
    content_ = column;
    // One token covers both pointers, since the column sits inside the root's tree and is never
    // removed from it here.
    root_life_ = root->lifetime().token();
    return root;
}

} // namespace korvane
