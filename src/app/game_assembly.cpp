#include "src/app/game_assembly.h"

#include <memory>

#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/entry_script.h"
#include "src/audio/world_sounds.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/district/district_session.h"
#include "src/harness/capture_director.h"
#include "src/harness/stats_printer.h"
#include "src/harness/ui_screen_set.h"
#include "src/harness/ui_sweep.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hud.h"
#include "src/ui/map/city_map.h"
#include "src/ui/map/map_state.h"
#include "src/ui/menus/main_menu.h"
#include "src/ui/menus/menu_entries.h"
#include "src/ui/menus/orientation_gate.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/ui/menus/summary_screen.h"
#include "src/ui/minimap/minimap.h"
#include "src/ui/phone/apps/courses_app.h"
#include "src/ui/phone/apps/map_app.h"
#include "src/ui/phone/apps/messages_app.h"
#include "src/ui/phone/apps/settings_app.h"
#include "src/ui/phone/apps/wallet_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/thread_store.h"
#include "src/ui/settings/settings_screen.h"
#include "src/ui/settings/ui_settings.h"
#include "src/ui/touch/touch_controls.h"
#include "src/world/world_root.h"

namespace korvane {

void GameAssembly::register_scenes(kv::SceneRegistry& registry) {
    WorldRoot::register_scenes(registry);
    // The driving HUD, which every world scene attaches to itself, and the cards it makes.
    Hud::register_scene(registry);
    RideCard::register_scene(registry);
    ResultCard::register_scene(registry);
    Guidance::register_scene(registry);
    Minimap::register_scene(registry);
    CityMap::register_scene(registry);
    // Every world is heard (the grid town, a district, the menu's backdrop): the sound nodes
    // join each world scene as it is made.
    WorldRoot::set_scene_parts([](WorldRoot& world) { WorldSounds::attach(world); });
    MainMenu::register_scene(registry);
    PauseOverlay::register_scene(registry);
    SummaryScreen::register_scene(registry);
    SettingsScreen::register_scene(registry);
    TouchControls::register_scene(registry);
    PhoneScreen::register_scene(registry);
    // The scripted-run components the entry script makes by path.
    registry.register_scene(EntryScript::CAPTURE_PATH, [] { return std::make_unique<CaptureDirector>(); });
    registry.register_scene(EntryScript::STATS_PATH, [] { return std::make_unique<StatsPrinter>(); });
    registry.register_scene(EntryScript::UI_SWEEP_PATH, [] { return std::make_unique<UiSweep>(); });
    registry.register_scene(EntryScript::UI_SCREENS_PATH, [] { return std::make_unique<UiScreenSet>(); });
}

UiParts GameAssembly::ui_parts() {
    UiParts parts;
    parts.settings = [](Ui& owner) { return std::make_unique<UiSettings>(owner); };
    parts.menu_entries = [] { return std::make_unique<MenuEntries>(); };
    GameNotifier::provide(parts);
    PhoneModel::provide(parts);
    ThreadStore::provide(parts);
    PhoneModel::set_app_maker(CoursesApp::APP_ID, [] { return std::make_shared<CoursesApp>(); });
    MessagesApp::register_maker();
    PhoneModel::set_app_maker(MapApp::APP_ID, [] { return std::make_shared<MapApp>(); });
    PhoneModel::set_app_maker(SettingsApp::APP_ID, [] { return std::make_shared<SettingsApp>(); });
    PhoneModel::set_app_maker(WalletApp::APP_ID, [] { return std::make_shared<WalletApp>(); });
    MapState::provide(parts);
    OrientationGate::provide(parts);
    return parts;
}

kv::Gui* GameAssembly::assemble(kv::SceneTree& tree, glm::ivec2 size) {
    DistrictLink::set_factory(DistrictSession::factory());
    register_scenes(tree.registry());
    // The two singletons, in this order: Ui layers the stored key bindings over the actions
    // GameState registers, and builds its tokens from GameState's brand.
    tree.root()->add_child(std::make_unique<GameState>());
    auto hub = std::make_unique<Ui>();
    hub->parts = ui_parts();
    auto* ui = static_cast<Ui*>(tree.root()->add_child(std::move(hub)));
    tree.root()->add_child(std::make_unique<EntryScript>());
    // The window's interface: the screens' controls live under the tree root.
    kv::Gui* gui = tree.root()->add_new_child<kv::Gui>();
    gui->set_size(glm::vec2(size));
    gui->set_theme(ui->theme_for_root());
    return gui;
}

} // namespace korvane
