#pragma once
// The fixture of the picture tests of the HUD over a world (GL backend, offscreen): the
// interface hub, a view of a given size with its own Gui and the world in it (the grid town
// or a district), whose HUD the world makes. The tests take pictures of the view with and
// without a part of the HUD and compare them. With KORVANE_SHOT_DIR set, every picture is
// also written there as a PNG file for a look.

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/district/district_session.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/world/world_root.h"
#include "tests/support/gl_test_context.h"

namespace korvane {

class HudWorldRender : public kv::GlTestContext {
protected:
    using SceneRegistration = void (*)(kv::SceneRegistry&);

    void TearDown() override {
        CliFlags::set_test_args({});
        LaunchOptions::publish(LaunchOptions());
    }

    // Points the session at the douala_b bundle as the game does; false without the bundle.
    static bool use_douala_b() {
        const std::string dir = kv::resource_path("assets/districts/douala_b");
        if (!kv::file_exists(kv::path_join(dir, "manifest.json"))) return false;
        CliFlags::set_test_args({"--profile=pc"});
        LaunchOptions o;
        o.district_path = dir;
        LaunchOptions::publish(o);
        DistrictLink::set_factory(DistrictSession::factory());
        return true;
    }

    // The session and the hub (`parts` may add to its parts), the HUD's scenes (the pause
    // overlay's and `also`), then a view of `size` that is drawn only when shot, with its Gui
    // and `scene` in it.
    void open_world(std::unique_ptr<WorldRoot> scene, glm::ivec2 size, std::initializer_list<SceneRegistration> also,
                    const std::function<void(UiParts&)>& parts = {}) {
        game = tree.root()->add_new_child<GameState>();
        auto hub = std::make_unique<Ui>();
        GameNotifier::provide(hub->parts);
        if (parts) parts(hub->parts);
        tree.root()->add_child(std::move(hub));
        Hud::register_scene(tree.registry());
        PauseOverlay::register_scene(tree.registry());
        for (SceneRegistration registration : also)
            registration(tree.registry());
        view = tree.root()->add_new_child<kv::Viewport>("Shot", size);
        view->update_mode = kv::ViewportUpdate::DISABLED;
        gui = view->add_new_child<kv::Gui>();
        world = static_cast<WorldRoot*>(view->add_child(std::move(scene)));
        ASSERT_TRUE(world->built);
        hud = dynamic_cast<Hud*>(world->hud);
        ASSERT_NE(hud, nullptr);
    }

    void step() {
        tree.physics_step(1.0 / 60.0);
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    }

    // A shift started and its first offer taken (made on this thread, at its time), then
    // `frames` more frames run.
    void take_first_offer(int frames) {
        game->async_offers = false;
        game->start_shift();
        for (int i = 0; i < 600 && !game->offer(); ++i)
            step();
        ASSERT_NE(game->offer(), nullptr) << game->state_name();
        game->accept_offer();
        for (int i = 0; i < frames; ++i)
            step();
    }

    kv::Image shoot(const std::string& name) { return render_shot(*view, name); }

    // Pixels of the rectangle (every second one) that differ clearly between the pictures.
    static int changed(const kv::Image& a, const kv::Image& b, const kv::Rect2& r) {
        int n = 0;
        for (int y = int(r.position.y); y < int(r.end().y); y += 2)
            for (int x = int(r.position.x); x < int(r.end().x); x += 2) {
                const glm::ivec4 d = glm::ivec4(a.pixel(x, y)) - glm::ivec4(b.pixel(x, y));
                n += std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 24;
            }
        return n;
    }

    kv::SceneTree tree;
    GameState* game = nullptr;
    kv::Viewport* view = nullptr;
    kv::Gui* gui = nullptr;
    WorldRoot* world = nullptr;
    Hud* hud = nullptr;
};

} // namespace korvane
