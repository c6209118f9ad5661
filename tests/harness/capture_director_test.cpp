/*
 * Exercises the screenshot harness at two levels. Most tests call static functions with plain
 * values: they turn loosely typed words into a scenario, places and camera options, check output
 * paths, and compute camera poses and speed or route conditions. These need no scene and share no
 * state. One test runs a director inside a real scene tree, configured through environment
 * variables, which belong to the whole process and so are cleared before and after. Positions use
 * y as up, with the ground on x and z.
 */
#include "src/harness/capture_director.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"

namespace korvane {
namespace {

using CD = CaptureDirector;

TEST(CaptureDirector, ScenarioFollowsTheDistrictAndScenarioWords) {
    struct Case {
        const char* district;
        const char* scenario;
        CD::Scenario expected;
    };
    // A blank district gives DEFAULT whatever the scenario word says. With a district, the word is
    // trimmed and compared without case, and an empty or unknown one means PLACES. "storyboard"
    // shows that starting with a known word is not enough.
    const Case cases[] = {
        {"", "story", CD::Scenario::DEFAULT},   {"   ", "modes", CD::Scenario::DEFAULT},
        {"douala_b", "", CD::Scenario::PLACES}, {"x", "places", CD::Scenario::PLACES},
        {"x", " Story ", CD::Scenario::STORY},  {"x", "MODES_NAV", CD::Scenario::MODES},
        {"x", "modes", CD::Scenario::MODES},    {"x", "storyboard", CD::Scenario::PLACES},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CD::choose_scenario(c.district, c.scenario), c.expected) << c.district << "/" << c.scenario;
    EXPECT_DOUBLE_EQ(CD::wall_limit_s(CD::Scenario::PLACES, 0), 270.0);
    // Three places add 300 s to the base of 270, which is 100 s for each.
    EXPECT_DOUBLE_EQ(CD::wall_limit_s(CD::Scenario::PLACES, 3), 570.0);
    EXPECT_DOUBLE_EQ(CD::wall_limit_s(CD::Scenario::DEFAULT, 3), 540.0);
}

TEST(CaptureDirector, SimulatedWaitsLastTheirGameTimeAtAnyTimeScale) {
    // One fixed-rate tick is 1/60 s of game time whatever the scale: a wait below the
    // scale of 1 must not shrink (it did when ticks were counted from the real tick rate).
    EXPECT_EQ(CD::ticks_for(1.4), 84);
    // Seconds times 60: 0.25 s gives 15 ticks and 0.4 s gives 24.
    EXPECT_EQ(CD::ticks_for(0.25), 15);
    EXPECT_EQ(CD::ticks_for(0.4), 24);
    EXPECT_EQ(CD::ticks_for(0.0), 0);
    EXPECT_EQ(CD::ticks_for(-2.0), 0);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    // Like a negative time, it means no wait.
    EXPECT_EQ(CD::ticks_for(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(CaptureDirector, OutputStaysInsideTheScreensFolder) {
    std::string problem;
    EXPECT_EQ(CD::resolve_output(std::nullopt, "/game", &problem), "/game/docs/screens");
    // A blank value counts as unset and gives the default folder.
    EXPECT_EQ(CD::resolve_output(std::string(" "), "/game", &problem), "/game/docs/screens");
    EXPECT_EQ(CD::resolve_output(std::string("ci/default"), "/game", &problem), "/game/docs/screens/ci/default");
    EXPECT_EQ(CD::resolve_output(std::string("/game/docs/screens/x"), "/game", &problem), "/game/docs/screens/x");
    // Paths are judged after resolving the dots: in "a/../../b" the first ".." cancels "a" and the
    // second leaves the screens folder. "/game/docs" is refused because it is the parent of that
    // folder, not something inside it. A refusal is an empty optional, never a fallback to the
    // default folder.
    for (const char* bad : {"../elsewhere", "a/../../b", "/tmp/shots", "/game/docs"})
        EXPECT_FALSE(CD::resolve_output(std::string(bad), "/game", &problem).has_value()) << bad;
}

TEST(CaptureDirector, PlacesAreDistinctTrimmedAndInFirstOrder) {
    // Entries are trimmed before they are compared, so blank ones vanish and a repeated id keeps
    // the position of its first appearance.
    EXPECT_EQ(CD::parse_places(" spawn , ,lm_a,spawn,, node_12 ,lm_a"),
              (std::vector<std::string>{"spawn", "lm_a", "node_12"}));
    EXPECT_TRUE(CD::parse_places(" , ").empty());
    // Only plain file names can be known: the others are skipped whatever the test says.
    const CD::Split s =
        CD::split_known({"spawn", "gone", "../up", "a/b", "lm_a"}, [](const std::string& id) { return id != "gone"; });
    // The predicate says yes to "../up" and "a/b", yet both end up unknown, because the name check
    // does not depend on it. Both lists keep the input order.
    EXPECT_EQ(s.known, (std::vector<std::string>{"spawn", "lm_a"}));
    EXPECT_EQ(s.unknown, (std::vector<std::string>{"gone", "../up", "a/b"}));
}

TEST(CaptureDirector, NodeIdsAreDigitsAfterThePrefix) {
    struct Case {
        const char* id;
        int64_t node;
    };
    // -1 stands for "not a node id", which leaves 0 free as a valid node. Signs and trailing
    // characters are refused although the usual number parsers accept them, and leading zeros are
    // still decimal. Twenty nines exceed the int64_t maximum of about 9.2e18 and must give -1, not
    // a wrapped or clamped number. The trailing space in "node_1 " fails because this function
    // does not trim; parse_places does that earlier.
    const Case cases[] = {{"node_12", 12},
                          {"node_0", 0},
                          {"node_007", 7},
                          {"node_+12", -1},
                          {"node_-12", -1},
                          {"node_", -1},
                          {"node_1x", -1},
                          {"Node_12", -1},
                          {"spawn", -1},
                          {"node_1 ", -1},
                          {"node_123456789", 123456789},
                          {"node_99999999999999999999", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CD::node_id_of(c.id), c.node) << c.id;
}

TEST(CaptureDirector, ViewFractionAndTrafficWaitAreBounded) {
    EXPECT_EQ(CD::parse_view(" Aerial "), "aerial");
    EXPECT_EQ(CD::parse_view("air"), "street");
    struct Case {
        const char* text;
        double fraction;
        double wait;
    };
    // Both parsers read the same text but differ in limits and defaults. A fraction is held
    // between 0 and SHIFT_FRACTION_MAX, and falls back to 0.1; a wait is held between 0 and 120,
    // and falls back to 0. So "2" is capped as a fraction but kept as a wait. "nan" and "inf"
    // count as unreadable and give the default, where clamping alone would have turned "inf" into
    // the upper limit.
    const Case cases[] = {
        {"0.5", 0.5, 0.5},
        {"2", CD::SHIFT_FRACTION_MAX, 2.0},
        {"1", CD::SHIFT_FRACTION_MAX, 1.0},
        {"-1", 0.0, 0.0},
        {"abc", 0.1, 0.0},
        {"nan", 0.1, 0.0},
        {"inf", 0.1, 0.0},
        {"500", CD::SHIFT_FRACTION_MAX, 120.0},
        {"", 0.1, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CD::parse_fraction(c.text), c.fraction) << c.text;
        EXPECT_DOUBLE_EQ(CD::parse_traffic_wait(c.text), c.wait) << c.text;
    }
    EXPECT_LT(CD::parse_fraction("1"), 1.0); // a fraction of 1 would end the shift
}

TEST(CaptureDirector, CameraSpecMergesEntriesAndClampsOptions) {
    // Entries are separated by ";" and pairs by ",", with spaces and the case of keys ignored. The
    // two lm_a entries merge, so the second adds h without losing dist and az. The entry without
    // an id and the one without "=" must not stop the later ones from being read.
    const CD::CameraSpec spec = CD::parse_camera_spec(
        " lm_a = DIST:30 , az: 90 ; lm_a=h:12;;=dist:5; noeq; *=fov:5,look:2 ; b=fov:200,dist:0.2,car:0; "
        "bare= ; junk=dist,zoom:3,az:nan,h:inf,look:x");
    // Options come from the id's own entry first and from "*" for whatever it leaves out. Limits
    // apply to the merged result, so a value taken from "*" is clamped too.
    const std::optional<CD::CameraOptions> a = CD::camera_options(spec, "lm_a");
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->dist, 30.0);
    ASSERT_TRUE(a->az);
    EXPECT_DOUBLE_EQ(*a->az, 90.0);
    EXPECT_DOUBLE_EQ(a->h, 12.0);
    EXPECT_DOUBLE_EQ(a->look, 2.0); // from "*"
    EXPECT_DOUBLE_EQ(a->fov, 10.0); // "*" gives 5, raised to 10

    // The entry's own fov of 200 beats the 5 from "*" and is then lowered to 120, while dist 0.2
    // is raised to 1. car:0 has to survive as a real zero, not be taken for a missing value.
    const std::optional<CD::CameraOptions> b = CD::camera_options(spec, "b");
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->fov, 120.0);
    EXPECT_DOUBLE_EQ(b->dist, 1.0);
    EXPECT_DOUBLE_EQ(b->car, 0.0);

    // An entry without valid pairs still gives an orbit camera with the defaults.
    const CD::CameraSpec plain = CD::parse_camera_spec("bare=;junk=dist,zoom:3,az:nan,h:inf");
    for (const char* id : {"bare", "junk"}) {
        const std::optional<CD::CameraOptions> o = CD::camera_options(plain, id);
        ASSERT_TRUE(o) << id;
        EXPECT_DOUBLE_EQ(o->dist, CD::ORBIT_DIST_M);
        // The azimuth stays empty instead of becoming 0, since 0 is a real direction (the -z
        // side). A caller can therefore tell "not given" from a chosen one.
        EXPECT_FALSE(o->az);
        EXPECT_DOUBLE_EQ(o->h, CD::ORBIT_HEIGHT_M);
        EXPECT_DOUBLE_EQ(o->fov, CD::ORBIT_FOV_DEG);
        EXPECT_DOUBLE_EQ(o->alt, CD::AERIAL_HEIGHT_M);
    }
    // Ids keep their case; an id given nowhere (and no "*") has no custom camera.
    EXPECT_FALSE(CD::camera_options(plain, "BARE"));
    EXPECT_FALSE(CD::camera_options(plain, "other"));
    EXPECT_TRUE(CD::camera_options(spec, "other")); // "*" applies to every place
}

TEST(CaptureDirector, OrbitAndAerialCamerasFollowTheAzimuthConvention) {
    // Heights are added to the ground height of 1: the eye is at 1 + 6 = 7 and the target at 1 + 2
    // = 3. The distance of 45 is measured along the ground, so z is 20 - 45 = -25.
    const CD::Look north = CD::orbit_transform({10.f, 20.f}, 1.0, 45.0, 0.0, 6.0, 2.0);
    EXPECT_NEAR(north.eye.x, 10.f, 1e-4f);
    EXPECT_NEAR(north.eye.y, 7.f, 1e-4f);
    EXPECT_NEAR(north.eye.z, -25.f, 1e-4f); // 0 degrees: on the -z side
    EXPECT_NEAR(north.target.y, 3.f, 1e-4f);
    const CD::Look east = CD::orbit_transform({0.f, 0.f}, 0.0, 10.0, 90.0, 0.0, 0.0);
    EXPECT_NEAR(east.eye.x, 10.f, 1e-4f);
    EXPECT_NEAR(east.eye.z, 0.f, 1e-4f);
    // Bearings use the same convention as the orbit azimuth: 0 towards -z, 90 towards +x, 180
    // towards +z and 270 towards -x.
    EXPECT_NEAR(CD::bearing_deg({0.f, 0.f}, {10.f, 0.f}), 90.0, 1e-9);
    EXPECT_NEAR(CD::bearing_deg({0.f, 0.f}, {0.f, 10.f}), 180.0, 1e-9);
    EXPECT_NEAR(CD::bearing_deg({0.f, 0.f}, {-10.f, 0.f}), 270.0, 1e-9);
    // A car heading h faces (-sin h, -cos h).
    const double yaw = CD::yaw_towards({0.f, 0.f}, {10.f, 0.f}, 0.5);
    // Checked through sine and cosine, so a yaw that differs by a whole turn passes as well.
    EXPECT_NEAR(-std::sin(yaw), 1.0, 1e-9);
    EXPECT_NEAR(-std::cos(yaw), 0.0, 1e-9);
    // At 2 units the target is too close to give a useful direction, so the fallback yaw of 0.5
    // comes back unchanged.
    EXPECT_DOUBLE_EQ(CD::yaw_towards({0.f, 0.f}, {2.f, 0.f}, 0.5), 0.5);
    const CD::Look top = CD::aerial_transform({5.f, 1.f, 5.f}, 180.0);
    EXPECT_NEAR(top.eye.y, 181.f, 1e-4f);
    // Looking straight down, the view direction is parallel to the y axis, and a look-at matrix
    // cannot be built with y as its up vector. Taking -z keeps azimuth 0 at the top of the
    // picture.
    EXPECT_EQ(top.up, glm::vec3(0.f, 0.f, -1.f));
    // A distance of 0 puts the orbit eye right above its target, so this function needs the same
    // change of up vector.
    const CD::Look straight_down = CD::orbit_transform({0.f, 0.f}, 0.0, 0.0, 0.0, 10.0, 0.0);
    EXPECT_EQ(straight_down.up, glm::vec3(0.f, 0.f, -1.f));
}

TEST(CaptureDirector, FreeViewSearchTakesTheFirstClearAzimuthElseMovesIn) {
    // Candidates fan out in 20 degree steps, alternating to either side of the wanted azimuth and
    // wrapping at 360: 350, then 10, then 330. 360 / 20 gives 18 of them, ending with the opposite
    // side at 170.
    const std::vector<double> az = CD::azimuth_candidates(350.0);
    ASSERT_EQ(az.size(), 18u);
    EXPECT_DOUBLE_EQ(az[0], 350.0);
    EXPECT_DOUBLE_EQ(az[1], 10.0);
    EXPECT_DOUBLE_EQ(az[2], 330.0);
    EXPECT_DOUBLE_EQ(az.back(), 170.0);

    // The callback returns the free distance along an azimuth. From 0 the order is 0, 20, 340; the
    // first two are free for only 10, and 340 offers 50, enough for the wanted 45, so the distance
    // is not shortened.
    const CD::Orbit clear = CD::pick_orbit(0.0, 45.0, [](double a, double) { return a == 340.0 ? 50.0 : 10.0; });
    EXPECT_TRUE(clear.clear);
    EXPECT_DOUBLE_EQ(clear.az_deg, 340.0);
    EXPECT_DOUBLE_EQ(clear.dist_m, 45.0);

    // No azimuth reaches 45, so the one with the longest free distance wins, and the camera stops
    // 2 short of the obstacle: 30 - 2 = 28. The result never drops below 8, unless the wanted
    // distance is itself smaller, as with 6 below.
    const CD::Orbit blocked = CD::pick_orbit(0.0, 45.0, [](double a, double) { return a == 40.0 ? 30.0 : 5.0; });
    EXPECT_FALSE(blocked.clear);
    EXPECT_DOUBLE_EQ(blocked.az_deg, 40.0);
    EXPECT_DOUBLE_EQ(blocked.dist_m, 28.0);
    EXPECT_DOUBLE_EQ(CD::pick_orbit(0.0, 45.0, [](double, double) { return 1.0; }).dist_m, 8.0);
    EXPECT_DOUBLE_EQ(CD::pick_orbit(0.0, 6.0, [](double, double) { return 1.0; }).dist_m, 6.0); // never beyond dist
    // Only the aerial view adds a suffix here; the street view keeps the bare id, so both pictures
    // of one place can sit in the same folder.
    EXPECT_EQ(CD::png_name("lm_a", "aerial"), "lm_a_aerial.png");
    EXPECT_EQ(CD::png_name("spawn", "street"), "spawn.png");
}

TEST(CaptureDirector, ModesTakeOnlyLongCrossDistrictOffers) {
    // The largest double below the minimum. It must be refused, so the comparison cannot have any
    // tolerance.
    const double just_short = std::nextafter(CD::MODES_OFFER_MIN_ROUTE_M, 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* pickup;
        const char* dest;
        double route_m;
        bool taken;
    };
    // NaN must be refused, which works when the test asks for "at least the minimum"; asking
    // whether the route is "shorter than the minimum" is false for NaN and would let it in. An
    // empty pickup counts as different from any named district.
    const Case cases[] = {
        {"akwa", "bonadouma", 900.0, true}, {"akwa", "bonadouma", just_short, false},
        {"akwa", "akwa", 5000.0, false},    {"akwa", "bonadouma", nan, false},
        {"", "akwa", 1200.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CD::is_cross_district_offer(c.pickup, c.dest, c.route_m), c.taken)
            << c.pickup << " -> " << c.dest << " " << c.route_m;
}

TEST(CaptureDirector, AtSpeedNeedsSpeedWindowAndRouteTogether) {
    // All three numbers sit exactly on their limits, so the limits are inclusive. Each of the next
    // three cases takes one value just below its limit while the others stay high enough, which
    // shows that none can make up for another.
    EXPECT_TRUE(CD::is_at_speed(15.0, 480.0, true, 450.0));
    EXPECT_FALSE(CD::is_at_speed(std::nextafter(15.0, 0.0), 480.0, true, 450.0));
    EXPECT_FALSE(CD::is_at_speed(20.0, std::nextafter(480.0, 0.0), true, 900.0));
    EXPECT_FALSE(CD::is_at_speed(20.0, 600.0, true, std::nextafter(450.0, 0.0)));
    EXPECT_FALSE(CD::is_at_speed(20.0, 600.0, false, 900.0)); // a stale length without a route
    EXPECT_FALSE(CD::is_at_speed(std::numeric_limits<double>::quiet_NaN(), 600.0, true, 900.0));
    // The fast phases step 48 times a frame at most, the normal scale keeps the engine's 8.
    EXPECT_EQ(CD::max_steps_for_scale(4.0), 48);
    // A scale of 1 or less keeps 8; it is not reduced in proportion for slow motion.
    EXPECT_EQ(CD::max_steps_for_scale(1.0), 8);
    EXPECT_EQ(CD::max_steps_for_scale(0.5), 8);
}

// The smallest entry the director can be set up with: a node, so that it can live in the tree, and
// a harness interface whose missing world makes the boot check fail.
struct NoWorldEntry : kv::Node, HarnessEntry {
    NoWorldEntry() : kv::Node("Main") {}
    kv::Node* world() const override { return nullptr; }
};

TEST(CaptureDirector, KeepsItsFrameGoingWhileTheGameIsPausedAndFailsOnlyOnce) {
    for (const char* name : {"SCREENSHOT_DIR", "SCREENSHOT_DISTRICT", "SCREENSHOT_SCENARIO", "CAPTURE_SKIP_RIDE"})
        unsetenv(name);
    // Every scenario, the story and the modes too, runs while the tree is paused and ends
    // with its one reason instead of a picture of nothing.
    for (const char* scenario : {"", "story", "modes"}) {
        // The empty scenario leaves both variables unset and runs the default one. The others need
        // a district too, because a blank district would select DEFAULT again.
        if (*scenario) {
            setenv("SCREENSHOT_DISTRICT", "douala_b", 1);
            setenv("SCREENSHOT_SCENARIO", scenario, 1);
        }
        // A new tree for each scenario, so the failure and the frame count of one run do not carry
        // over to the next.
        kv::SceneTree tree;
        auto* entry = tree.root()->add_new_child<NoWorldEntry>();
        auto* director = entry->add_new_child<CaptureDirector>();
        tree.set_paused(true); // the wall-clock guard must still look at every frame
        // Capturing begins before setup(), so the failure line is caught whether it is printed
        // there or during a later frame.
        testing::internal::CaptureStdout();
        director->setup(*entry);
        for (int i = 0; i < 4; ++i)
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        const std::string out = testing::internal::GetCapturedStdout();
        // The counter reaches all four frames although the run has failed, so neither the pause
        // nor the failure stops the director from being processed.
        EXPECT_EQ(director->frame_count(), 4u) << scenario;
        EXPECT_TRUE(director->failed()) << scenario;
        EXPECT_FALSE(director->busy()) << scenario;
        // Comparing the whole output, not searching in it, proves that the reason is printed once
        // over four frames and that nothing else is.
        EXPECT_EQ(out, "CAPTURE_FAIL boot has no world\n") << scenario;
    }
    // Later tests in this process would otherwise inherit the last scenario.
    for (const char* name : {"SCREENSHOT_DISTRICT", "SCREENSHOT_SCENARIO"})
        unsetenv(name);
}

TEST(CaptureDirector, FixedPosesBelongToTheWorldThatRuns) {
    // No spawn pose means the grid world, which has its own fixed street positions.
    const CD::FixedPoses grid = CD::fixed_poses(std::nullopt);
    EXPECT_EQ(grid.market.position, glm::vec3(-135.f, 0.05f, -97.5f));
    EXPECT_EQ(grid.dusk.position, glm::vec3(-140.f, 0.05f, 102.5f));
    EXPECT_NEAR(-std::sin(grid.market.yaw), 1.0, 1e-9); // facing +x
    // A district has its own coordinates: the grid's streets would put the car anywhere.
    const CD::Pose spawn{{-370.7f, 0.05f, 299.7f}, 2.44};
    const CD::FixedPoses district = CD::fixed_poses(spawn);
    EXPECT_EQ(district.market.position, spawn.position);
    EXPECT_EQ(district.dusk.position, spawn.position);
    EXPECT_DOUBLE_EQ(district.market.yaw, spawn.yaw);
    // The dusk pose faces the opposite way from spawn: the cosine of half a turn is -1. Comparing
    // cosines accepts any whole turns added to the yaw.
    EXPECT_NEAR(std::cos(district.dusk.yaw - spawn.yaw), -1.0, 1e-9);
}

} // namespace
} // namespace korvane
