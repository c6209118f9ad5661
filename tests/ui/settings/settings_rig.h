#pragma once
// The screens' rig (ScreenRig) with the hub over the game's own settings (in memory: nothing
// is written) and the settings scene registered too. The input map gets its default
// bindings back afterwards.

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "src/core/input_setup.h"
#include "src/ui/hub/ui.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_screen.h"
#include "src/ui/settings/settings_store.h"
#include "src/ui/settings/ui_settings.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {

constexpr int SC_E = 8, SC_H = 11, SC_J = 13, SC_R = 21, SC_RETURN = 40, SC_ESCAPE = 41, SC_BACKSPACE = 42,
              SC_RIGHT = 79, SC_LEFT = 80, SC_DOWN = 81, SC_UP = 82;
constexpr int PAD_X = 2, PAD_Y = 3;

class SettingsRig : public ScreenRig {
public:
    explicit SettingsRig(std::vector<std::string> args = {"--profile=pc", "--district=grid", "--settings=none"})
        : ScreenRig(std::move(args), nullptr, [](UiParts& parts) {
              parts.settings = [](Ui& owner) { return std::make_unique<UiSettings>(owner); };
          }) {
        SettingsScreen::register_scene(session.tree().registry());
    }
    ~SettingsRig() {
        Keybindings::attach(nullptr);
        InputSetup::register_actions();
    }

    SettingsStore& store() { return *static_cast<UiSettings&>(*ui->settings).store(); }
    std::shared_ptr<SettingsStore> store_ptr() { return static_cast<UiSettings&>(*ui->settings).store(); }

    // A settings screen made from its scene under the root, one frame on.
    SettingsScreen* open(const std::string& page = "") {
        auto made = session.tree().registry().instantiate(SettingsScreen::SCENE_PATH);
        auto* screen = dynamic_cast<SettingsScreen*>(session.tree().root()->add_child(std::move(made)));
        if (screen && !page.empty()) screen->open_page(page);
        frame();
        return screen;
    }

    void key(int code, int times = 1) {
        for (int i = 0; i < times; ++i)
            send(kv::InputEvent::key(code, true));
    }
    void pad(int button) {
        kv::InputEvent e;
        e.type = kv::InputEvent::Type::PAD_BUTTON;
        e.code = button;
        e.pressed = true;
        send(e);
    }
    // A left click at the middle of the control.
    void click(kv::Control* c) {
        gui->layout();
        const kv::Rect2 r = c->global_rect();
        const glm::vec2 p = r.position + r.size * 0.5f;
        session.tree().dispatch_input(kv::InputEvent::mouse_button(1, true, p.x, p.y));
        session.tree().dispatch_input(kv::InputEvent::mouse_button(1, false, p.x, p.y));
        frame();
    }
    kv::Control* focus() { return gui->focus_owner(); }
};

} // namespace korvane::test
