// The grid world's root: assembly, the spawn, the world seed and the menu showcase.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/headless_platform.h"
#include "engine/render/camera_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/render_quality.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/app/cli_flags.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/beacon_holder.h"
#include "src/world/day_cycle.h"
#include "src/world/traffic_manager.h"
#include "src/world/world_links.h"
#include "src/world/world_root.h"

namespace korvane {
namespace {

// These tests assemble the grid world without a display, next to a real session, and check the
// spawn, the headlights, the quality levels, the seed and the menu showcase. GridWorld adds the
// session to the tree before the world scene, because the world hands its road graph to the
// session during assembly. After that steps() advances both by 1/60 s at a time. The arguments,
// the installed platform and the current render quality are shared by the whole process, so they
// are reset or restored after use.
constexpr double DT = 1.0 / 60.0;

// The tree owns both nodes, and game and world only point at them. Members die in reverse order,
// so the platform goes before the tree, and the destructor body takes it out of the global slot
// before either is destroyed.
struct GridWorld {
    kv::SceneTree tree;
    kv::HeadlessPlatform platform;
    GameState* game = nullptr;
    WorldRoot* world = nullptr;

    // `prepare` runs on the tree and the unassembled scene just before the scene enters the tree.
    explicit GridWorld(std::vector<std::string> args = {"--district=grid"},
                       const std::function<void(kv::SceneTree&, WorldRoot&)>& prepare = {}) {
        // Assembly reads the arguments, so they must be set before the scene is made and added.
        CliFlags::set_test_args(std::move(args));
        kv::Platform::install(&platform);
        game = static_cast<GameState*>(tree.root()->add_child(std::make_unique<GameState>()));
        std::unique_ptr<WorldRoot> scene = WorldRoot::make_grid_scene();
        if (prepare) prepare(tree, *scene);
        world = static_cast<WorldRoot*>(tree.root()->add_child(std::move(scene)));
    }
    ~GridWorld() {
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }
    // Each round runs physics before the frame, so the frame sees the moved car. For example,
    // steps(90) covers 1.5 s.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            tree.physics_step(DT);
            tree.process_frame(DT, DT);
        }
    }
};

// The car must stand within a millimetre of the spawn and face along +x.
void expect_at_spawn(const CarController& car) {
    EXPECT_LT(glm::distance(car.global_position(), glm::vec3(-50.f, 0.05f, 52.5f)), 1e-3f);
    EXPECT_LT(glm::distance(car.heading(), glm::vec3(1.f, 0.f, 0.f)), 1e-4f);
}

CarInput full_throttle() {
    CarInput in;
    in.throttle = 1.0;
    return in;
}

TEST(WorldRoot, AssemblesTheGridTownAroundTheCarAtTheSpawn) {
    GridWorld w;
    ASSERT_TRUE(w.world->built);
    ASSERT_NE(w.world->car, nullptr);
    expect_at_spawn(*w.world->car);
    EXPECT_FALSE(w.world->car->headlights_on());
    EXPECT_EQ(w.tree.first_node_in_group(WorldRoot::GROUP), w.world);
    // The builder handed its graph to the session, and the traffic drives on it.
    ASSERT_NE(w.world->world_graph(), nullptr);
    EXPECT_EQ(w.game->road_graph(), w.world->world_graph());
    EXPECT_FALSE(w.world->traffic->agents->empty());
    EXPECT_EQ(w.world->camera_rig->target(), w.world->car);
    EXPECT_EQ(w.world->world_seed, 20261106);
}

TEST(WorldRoot, EverySessionStartPutsTheCarBackAtTheSpawn) {
    GridWorld w;
    w.world->car->set_input_source([] { return full_throttle(); });
    w.game->start_shift();
    // After 1.5 s at full throttle the car is more than 2 m away, which gives the next start
    // something to undo.
    w.steps(90);
    EXPECT_GT(glm::distance(w.world->car->global_position(), glm::vec3(-50.f, 0.05f, 52.5f)), 2.f);
    w.world->car->set_headlights(true);
    w.game->start_shift();
    // No step runs in between, so the start itself has to place the car and switch its lights off.
    expect_at_spawn(*w.world->car);
    EXPECT_FALSE(w.world->car->headlights_on());
}

TEST(WorldRoot, HeadlightsFollowTheEveningStreetLight) {
    GridWorld w;
    w.game->start_shift();
    w.steps(2);
    EXPECT_FALSE(w.world->car->headlights_on());
    // Leaving 10 s of the default 180 puts the evening at 170 s. The steps after it let the world
    // pick up the new time.
    w.game->debug_force_time_left(10.0); // late in the evening
    w.steps(2);
    EXPECT_TRUE(w.world->car->headlights_on());
}

TEST(WorldRoot, TheQualityWordReachesTheSunTheRainTheCameraAndTheRenderer) {
    struct Case {
        std::vector<std::string> args;
        const char* level;
        bool shadows;
        double far_scale;
        int rain;
    };
    // The last known word wins, so normal after mobile gives normal, while bogus leaves mobile in
    // force. The low level keeps shadows and full rain but halves the view distance; mobile drops
    // shadows and cuts the rain to 1575 of 4500, which is 35 %.
    const std::vector<Case> cases = {
        {{"--district=grid"}, "normal", true, 1.0, 4500},
        {{"--quality=auto"}, "normal", true, 1.0, 4500},
        {{"--quality=low"}, "low", true, 0.5, 4500},
        {{"--quality=mobile", "--quality=bogus"}, "mobile", false, 0.55, 1575}, // unknown words pass
        {{"--quality=mobile", "--quality=normal"}, "normal", true, 1.0, 4500},
        {{"--quality=mobile"}, "mobile", false, 0.55, 1575},
    };
    // Each world below overwrites the current quality, so a copy is kept to put back after the
    // loop.
    const kv::RenderQuality saved = kv::RenderQuality::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        GridWorld w(c.args);
        ASSERT_TRUE(w.world->built);
        EXPECT_EQ(w.world->quality.level, c.level);
        EXPECT_EQ(w.world->sun->shadows, c.shadows);
        EXPECT_NEAR(w.world->camera_rig->camera()->far_m, CameraRig::FAR_M * c.far_scale, 1e-3);
        EXPECT_EQ(w.world->day_cycle->rain_amount(), c.rain);
        const kv::RenderQuality& q = kv::RenderQuality::current();
        EXPECT_EQ(q.shadows, c.shadows);
        EXPECT_TRUE(q.glow);
        // The std::string makes this compare text, as two plain char pointers would be compared by
        // address.
        EXPECT_EQ(q.glow_divisor, std::string(c.level) == "normal" ? 4 : 8);
    }
    kv::RenderQuality::set_current(saved);
}

TEST(WorldRoot, WorldSeedIsTheSessionSeedOfTheSameCommandLine) {
    struct Case {
        std::vector<std::string> args;
        int64_t seed;
    };
    // Zero, negative and unreadable seeds count as not given, and such a value does not displace
    // an earlier good one: 9 followed by x stays 9. Among good values the last wins. Text after a
    // second equals sign is dropped, so 42=7 reads as 42.
    const std::vector<Case> cases = {
        {{}, 20261106},
        {{"--seed=0"}, 20261106},
        {{"--seed=-7"}, 20261106},
        {{"--seed=abc"}, 20261106},
        {{"--seed=1.5", "--seed=12"}, 12},
        {{"--seed=5", "--seed=9"}, 9},
        {{"--seed=9", "--seed=x"}, 9},
        {{"--seed=42=7"}, 42},
        {{"--seed=+5"}, 5},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--district=grid");
        GridWorld w(args);
        EXPECT_EQ(w.world->world_seed, c.seed) << testing::PrintToString(c.args);
        // The flags are parsed again while w is alive, since its destructor empties the arguments.
        // Both results must agree, or the world and the session would run on different seeds.
        EXPECT_EQ(CliFlags::from_command_line().effective_seed(), c.seed) << testing::PrintToString(c.args);
    }
}

TEST(WorldRoot, ShowcaseFreezesTheCarAndLeavingRestoresWhatTheFirstEntrySaved) {
    GridWorld w;
    CarController& car = *w.world->car;
    car.set_input_source([] { return full_throttle(); });
    // A known cap is set first so that the return to 0 after leaving can be checked.
    w.platform.set_frame_rate_cap(0);
    w.world->enter_showcase();
    // Saving again here would record the menu's own frame cap, and leaving would then keep the cap
    // instead of going back to 0.
    w.world->enter_showcase(); // a second entry keeps the first entry's saved state
    EXPECT_TRUE(w.world->is_showcase());
    EXPECT_TRUE(w.world->camera_rig->showcase());
    // Behind the menu the picture is kept between redraws; driving draws every frame.
    EXPECT_DOUBLE_EQ(w.world->camera_rig->camera()->picture_period_s, CameraRig::MENU_PICTURE_PERIOD_S);
    EXPECT_EQ(w.platform.frame_rate_cap(), WorldRoot::MENU_FPS_CAP);
    EXPECT_DOUBLE_EQ(w.world->traffic->density_scale(), WorldRoot::MENU_TRAFFIC_SCALE);
    EXPECT_TRUE(car.headlights_on()); // the evening at 135 s has its street lights on
    w.steps(60);
    const glm::vec3 p = car.global_position(); // settled on the road, not driven
    // Only the ground position is compared, because the car may change height as it settles from
    // its spawn.
    EXPECT_LT(glm::distance(glm::vec2(p.x, p.z), glm::vec2(-50.f, 52.5f)), 1e-3f);
    EXPECT_LT(car.speed, 1e-3);

    w.world->leave_showcase();
    EXPECT_FALSE(w.world->is_showcase());
    EXPECT_FALSE(w.world->camera_rig->showcase());
    EXPECT_EQ(w.world->camera_rig->camera()->picture_period_s, 0.0);
    EXPECT_EQ(w.platform.frame_rate_cap(), 0);
    EXPECT_DOUBLE_EQ(w.world->traffic->density_scale(), WorldRoot::TRAFFIC_SCALE);
    EXPECT_FALSE(car.headlights_on());
    // The same 60 steps that left the car standing in the showcase must now get it moving.
    w.steps(60);
    EXPECT_GT(car.speed, 1.0); // the saved throttle source drives again
}

TEST(WorldRoot, ShowcaseCallsOutsideTheirStateDoNothing) {
    // This world never enters a tree, so it is not assembled and has no car or camera to switch.
    WorldRoot unbuilt;
    unbuilt.enter_showcase();
    EXPECT_FALSE(unbuilt.is_showcase());
    GridWorld w;
    w.platform.set_frame_rate_cap(45);
    // Nothing was saved without an entry, so leaving must not touch the cap of 45.
    w.world->leave_showcase();
    EXPECT_EQ(w.platform.frame_rate_cap(), 45);
}

// Stand-ins for the HUD scene (with its pause overlay) and the world sound node.
struct FakeHud : kv::Node, HudLink, PauseOverlayLink {
    FakeHud() : kv::Node("Hud") {}
    kv::Node3D* player = nullptr;
    std::vector<double> speeds;
    bool active = true;
    bool pausing = false; // pausing starts disabled here, so a restore to true would show
    void set_player(kv::Node3D* car) override { player = car; }
    void set_speed_kmh(double kmh) override { speeds.push_back(kmh); }
    void set_active(bool a) override { active = a; }
    // One object plays both the HUD and its overlay, so pausing shows directly what the world sets
    // on the overlay.
    PauseOverlayLink* pause_overlay() override { return this; }
    kv::Control* get_minimap_slot() override { return nullptr; }
    void set_map_open(bool) override {}
    void set_route_guide(RouteGuide*) override {}
    bool is_enabled() const override { return pausing; }
    void set_enabled(bool e) override { pausing = e; }
};

struct FakeSound : kv::Node, WorldSoundLink {
    FakeSound() : kv::Node("AudioManager") {}
    kv::Node3D* car = nullptr;
    std::vector<double> rain;
    void bind_car(kv::Node3D* c) override { car = c; }
    void set_rain(double level) override { rain.push_back(level); }
};

TEST(WorldRoot, HudAndSoundAreLinkedToTheCarAndSwitchedByTheShowcase) {
    FakeSound* sound = nullptr;
    GridWorld w({"--district=grid"}, [&](kv::SceneTree& tree, WorldRoot& scene) {
        tree.registry().register_scene(WorldRoot::HUD_PATH, [] { return std::make_unique<FakeHud>(); });
        // The scene owns the node; the captured pointer stays usable as long as w lives.
        sound = static_cast<FakeSound*>(scene.add_child(std::make_unique<FakeSound>()));
    });
    // The cast gives null if the world holds no HUD or another kind, and the next line then ends
    // the test.
    auto* hud = dynamic_cast<FakeHud*>(w.world->hud);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->parent(), w.world);
    EXPECT_EQ(hud->player, w.world->car);
    EXPECT_EQ(sound->car, w.world->car);

    w.world->car->set_input_source([] { return full_throttle(); });
    w.steps(30);
    ASSERT_FALSE(hud->speeds.empty());
    EXPECT_GT(hud->speeds.back(), 1.0);

    w.world->enter_showcase();
    EXPECT_FALSE(hud->active);
    EXPECT_FALSE(hud->pausing);
    ASSERT_FALSE(sound->rain.empty());
    // The last rain level sent on entry must be 0, so the menu has no rain sound.
    EXPECT_DOUBLE_EQ(sound->rain.back(), 0.0);
    hud->pausing = true; // changed behind the menu: leaving restores what the first entry saw
    w.world->enter_showcase();
    // A repeated entry still switches pausing off again, although it saves nothing.
    EXPECT_FALSE(hud->pausing);
    w.world->leave_showcase();
    EXPECT_TRUE(hud->active);
    // The restored value is the false seen by the first entry; had the second entry saved its own,
    // this would be true.
    EXPECT_FALSE(hud->pausing);
}

TEST(WorldRoot, SessionStartLeavesTheShowcase) {
    GridWorld w;
    w.world->enter_showcase();
    // The start has to end the showcase by itself, as leave_showcase() is not called here.
    w.game->start_shift();
    EXPECT_FALSE(w.world->is_showcase());
    expect_at_spawn(*w.world->car);
}

} // namespace
} // namespace korvane
