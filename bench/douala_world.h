#pragma once
// The douala_b world as the frame benchmarks build it: the bundle at the normal preset, the
// district scene under a tree's root with a GameState, a shift started. Header-only: each
// benchmark program is one translation unit.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <glm/vec2.hpp>

#include "bench/frame_path.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/platform/gl_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/scene/scene_tree.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/district/district_session.h"
#include "src/world/world_root.h"

namespace korvane::bench {

inline std::string douala_dir() { return kv::resource_path("assets/districts/douala_b"); }

// False, with the benchmark skipped, when setup has not generated the bundle.
inline bool douala_present(benchmark::State& state) {
    if (kv::file_exists(kv::path_join(douala_dir(), "manifest.json"))) return true;
    state.SkipWithError("no douala_b bundle (run ./setup.sh)");
    return false;
}

// The launch options of the run: douala_b at the normal preset, as given on the command line.
inline void publish_douala_normal() {
    LaunchOptions options;
    options.district_path = douala_dir();
    options.quality = "normal";
    options.quality_given = true;
    LaunchOptions::publish(options);
}

using kv::bench::frame_renderer;

// The district world under the tree's root with its shift started; null, with the benchmark
// skipped, when the world was not built. The session opens its district link as the game's
// composition root has it do, so that its offers are the district's own (without it, the
// district's graph would play as a plain road graph, with the grid town's offers).
inline WorldRoot* start_douala_shift(kv::SceneTree& tree, benchmark::State& state) {
    DistrictLink::set_factory(DistrictSession::factory());
    auto* game = tree.root()->add_new_child<GameState>();
    auto* world = static_cast<WorldRoot*>(tree.root()->add_child(WorldRoot::make_district_scene()));
    if (!world->built) {
        state.SkipWithError("the district world was not built");
        return nullptr;
    }
    game->start_shift();
    return world;
}

} // namespace korvane::bench
