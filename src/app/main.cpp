// Korvane: creates the engine from the command line, puts the game together (GameAssembly:
// its scenes, the two singletons, the main node and the window's interface), draws the tree
// each frame when there is a window, runs, and returns the exit code.

#include <memory>
#include <thread>

#include "engine/app/app.h"
#include "engine/app/frame_monitor.h"
#include "engine/app/screen_grab.h"
#include "engine/platform/gl_window.h"
#include "engine/platform/platform.h"
#include "engine/platform/process_memory.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/particles_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/app/game_assembly.h"
#include "src/app/mixer_sound_levels.h"
#include "src/audio/sound_preload.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/world/district/district_prefetch.h"
#include "src/world/traffic_agent.h"
#include "src/world/world_root.h"

int main(int argc, char** argv) {
    // Streamed chunks come and go all evening: their large arrays go back to the system when a
    // chunk is unloaded, rather than staying in the heap as holes the next chunks fit badly.
    kv::ProcessMemory::map_large_blocks(kv::ProcessMemory::LARGE_BLOCK_BYTES);
    kv::App app(argc, argv);
    const bool headless = app.options().headless();
    if (headless) {
        korvane::GameState::set_headless_display(true);
        kv::Particles3D::set_auto_simulation(false); // nothing will ever draw them
        korvane::TrafficAgent::set_wheels_animated(false);
        kv::Gui::set_layout_every_frame(false); // laid out only when input or a caller needs it
    }
    korvane::CliFlags::set_user_args(app.options().user_args());
    // A district the window will show is read and prepared on workers while the window opens
    // and the scenes are put together (headless runs build theirs as they always have).
    std::unique_ptr<korvane::DistrictPrefetch> prefetch;
    if (!headless && korvane::LaunchOptions::current().district != korvane::CliFlags::DISTRICT_GRID)
        prefetch = std::make_unique<korvane::DistrictPrefetch>(korvane::WorldRoot::district_dir());
    // The long looping sounds likewise.
    std::unique_ptr<korvane::SoundPreload> sounds;
    if (!headless) sounds = std::make_unique<korvane::SoundPreload>();
    // And the glyph atlas, whose empty picture (16 MB to fill) the first frame's text needs.
    std::jthread atlas;
    if (!headless) atlas = std::jthread([] { kv::GlyphAtlas::shared(); });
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
                // Whether this frame can afford the scene programs' work: the last one's time
                // without the menu's frame-rate cap.
                if (app.frames_run() > 0) renderer->set_last_frame_ms(app.last_frame_ms());
                // A frame under a frame-rate cap (the menu's) may take the cap's period.
                const int cap = window->frame_rate_cap();
                renderer->set_frame_budget_ms(cap > 0 ? 1000.0 / cap : kv::GlRenderer::DEFAULT_FRAME_BUDGET_MS);
                renderer->render_frame(app.tree().root(), window->drawable_size(), {&gui->build_canvas()});
                kv::FrameMonitor::frame_drawn(renderer->stats());
                if (kv::ScreenGrab::wanted()) kv::ScreenGrab::deliver(renderer->read_screen(window->drawable_size()));
            });
            kv::ScreenGrab::set_available(true);
            // The first frame draws only the billboard faces it shows; the others are drawn once
            // it is on screen, and every frame after it draws all that is due.
            renderer->leave_unseen_views(true);
            app.set_presented_callback([&renderer] {
                renderer->leave_unseen_views(false);
                renderer->draw_waiting_views();
            });
        }
    }

    // The settings' volume rows set the mixer's buses.
    korvane::MixerSoundLevels sound_levels;
    korvane::SoundLevels::install(&sound_levels);

    gui = korvane::GameAssembly::assemble(app.tree(), app.options().resolution());

    const int code = app.run();
    app.set_draw_callback(nullptr);
    app.set_presented_callback(nullptr);
    kv::ScreenGrab::set_available(false);
    korvane::SoundLevels::install(nullptr);
    return code;
}
