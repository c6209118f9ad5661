// Korvane: creates the engine from the command line, adds the two singletons (the session,
// then the interface hub), the game's
// scenes and the main node, draws the tree each frame when there is a window, runs, and
// returns the exit code.

#include <memory>

#include "engine/app/app.h"
#include "engine/platform/gl_window.h"
#include "engine/platform/platform.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/particles_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/app/entry_script.h"
#include "src/app/mixer_sound_levels.h"
#include "src/audio/world_sounds.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/district/district_session.h"
#include "src/ui/game_notifier.h"
#include "src/ui/hud.h"
#include "src/ui/ui.h"
#include "src/ui/ui_settings.h"
#include "src/world/world_root.h"

int main(int argc, char** argv) {
    kv::App app(argc, argv);
    const bool headless = app.options().headless();
    if (headless) {
        korvane::GameState::set_headless_display(true);
        kv::Particles3D::set_auto_simulation(false); // nothing will ever draw them
    }
    korvane::CliFlags::set_user_args(app.options().user_args());
    app.platform().set_window_title(korvane::BrandConfig::DEFAULT_NAME);
    if (!app.open()) return 1;

    kv::Gui* gui = nullptr;

    std::unique_ptr<kv::GlRenderer> renderer;
    if (!headless) {
        renderer = kv::GlRenderer::create();
        if (renderer) {
            app.set_draw_callback([&app, &renderer, &gui] {
                kv::GlWindow* window = app.window();
                if (!window || !gui) return;
                gui->set_size(glm::vec2(window->drawable_size()));
                renderer->render_frame(app.tree().root(), window->drawable_size(), {&gui->build_canvas()});
            });
        }
    }

    // The settings' volume rows set the mixer's buses.
    korvane::MixerSoundLevels sound_levels;
    korvane::SoundLevels::install(&sound_levels);

    korvane::DistrictLink::set_factory(korvane::DistrictSession::factory());
    kv::SceneTree& tree = app.tree();
    korvane::WorldRoot::register_scenes(tree.registry());
    // The driving HUD, which every world scene attaches to itself.
    korvane::Hud::register_scene(tree.registry());
    // The grid world is heard: its sound nodes join it as it is made.
    tree.registry().unregister(korvane::WorldRoot::SCENE_PATH);
    tree.registry().register_scene(korvane::WorldRoot::SCENE_PATH, [] {
        std::unique_ptr<korvane::WorldRoot> world = korvane::WorldRoot::make_grid_scene();
        korvane::WorldSounds::attach(*world);
        return std::unique_ptr<kv::Node>(world.release());
    });
    // The two singletons, in this order: Ui layers the stored key bindings over the actions
    // GameState registers, and builds its tokens from GameState's brand.
    tree.root()->add_child(std::make_unique<korvane::GameState>());
    auto hub = std::make_unique<korvane::Ui>();
    hub->parts.settings = [](korvane::Ui& owner) { return std::make_unique<korvane::UiSettings>(owner); };
    korvane::GameNotifier::provide(hub->parts);
    auto* ui = static_cast<korvane::Ui*>(tree.root()->add_child(std::move(hub)));
    tree.root()->add_child(std::make_unique<korvane::EntryScript>());
    // The window's interface: the screens' controls live under the tree root, in the brand's look.
    gui = tree.root()->add_new_child<kv::Gui>();
    gui->set_size(glm::vec2(app.options().resolution()));
    gui->set_theme(ui->theme_for_root());

    const int code = app.run();
    app.set_draw_callback(nullptr);
    korvane::SoundLevels::install(nullptr);
    return code;
}
