#pragma once
// SettingsApp ("settings"): the game's settings pages inside the phone, one under another in
// the registry's order, each with its rows in the compact form of SettingsRows. Key rebinding
// does not fit the phone: the controls page leaves out its binding rows and its confirmed
// actions (the reset of every binding), and starts with a row that opens the full settings
// screen on that page, pausing the game while it is open. The app keeps no setting values: the
// rows read and write the settings store themselves, and a change of the tokens makes the
// shell build the page again.
//
//   SettingsAppScreen > SettingsAppScroll > margin > SettingsAppContent > (Heading_<page>,
//     Row ...) per page

#include <memory>
#include <vector>

#include "engine/core/lifetime.h"
#include "src/ui/phone/phone_app.h"
#include "src/ui/settings/settings_entry.h"

namespace korvane {

class SettingsPage;

class SettingsApp : public PhoneApp {
public:
    static constexpr const char* APP_ID = "settings";
    static constexpr const char* CONTROLS_PAGE = "controls";
    static constexpr const char* ALL_CONTROLS_KEY = "app.settings.all_controls";
    static constexpr const char* ROOT_NAME = "SettingsAppScreen";
    static constexpr const char* SCROLL_NAME = "SettingsAppScroll";
    static constexpr const char* CONTENT_NAME = "SettingsAppContent";
    static constexpr const char* HEADING_PREFIX = "Heading_";

    SettingsApp();

    Availability availability(const Context& ctx) const override;
    void on_closed() override;
    std::unique_ptr<kv::Control> build_screen(glm::vec2 size, const Tokens& tokens) override;

    // The rows the phone shows for a page.
    static std::vector<SettingsEntry> rows_of(const SettingsPage& page);
    // The full settings screen on the controls page, with the game paused while it is open.
    static void open_all_controls();

    // The live screen's root and content column, or null.
    kv::Control* screen_root() const;
    kv::Control* content() const;

private:
    kv::Control* root_ = nullptr;
    kv::Control* content_ = nullptr;
    std::weak_ptr<void> root_life_;
};

} // namespace korvane
