#pragma once
// A session with the interface hub (fake parts, the real menu entries) and the window's Gui
// at 1280 x 720, the menu, pause and summary scenes registered, for tests of the full-screen
// screens: keys are sent as the platform sends them and each is followed by a frame, so
// deferred focus and fades have run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input_event.h"
#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/audio/ui_sound.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/hub/ui.h"
#include "src/ui/menus/main_menu.h"
#include "src/ui/menus/menu_entries.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/ui/menus/summary_screen.h"
#include "tests/fixtures/bundle_writer.h"
#include "tests/fixtures/session_harness.h"
#include "tests/ui/hub/ui_fakes.h"

namespace korvane::test {

constexpr int KEY_E = 8, KEY_Q = 20, KEY_ENTER = 40, KEY_ESCAPE = 41, KEY_BACKSPACE = 42, KEY_RIGHT = 79, KEY_LEFT = 80,
              KEY_DOWN = 81, KEY_UP = 82, KEY_P = 19;

// A text with its no-break spaces (U+00A0, U+202F) as plain ones: where a French text puts
// them is the text table's rule, not the screens'.
inline std::string plain(std::string text) {
    for (const char* nb : {"\u00a0", "\u202f"})
        for (size_t at = text.find(nb); at != std::string::npos; at = text.find(nb, at))
            text.replace(at, std::string(nb).size(), " ");
    return text;
}

class MobilePlatform : public kv::HeadlessPlatform {
public:
    bool is_mobile() const override { return true; }
};

class ScreenRig {
public:
    // The hub (with these switches) and the Gui under the session's root; a platform given
    // is installed for the rig's life, and `parts` may change the hub's parts before it
    // enters the tree.
    explicit ScreenRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"},
                       kv::Platform* platform = nullptr, const std::function<void(UiParts&)>& parts = {}) {
        if (platform) kv::Platform::install(platform);
        CliFlags::set_test_args(std::move(args));
        auto hub = std::make_unique<Ui>();
        hub->parts = fakes.make();
        hub->parts.menu_entries = [] { return std::make_unique<MenuEntries>(); };
        if (parts) parts(hub->parts);
        ui = static_cast<Ui*>(session.tree().root()->add_child(std::move(hub)));
        gui = session.tree().root()->add_new_child<kv::Gui>();
        gui->set_size({1280.f, 720.f});
        gui->set_theme(ui->theme_for_root());
        MainMenu::register_scene(session.tree().registry());
        PauseOverlay::register_scene(session.tree().registry());
        SummaryScreen::register_scene(session.tree().registry());
    }
    ~ScreenRig() {
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }
    ScreenRig(const ScreenRig&) = delete;
    ScreenRig& operator=(const ScreenRig&) = delete;

    template <class T> T* add_screen(const char* path) {
        auto made = session.tree().registry().instantiate(path);
        return dynamic_cast<T*>(session.tree().root()->add_child(std::move(made)));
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
    void key(int code) { send(kv::InputEvent::key(code, true)); }
    std::string focused() {
        kv::Control* c = gui->focus_owner();
        return c ? c->name() : "";
    }
    // A two-node district world in the session, so that services run.
    void use_district() {
        BundleWriter bundle;
        bundle.edges[0].name = 0;
        auto graph = DistrictGraph::from_data(DistrictData::load_from(bundle.write()));
        ASSERT_NE(graph, nullptr);
        session.game().set_world(graph);
    }
    UiSound* cues() { return dynamic_cast<UiSound*>(ui->sound()); }
    GameState& game() { return session.game(); }

    FakeUiParts fakes; // outlives the hub: the hub flushes its settings when it leaves
    SessionHarness session;
    Ui* ui = nullptr;
    kv::Gui* gui = nullptr;
};

} // namespace korvane::test
