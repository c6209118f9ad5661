// Korvane: creates the engine from the command line, adds the session singleton, the game's
// scenes and the main node, draws the tree each frame when there is a window, runs, and
// returns the exit code.

#include <memory>

#include "engine/app/app.h"
#include "engine/platform/gl_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/scene/scene_tree.h"
#include "src/app/cli_flags.h"
#include "src/app/entry_script.h"
#include "src/core/game_state.h"
#include "src/core/platform_services.h"
#include "src/world/world_root.h"

namespace {

// The game's platform services over the engine's.
class OsPlatform : public korvane::PlatformServices {
public:
    explicit OsPlatform(kv::Os& os) : os_(os) {}
    std::string display_name() const override { return os_.display_name(); }
    std::optional<std::string> get_env(const std::string& name) const override { return os_.get_env(name); }
    void set_window_title(const std::string& title) override { os_.set_window_title(title); }
    std::string window_title() const override { return os_.window_title(); }
    glm::ivec2 window_size() const override { return os_.window_size(); }
    void set_frame_rate_cap(int fps) override { os_.set_frame_rate_cap(fps); }
    int frame_rate_cap() const override { return os_.frame_rate_cap(); }

private:
    kv::Os& os_;
};

} // namespace

int main(int argc, char** argv) {
    kv::App app(argc, argv);
    const bool headless = app.options().headless();
    if (headless) korvane::GameState::set_headless_display(true);
    korvane::CliFlags::set_user_args(app.os().user_args());
    OsPlatform platform(app.os());
    korvane::PlatformServices::install(&platform);
    app.os().set_window_title(korvane::BrandConfig::DEFAULT_NAME);
    if (!app.open()) return 1;

    std::unique_ptr<kv::GlRenderer> renderer;
    if (!headless) {
        renderer = kv::GlRenderer::create();
        if (renderer) {
            app.set_draw_callback([&app, &renderer] {
                kv::GlWindow* window = app.window();
                if (window) renderer->render_frame(app.tree().root(), window->drawable_size());
            });
        }
    }

    kv::SceneTree& tree = app.tree();
    korvane::WorldRoot::register_scenes(tree.registry());
    tree.root()->add_child(std::make_unique<korvane::GameState>());
    tree.root()->add_child(std::make_unique<korvane::EntryScript>());

    const int code = app.run();
    app.set_draw_callback(nullptr);
    korvane::PlatformServices::install(nullptr);
    return code;
}
