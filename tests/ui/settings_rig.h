#pragma once
// A session with the interface hub over the game's own settings (in memory: nothing is
// written), the window's Gui at 1280 x 720 and the settings, menu and pause scenes
// registered. Keys are sent as the platform sends them, each followed by a frame, so that
// deferred focus has run. The input map gets its default bindings back afterwards.

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/core/input_setup.h"
#include "src/ui/keybindings.h"
#include "src/ui/main_menu.h"
#include "src/ui/menu_entries.h"
#include "src/ui/pause_overlay.h"
#include "src/ui/settings_screen.h"
#include "src/ui/settings_store.h"
#include "src/ui/ui.h"
#include "src/ui/ui_settings.h"
#include "tests/fixtures/session_harness.h"
#include "tests/ui/ui_fakes.h"

namespace korvane::test {

constexpr int SC_E = 8, SC_H = 11, SC_J = 13, SC_R = 21, SC_RETURN = 40, SC_ESCAPE = 41, SC_BACKSPACE = 42,
              SC_RIGHT = 79, SC_LEFT = 80, SC_DOWN = 81, SC_UP = 82;
constexpr int PAD_X = 2, PAD_Y = 3;

class SettingsRig {
public:
    explicit SettingsRig(std::vector<std::string> args = {"--profile=pc", "--district=grid", "--settings=none"}) {
        CliFlags::set_test_args(std::move(args));
        auto hub = std::make_unique<Ui>();
        hub->parts = fakes.make();
        hub->parts.settings = [](Ui& owner) { return std::make_unique<UiSettings>(owner); };
        hub->parts.menu_entries = [] { return std::make_unique<MenuEntries>(); };
        ui = static_cast<Ui*>(session.tree().root()->add_child(std::move(hub)));
        gui = session.tree().root()->add_new_child<kv::Gui>();
        gui->set_size({1280.f, 720.f});
        gui->set_theme(ui->theme_for_root());
        kv::SceneRegistry& r = session.tree().registry();
        SettingsScreen::register_scene(r);
        MainMenu::register_scene(r);
        PauseOverlay::register_scene(r);
    }
    ~SettingsRig() {
        CliFlags::set_test_args({});
        Keybindings::attach(nullptr);
        InputSetup::register_actions();
    }
    SettingsRig(const SettingsRig&) = delete;
    SettingsRig& operator=(const SettingsRig&) = delete;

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

    void frame() { session.tree().process_frame(1.0 / 60.0, 1.0 / 60.0); }
    void send(kv::InputEvent e) {
        session.tree().dispatch_input(e);
        e.pressed = false;
        e.consumed = false;
        if (e.type == kv::InputEvent::Type::KEY || e.type == kv::InputEvent::Type::PAD_BUTTON)
            session.tree().dispatch_input(e);
        frame();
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
    GameState& game() { return session.game(); }
    kv::Control* focus() { return gui->focus_owner(); }
    std::string focused() {
        kv::Control* c = gui->focus_owner();
        return c ? c->name() : "";
    }

    FakeUiParts fakes; // outlives the hub
    SessionHarness session;
    Ui* ui = nullptr;
    kv::Gui* gui = nullptr;
};

} // namespace korvane::test
