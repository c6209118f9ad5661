// The district world's root on a small bundle: assembly around the district builder, the
// car put down on solid ground, the starting quality preset, the one automatic step-down
// and the start place.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/headless_platform.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/app/cli_flags.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/district/district_graph.h"
#include "src/district/district_session.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/district_traffic.h"
#include "src/world/route_guide.h"
#include "src/world/traffic_manager.h"
#include "src/world/world_links.h"
#include "src/world/world_root.h"
#include "tests/fixtures/small_district.h"

namespace korvane {
namespace {

// One step of the 60 Hz loop, used for physics and frames alike, so 60 calls make one simulated
// second.
constexpr double DT = 1.0 / 60.0;

// A platform with a display, where frame-time watches are allowed.
struct WindowedPlatform : kv::HeadlessPlatform {
    // Only the name differs from the headless platform, which is enough for the world to allow a
    // frame-time watch in these tests.
    std::string display_name() const override { return "offscreen"; }
};

// The interface hub as the world sees it: a phone with the "image/preset" setting "auto".
struct FakeHub : kv::Node, QualityHubLink {
    // The node carries the name under which the world looks for its hub, so adding it to the tree
    // is all the wiring it needs.
    FakeHub() : kv::Node(WorldRoot::HUB_NODE) {}
    QualitySettings::Profile quality_profile() const override { return QualitySettings::Profile::PHONE; }
    std::string quality_setting() const override { return "auto"; }
    // Keeps the levels in the order they arrive, so a test can tell the starting preset from a
    // later step-down.
    void set_quality(const QualitySettings& q) override { levels.push_back(q.level); }
    std::vector<std::string> levels;
};

// Builds a complete district world in its constructor: flags and platform first, then the session,
// an optional hub and the world scene. The tree owns the nodes, while game and world are plain
// pointers into it and are valid only as long as this object lives.
struct DistrictWorld {
    test::SmallDistrict district;
    kv::SceneTree tree;
    WindowedPlatform windowed;
    kv::HeadlessPlatform headless;
    GameState* game = nullptr;
    WorldRoot* world = nullptr;

    explicit DistrictWorld(std::vector<std::string> extra = {}, bool with_display = false,
                           std::unique_ptr<kv::Node> hub = nullptr) {
        // The extra arguments come after the default path, so a test can pass its own
        // --district-path and have that one take effect.
        std::vector<std::string> args = {"--district-path=" + district.dir()};
        args.insert(args.end(), extra.begin(), extra.end());
        CliFlags::set_test_args(std::move(args));
        // The platform has to be in place before the world enters the tree, since the world
        // decides during assembly whether frame times may be watched.
        kv::Platform::install(with_display ? static_cast<kv::Platform*>(&windowed) : &headless);
        WorldRoot::register_scenes(tree.registry());
        DistrictLink::set_factory(DistrictSession::factory()); // as main.cpp wires it
        // The session and the hub are added before the world, which connects to the session's
        // graph and takes the starting preset from the hub while it is being assembled.
        game = static_cast<GameState*>(tree.root()->add_child(std::make_unique<GameState>()));
        if (hub) tree.root()->add_child(std::move(hub));
        std::unique_ptr<kv::Node> scene = tree.registry().instantiate(WorldRoot::DISTRICT_SCENE_PATH);
        // Adding the scene assembles the world at once. Tests read its state right after
        // construction, without a single step.
        world = static_cast<WorldRoot*>(tree.root()->add_child(std::move(scene)));
    }
    ~DistrictWorld() {
        // Flags and platform are global. The installed platform is a member of this object, so
        // leaving it installed would keep a pointer to a destroyed object.
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }
    void steps(int n) {
        // Physics goes before the frame in each round, so the frame work sees the positions of the
        // step just made.
        for (int i = 0; i < n; ++i) {
            tree.physics_step(DT);
            tree.process_frame(DT, DT);
        }
    }
    DistrictBuilder& builder() const { return *world->district_builder; }
};

TEST(DistrictWorld, AssemblesAroundTheBuilderWithTheCarOnSolidGround) {
    DistrictWorld w;
    ASSERT_TRUE(w.world->built);
    ASSERT_NE(w.world->district_builder, nullptr);
    // A district world fills district_builder only; the other builder pointer stays null.
    EXPECT_EQ(w.world->builder, nullptr);
    // The car stands on its lane at the spawn, in a finished, solid neighbourhood.
    const glm::vec3 car = w.world->car->global_position();
    EXPECT_NEAR(car.x, 100.f, 1e-3f);
    EXPECT_NEAR(car.z, 102.5f, 1e-3f);
    EXPECT_LT(glm::distance(w.world->car->heading(), glm::vec3(1.f, 0.f, 0.f)), 1e-4f);
    // No step has run yet, so the chunk under the car was made solid and the job queue emptied
    // during assembly. Otherwise the first physics step could find nothing under the wheels.
    EXPECT_EQ(w.builder().chunk_state(w.builder().streamer->key_at(car)), ChunkStreamer::State::SOLID);
    EXPECT_EQ(w.builder().pending_job_count(), 0);
    EXPECT_EQ(w.builder().tracked(), w.world->car);
    // The session drives on the district's graph; the route guide follows the car.
    EXPECT_EQ(w.game->road_graph(), w.world->world_graph());
    EXPECT_TRUE(w.game->district_mode());
    ASSERT_NE(w.world->route_guide, nullptr);
    EXPECT_EQ(w.world->route_guide->name(), "RouteGuide");
    // Driving on: the car stays on the ground (collision under it) and streaming follows it.
    w.game->start_shift();
    // Full throttle with no steering. The source is tied to the world's lifetime.
    w.world->car->set_input_source(CarInputSource::callable(w.world->lifetime(), [] {
        CarInput in;
        in.throttle = 1.0;
        return in;
    }));
    w.steps(240);
    const glm::vec3 moved = w.world->car->global_position();
    // 240 steps are four seconds. The car starts at x = 100, so it has to cover more than 50 m.
    EXPECT_GT(moved.x, 150.f);
    // Without collision under it the car would fall far more than half a metre in four seconds.
    EXPECT_NEAR(moved.y, 0.f, 0.5f);
}

TEST(DistrictWorld, ABundleThatCannotBeLoadedLeavesTheWorldUnbuiltWithTheReason) {
    // The capture has to exist before the world, because the bundle is loaded inside the
    // constructor.
    kv::LogCapture log;
    DistrictWorld w({"--district-path=no/such/bundle"});
    EXPECT_FALSE(w.world->built);
    EXPECT_TRUE(
        log.contains(kv::LogLevel::ERROR, "DistrictData: cannot load 'no/such/bundle': manifest.json is missing"));
    EXPECT_TRUE(
        log.contains(kv::LogLevel::ERROR,
                     "WorldRoot: the district bundle 'no/such/bundle' could not be loaded, the world stays empty"));
    // The failure text joins the world's own message with the loader's reason, so a caller can
    // show both without reading the log.
    EXPECT_EQ(w.world->build_failure(),
              "the district bundle 'no/such/bundle' could not be loaded: manifest.json is missing");
}

TEST(DistrictWorld, StartingPresetAndWatchFollowTheCommandLineAndTheDisplay) {
    struct Case {
        std::vector<std::string> args;
        bool display;
        const char* level;
        bool watch;
    };
    // On a PC the watch has to be asked for with --quality=auto, and it needs a display as well.
    // Both ways start at "normal", so only the last column tells them apart.
    const Case cases[] = {
        {{}, true, "normal", false}, // a PC with the setting "auto": no watch
        {{"--quality=low"}, true, "low", false},
        {{"--quality=auto"}, true, "normal", true},
        {{"--quality=auto"}, false, "normal", false}, // headless never watches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        DistrictWorld w(c.args, c.display);
        // The level has to arrive in three places: the world, its builder and the streamer's
        // radius.
        EXPECT_EQ(w.world->quality.level, c.level);
        EXPECT_EQ(w.builder().quality.level, c.level);
        EXPECT_DOUBLE_EQ(w.builder().streamer->load_radius_m, QualitySettings::for_level(c.level).load_radius_m);
        EXPECT_EQ(w.world->auto_quality_wanted(), c.watch);
    }
}

TEST(DistrictWorld, SlowFramesOfTheFirstSessionStepDownOnceAndPrintTheLine) {
    DistrictWorld w({"--quality=auto"}, true);
    // Taken before the watch runs, since the step-down to "low" halves the far plane and the check
    // below needs the old value.
    const float base_far = w.world->camera_rig->camera()->far_m;
    w.game->start_shift();
    ASSERT_TRUE(w.world->auto_quality_running());
    testing::internal::CaptureStdout();
    // The watch normally ends the loop itself. The limit of 200 frames makes a watch that never
    // decides fail the test instead of hanging it.
    for (int i = 0; i < 200 && w.world->auto_quality_running(); ++i)
        w.world->feed_frame_time(30.0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Comparing the whole output also proves that the line is printed once. Equal frames of 30.0
    // ms give an average of exactly that.
    EXPECT_EQ(out, "QUALITY auto low (avg 30.0 ms)\n");
    EXPECT_EQ(w.world->quality.level, "low");
    EXPECT_DOUBLE_EQ(w.builder().streamer->unload_radius_m, 450.0);
    EXPECT_FLOAT_EQ(w.world->camera_rig->camera()->far_m, base_far * 0.5f);
    // A later session of the same world is not watched.
    w.game->start_shift();
    EXPECT_FALSE(w.world->auto_quality_running());
}

TEST(DistrictWorld, APhoneWithTheSettingAutoStartsMobileAndStepsDownToMobileLow) {
    auto hub_owner = std::make_unique<FakeHub>();
    // The tree takes ownership of the hub below, so the plain pointer is kept to read the recorded
    // levels.
    FakeHub* hub = hub_owner.get();
    DistrictWorld w({}, true, std::move(hub_owner));
    EXPECT_EQ(w.world->quality.level, "mobile");
    // On a phone the setting "auto" is enough for the watch, with no command line flag, unlike on
    // a PC.
    EXPECT_TRUE(w.world->auto_quality_wanted());
    ASSERT_FALSE(hub->levels.empty());
    EXPECT_EQ(hub->levels.back(), "mobile");
    w.game->start_shift();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 200 && w.world->auto_quality_running(); ++i)
        w.world->feed_frame_time(40.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "QUALITY auto mobile_low (avg 40.0 ms)\n");
    // The step-down is passed on to the hub too, so the interface and the world stay on the same
    // level.
    EXPECT_EQ(hub->levels.back(), "mobile_low");
    EXPECT_DOUBLE_EQ(w.builder().streamer->load_radius_m, 330.0);
}

TEST(DistrictWorld, StartAtAPlaceOrLandmarkElseTheSpawnWithAWarning) {
    {
        // This world lives in its own block because flags and platform are global: destroyed any
        // later, it would reset those of the second world.
        DistrictWorld w({"--start-at=lm_marche"});
        const DistrictBuilder::Pose pose = w.builder().place_pose("lm_marche");
        EXPECT_LT(glm::distance(w.world->car->global_position(), pose.position), 1e-3f);
        // A start away from the spawn needs the same solid ground, so the chunk at the place has
        // to be finished during assembly.
        EXPECT_EQ(w.builder().chunk_state(w.builder().streamer->key_at(pose.position)), ChunkStreamer::State::SOLID);
    }
    kv::LogCapture log;
    DistrictWorld w({"--start-at=nulle_part"});
    EXPECT_TRUE(
        log.contains(kv::LogLevel::WARNING,
                     "WorldRoot: --start-at=nulle_part is not a place or landmark of this district, using the spawn"));
    // The same z as at the normal spawn: an unknown name gives a warning and does not stop the
    // world from being built.
    EXPECT_NEAR(w.world->car->global_position().z, 102.5f, 1e-3f);
}

TEST(DistrictWorld, TheShowcaseHidesCrowdsAndLeavingRestoresThePresetsFrameCap) {
    DistrictWorld w({"--quality=mobile"});
    ASSERT_EQ(kv::Platform::current().frame_rate_cap(), 30);
    const QualitySettings normal = QualitySettings::normal();
    w.world->enter_showcase();
    EXPECT_FALSE(w.builder().crowd_shown);
    // The menu's cap replaces the preset's 30 for as long as the showcase is shown.
    EXPECT_EQ(kv::Platform::current().frame_rate_cap(), WorldRoot::MENU_FPS_CAP);
    // A preset applied behind the menu only takes its cap (none: the one found at assembly) on leaving.
    w.world->apply_quality(&normal);
    EXPECT_EQ(kv::Platform::current().frame_rate_cap(), WorldRoot::MENU_FPS_CAP);
    w.world->leave_showcase();
    EXPECT_TRUE(w.builder().crowd_shown);
    // Not 30: the mobile preset was replaced behind the menu, and "normal" sets no cap, so the
    // value 0 from before assembly returns.
    EXPECT_EQ(kv::Platform::current().frame_rate_cap(), 0);
}

TEST(DistrictWorld, TrafficDrivesAroundTheCarAtThePresetsDensity) {
    DistrictWorld w({"--quality=mobile"});
    ASSERT_NE(w.world->traffic, nullptr);
    DistrictTraffic* traffic = w.world->traffic->district_traffic();
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->player(), w.world->car);
    EXPECT_EQ(w.world->traffic->agents, traffic->agents);
    EXPECT_EQ(traffic->current_target(), 9); // half of 18
    // The cars are already there before the first step, so the street does not start empty.
    EXPECT_EQ(traffic->active_count(), 9);
    w.world->enter_showcase();
    w.steps(1);
    // A quarter of 18 is 4.5, which gives 5. One step is enough for the target to change; the
    // number of active cars is not checked here.
    EXPECT_EQ(traffic->current_target(), 5); // a quarter behind the menu
    w.world->leave_showcase();
    // One second gives the traffic time to fill up again from the lower target to nine active
    // cars.
    w.steps(60);
    EXPECT_EQ(traffic->current_target(), 9);
    EXPECT_EQ(traffic->active_count(), 9);
}

} // namespace
} // namespace korvane
