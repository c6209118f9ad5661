#pragma once
// The default district built in an offscreen view with a shift started and half a second run,
// for the look tests: each adds its own camera under `view` and renders it. Skips without a GL
// context or without the douala_b bundle.

#include <string>

#include <gtest/gtest.h>

#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/camera_3d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/world/world_root.h"
#include "tests/support/gl_test_context.h"

namespace korvane {

class DoualaLookFixture : public kv::GlTestContext {
protected:
    void SetUp() override {
        kv::GlTestContext::SetUp();
        if (IsSkipped()) return;
        const std::string dir = kv::resource_path("assets/districts/douala_b");
        if (!kv::file_exists(kv::path_join(dir, "manifest.json")))
            GTEST_SKIP() << "no douala_b bundle (run ./setup.sh)";
        LaunchOptions o;
        o.district_path = dir;
        LaunchOptions::publish(o);
        game = tree.root()->add_new_child<GameState>();
        view = tree.root()->add_new_child<kv::Viewport>("Shot", glm::ivec2(640, 360));
        view->update_mode = kv::ViewportUpdate::DISABLED;
        world = static_cast<WorldRoot*>(view->add_child(WorldRoot::make_district_scene()));
        ASSERT_TRUE(world->built);
    }
    void TearDown() override { LaunchOptions::publish(LaunchOptions()); }

    // A camera of the view, and then the shift started and run for half a second.
    kv::Camera3D* add_camera_and_start(const std::string& name, float far_m) {
        kv::Camera3D* cam = view->add_new_child<kv::Camera3D>(name);
        cam->far_m = far_m;
        game->start_shift();
        for (int i = 0; i < 30; ++i) {
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        }
        return cam;
    }

    kv::SceneTree tree;
    GameState* game = nullptr;
    kv::Viewport* view = nullptr;
    WorldRoot* world = nullptr;
};

} // namespace korvane
