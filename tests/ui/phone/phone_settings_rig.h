#pragma once
// The phone (PhoneRig's parts) over the game's own settings in memory (SettingsRig's parts),
// with the phone screen and the settings screen registered and the settings app made by its
// maker, so that the phone's page and the full settings screen read one registry.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/scroll_container.h"
#include "src/core/input_setup.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/phone/apps/settings_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_screen.h"
#include "src/ui/settings/ui_settings.h"
#include "src/vehicle/human_input.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {

class PhoneSettingsRig : public ScreenRig {
public:
    explicit PhoneSettingsRig(std::vector<std::string> args = {"--profile=pc", "--district=grid", "--settings=none"})
        : ScreenRig(std::move(args), nullptr, [](UiParts& parts) {
              parts.settings = [](Ui& owner) { return std::make_unique<UiSettings>(owner); };
              parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
              PhoneModel::set_app_maker(SettingsApp::APP_ID, [] { return std::make_shared<SettingsApp>(); });
              PhoneModel::provide(parts);
          }) {
        SettingsScreen::register_scene(session.tree().registry());
        PhoneScreen::register_scene(session.tree().registry());
        screen = dynamic_cast<PhoneScreen*>(ui->phone_screen());
        phone().register_defaults();
    }
    ~PhoneSettingsRig() {
        PhoneModel::set_app_maker(SettingsApp::APP_ID, nullptr);
        HumanInput::set_keyboard_focus_check(nullptr);
        PhoneChip::set_unread_source(nullptr);
        Keybindings::attach(nullptr);
        InputSetup::register_actions();
    }

    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
    SettingsStore& store() { return *static_cast<UiSettings&>(*ui->settings).store(); }
    SettingsRegistry& registry() { return *static_cast<UiSettings&>(*ui->settings).registry(); }
    SettingsApp& app() { return *std::dynamic_pointer_cast<SettingsApp>(phone().app(SettingsApp::APP_ID)); }

    // The phone open on the settings app, a few frames on.
    void open_app() {
        phone().open();
        phone().open_app(SettingsApp::APP_ID);
        for (int i = 0; i < 3; ++i)
            frame();
    }
    // A tap at the middle of a control of the phone's page, scrolled into view first, sent
    // as the overlay sends it.
    void tap(kv::Control* c) {
        screen->view_gui()->layout();
        for (kv::Node* n = c->parent(); n != nullptr; n = n->parent())
            if (auto* scroll = dynamic_cast<kv::ScrollContainer*>(n)) scroll->ensure_visible(c);
        screen->view_gui()->layout();
        const kv::Rect2 r = c->global_rect();
        phone().send(PhoneInput::tap(r.position + r.size * 0.5f));
        frame();
    }

    PhoneScreen* screen = nullptr;
};

} // namespace korvane::test
