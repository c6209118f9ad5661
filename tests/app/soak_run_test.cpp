// The soak run: its pure steps (tour, growth, lines, screenshot folder) and whole soaks driven
// by the autopilot on the small district, with places of its own for the start and the tour.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/app/autopilot_check.h"
#include "src/app/cli_flags.h"
#include "src/app/entry_script.h"
#include "src/app/soak_run.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/district/district_data.h"
#include "src/district/district_session.h"
#include "src/district/place_catalog.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"
#include "tests/fixtures/small_district.h"

namespace korvane {
namespace {

using Sample = SoakRun::Sample;

// Builds samples from (time, total MB) pairs. The total is split 3:1 over the two memory fields,
// so 100 becomes 75 static and 25 video and the two add up to the number in the table; the other
// fields keep their defaults.
std::vector<Sample> samples_of(const std::vector<std::pair<double, double>>& t_mb) {
    std::vector<Sample> out;
    for (const auto& [t, mb] : t_mb) {
        Sample s;
        s.t = t;
        s.static_mb = mb * 0.75;
        s.vmem_mb = mb * 0.25;
        out.push_back(s);
    }
    return out;
}

TEST(SoakRunSteps, GrowthComparesTheBaselineOrTheEarlyAndLateWindows) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> samples;
        double growth;
    };
    // In the 300 s run, (102 - 100) / 100 gives 2 %: the sample at 60 s and the spike of 300
    // between the two ends do not count. In the first 1500 s run the early peak is the 120 at 900
    // s, the late one 132, so 12 / 120 gives 10 %; the 500 at 60 s is left out as warm-up. In the
    // last, 200 falls to 180, which shows that a negative growth is kept and not clamped to 0.
    const Case cases[] = {
        {"one sample", {{60, 100}}, 0.0},
        {"a 300 s run: the sample at 120 s against the last",
         {{60, 50}, {120, 100}, {180, 300}, {240, 90}, {300, 102}},
         2.0},
        {"nothing from 120 s on before the last", {{60, 100}, {120, 130}}, 0.0},
        // A 1500 s run: the late window starts at 900 s but holds only samples after it.
        {"a 1500 s run: the early and late peaks",
         {{60, 500}, {120, 100}, {600, 110}, {900, 120}, {960, 125}, {1200, 132}, {1500, 126}},
         10.0},
        {"a 1500 s run whose late samples are all lower", {{120, 100}, {900, 200}, {960, 150}, {1500, 180}}, -10.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SoakRun::soak_growth_pct(samples_of(c.samples)), c.growth, 1e-9) << c.what;
}

TEST(SoakRunSteps, TourPlacesComeFromTheEnvironmentTrimmedElseTheStadium) {
    struct Case {
        std::optional<std::string> env;
        std::vector<std::string> places;
    };
    // Blanks and tabs around an id are trimmed and empty items dropped. A list with nothing left,
    // such as commas alone, counts as unset and falls back to the default place.
    const Case cases[] = {
        {std::nullopt, {"lm_stade_reunification"}},
        {"", {"lm_stade_reunification"}},
        {",, ,", {"lm_stade_reunification"}},
        {" p_a ,,p_b\t", {"p_a", "p_b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoakRun::soak_tour_places(c.env), c.places) << c.env.value_or("(unset)");
}

TEST(SoakRunSteps, LinesAndResultKeepTheirFormat) {
    Sample s;
    // The values sit on rounding edges. 599.996 must read 600, and 104.25, an exact tie in binary,
    // prints as 104.2.
    s.t = 599.996;
    s.static_mb = 104.25;
    s.vmem_mb = 12.0;
    s.chunks = 21;
    s.activations = 94;
    s.max_build_ms = 5.64;
    s.objects = 772;
    s.nodes = 770;
    s.orphans = 2;
    s.resources = 310;
    EXPECT_EQ(SoakRun::soak_line(s) + SoakRun::soak_counts_suffix(s),
              "SOAK t=600 static_mb=104.2 vmem_mb=12.0 chunks=21 activations=94 max_build_ms=5.6 objects=772 "
              "nodes=770 orphans=2 resources=310");
    // 5.85 must become 5.9 although its nearest double lies slightly under the half, so a bare
    // %.1f, which gives 5.8, would not pass: the value has to be rounded before it is printed.
    EXPECT_EQ(SoakRun::soak_result_json({0.4449, 5.85, 3, 15, 61.26, 40.04, 17}),
              "{\"growth_pct\":0.44,\"max_build_ms\":5.9,\"legs\":3,\"holes\":15,\"heap_mb\":61.3,"
              "\"heap_free_mb\":40.0,\"traffic_agents\":17}");
    // A tiny negative growth must print as 0.00, without a minus sign. The three values left out
    // of the braces are expected to read as zero.
    EXPECT_EQ(SoakRun::soak_result_json({-0.001, 0.0, 1, 0}),
              "{\"growth_pct\":0.00,\"max_build_ms\":0.0,\"legs\":1,\"holes\":0,\"heap_mb\":0.0,"
              "\"heap_free_mb\":0.0,\"traffic_agents\":0}");
    EXPECT_EQ(SoakRun::keys_text({{3, -2}, {4, -2}}), "[(3, -2), (4, -2)]");
    // The distance is rounded to whole metres and padded to five digits, so the file names sort in
    // driving order.
    EXPECT_EQ(SoakRun::shot_name(199.6), "leg1_00200m.png");
}

TEST(SoakRunSteps, ScreenshotsStayInsideTheGamesOutputFolder) {
    const std::string root = "/games/korvane/docs/screens";
    struct Case {
        std::optional<std::string> asked;
        std::optional<std::string> folder;
    };
    // A relative name is taken under the root and loses its trailing slash; an absolute path
    // passes only if it lies inside the root. The "screens2" case guards against a bare text
    // prefix test: it begins with the root's text but is a sibling folder.
    const Case cases[] = {
        {std::nullopt, root + "/soak"},
        {"", root + "/soak"},
        {"night", root + "/night"},
        {"night/run2/", root + "/night/run2"},
        {root + "/abs", root + "/abs"},
        {".", root},
        {"..", std::nullopt},
        {"night/../../x", std::nullopt},
        {"../screens/soak", std::nullopt}, // no "..", even one that would come back in
        {"/tmp/shots", std::nullopt},
        {"/games/korvane/docs/screens2", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(SoakRun::shots_folder(c.asked, root, &problem), c.folder) << c.asked.value_or("(unset)");
        // The reason is filled in exactly when the folder is refused, so a caller can rely on
        // either one.
        EXPECT_EQ(problem.empty(), c.folder.has_value()) << problem;
    }
}

TEST(SoakRunSteps, MissingChunksAreTheUnloadedOnesOfTheBundleAroundTheCar) {
    test::SmallDistrict district;
    kv::SceneTree tree;
    auto* builder = tree.root()->add_new_child<DistrictBuilder>();
    builder->set_stages(test::test_stages());
    ASSERT_TRUE(builder->build(district.dir(), 1));
    const glm::vec3 corner(100.f, 0.f, 100.f); // chunk (0, 0): the bundle has no chunk west or north of it
    // Of the nine chunks in the block around (0, 0), the five with a negative index are not in the
    // bundle and must not be reported, which leaves four.
    EXPECT_EQ(SoakRun::soak_missing_chunks(builder, corner), (std::vector<ChunkKey>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    builder->load_around(corner);
    EXPECT_TRUE(SoakRun::soak_missing_chunks(builder, corner).empty());
    // Without a builder nothing counts as missing, so the call needs no check before it.
    EXPECT_TRUE(SoakRun::soak_missing_chunks(nullptr, corner).empty());
}

// --- whole soaks ---

// The environment of the run, in place of the process's.
struct EnvPlatform : kv::HeadlessPlatform {
    // A name that is not in this map reads as unset, with no fallback to the real environment, so
    // variables set on the machine cannot change a soak.
    std::map<std::string, std::string> env;
    std::optional<std::string> get_env(const std::string& name) const override {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    }
};

// The small district with places for the soak: two in "bonaberi" (the westernmost at the
// spawn), the stadium 200 m east of it, and a place right beside the start.
struct SoakDistrict {
    test::SmallDistrict d;
    SoakDistrict() {
        // Adds one place to the manifest in memory. The builder reads the bundle from its folder,
        // so the write after the last place is what makes them count.
        auto place = [&](const char* id, const char* district, float x, float z, int node) {
            d.w.manifest["places"].push_back({{"id", id},
                                              {"name", 0},
                                              {"kind", "shop"},
                                              {"district", district},
                                              {"x", x},
                                              {"z", z},
                                              {"access_node", node},
                                              {"landmark", ""}});
        };
        place("pl_east", "bonaberi", 700.f, 300.f, test::SmallDistrict::grid_node(3, 1));
        place("pl_west", "bonaberi", 104.f, 96.f, test::SmallDistrict::grid_node(0, 0));
        place("lm_stade_reunification", "centre", 300.f, 96.f, test::SmallDistrict::grid_node(1, 0));
        // Six metres from pl_west and on the same access node, but in another district, so it can
        // serve as a tour stop next to the start without being a candidate for the start itself.
        place("pl_beside", "centre", 110.f, 96.f, test::SmallDistrict::grid_node(0, 0));
        d.w.write();
    }
};

// One whole soak, run to its end inside the constructor; the tests then only read the exit code,
// the captured output and the log. The district must stay declared before temp_root, whose
// initializer uses its folder.
struct Soak {
    SoakDistrict district;
    EnvPlatform platform;
    kv::SceneTree tree;
    EntryScript* entry = nullptr;
    std::string out;
    kv::LogCapture log;
    std::string temp_root = kv::str_format("%s/soak_root", district.d.dir().c_str());

    // The environment, arguments, platform, scenes and district factory must be in place before
    // the entry node is added, because the world already exists when after_begin is called. That
    // hook runs before the first step, so it can alter the world before anything has moved or
    // streamed.
    Soak(double seconds, std::map<std::string, std::string> env, const std::function<void(Soak&)>& after_begin = {}) {
        platform.env = std::move(env);
        kv::set_resource_root(temp_root);
        CliFlags::set_test_args({"--autopilot", "--mode=free", kv::str_format("--soak=%g", seconds),
                                 "--district-path=" + district.d.dir()});
        kv::Platform::install(&platform);
        WorldRoot::register_scenes(tree.registry());
        DistrictLink::set_factory(DistrictSession::factory());
        tree.root()->add_child(std::make_unique<GameState>());
        testing::internal::CaptureStdout();
        entry = static_cast<EntryScript*>(tree.root()->add_child(std::make_unique<EntryScript>()));
        if (after_begin) after_begin(*this);
        // A minute of game time beyond the soak is plenty for its verdict.
        for (int i = 0; i < int((seconds + 60.0) * 60.0) && !tree.quit_requested(); ++i) {
            // Time is simulated in fixed steps of 1/60 s, physics before the frame, so the run
            // does not depend on the machine's speed. A 600 s soak gets at most 39600 steps; one
            // that never asks to quit stops there.
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        }
        out = testing::internal::GetCapturedStdout();
    }
    // The installed platform is a member of this object, so the global pointer has to be cleared
    // here, before the members are destroyed. The arguments and the resource root are global too
    // and would carry over into the next test.
    ~Soak() {
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
        kv::set_resource_root("");
    }
    // Searches the captured output, which is filled only once the run is over; called from
    // after_begin it would find nothing.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& l : kv::split(out, '\n'))
            if (kv::starts_with(l, prefix)) found.push_back(l);
        return found;
    }
    std::vector<int> sample_times() const {
        std::vector<int> ts;
        // The prefix is seven characters long, and stoi stops at the blank after the number: "SOAK
        // t=600 static_mb=..." gives 600.
        for (const std::string& l : lines("SOAK t="))
            ts.push_back(std::stoi(l.substr(7)));
        return ts;
    }
};

TEST(SoakRunWhole, DrivesTheTourSamplingEveryMinuteAndEndsWithItsResult) {
    struct Case {
        double seconds;
        std::vector<int> times;
    };
    // The end of the run is sampled as well: 630 s adds a last sample off the minute grid, while
    // at 600 s the end falls on the grid and must not give a second one.
    const Case cases[] = {
        {600, {60, 120, 180, 240, 300, 360, 420, 480, 540, 600}},
        {630, {60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 630}},
    };
    for (const Case& c : cases) {
        // Screenshots asked for on a headless display: one warning, then the soak goes on.
        Soak soak(c.seconds, {{"SOAK_SHOTS", "1"}});
        SCOPED_TRACE(soak.out);
        EXPECT_EQ(soak.tree.exit_code(), 0);
        EXPECT_EQ(soak.lines("SOAK start"),
                  (std::vector<std::string>{kv::str_format(
                      "SOAK start place=pl_west tour=lm_stade_reunification,pl_west seconds=%.0f", c.seconds)}));
        EXPECT_EQ(soak.sample_times(), c.times);
        const auto legs = soak.lines("SOAK_LEG ");
        // The next checks index the first two legs, so a shorter run has to stop the test here.
        ASSERT_GE(legs.size(), 2u);
        EXPECT_TRUE(kv::starts_with(legs[0], "SOAK_LEG 1 ")) << legs[0];
        EXPECT_TRUE(kv::ends_with(legs[0], " next=pl_west")) << legs[0];
        EXPECT_TRUE(kv::starts_with(legs[1], "SOAK_LEG 2 ")) << legs[1];
        // The start place closes the tour, and after it the tour begins again with its first stop.
        EXPECT_TRUE(kv::ends_with(legs[1], " next=lm_stade_reunification")) << legs[1];
        const auto result = soak.lines("SOAK_RESULT ");
        ASSERT_EQ(result.size(), 1u);
        // The leg count in the result must agree with the number of leg lines printed.
        EXPECT_NE(result[0].find(kv::str_format(",\"legs\":%zu,\"holes\":0,\"heap_mb\":", legs.size())),
                  std::string::npos)
            << result[0];
        EXPECT_TRUE(soak.lines("SOAK_SHOT ").empty());
        int warnings = 0;
        for (const kv::LogCapture::Entry& e : soak.log.entries())
            if (e.text.find("the viewport has no image (headless display?)") != std::string::npos) ++warnings;
        EXPECT_EQ(warnings, 1);
        EXPECT_TRUE(soak.lines("SOAK_HOLE").empty());
    }
}

TEST(SoakRunWhole, AnUnknownTourPlaceFailsAtOnceWithItsEscapedReason) {
    // The second id holds a real control character, which the message must show as the four
    // visible characters \x01. The reason lists the whole tour asked for, including pl_east, which
    // does exist.
    Soak soak(600, {{"SOAK_TOUR", "pl_east,no\x01where"}});
    EXPECT_EQ(soak.tree.exit_code(), AutopilotCheck::EXIT_SOAK);
    EXPECT_TRUE(soak.lines("SOAK start").empty());
    EXPECT_EQ(soak.lines("SOAK_FAIL"), (std::vector<std::string>{"SOAK_FAIL the district has no place in bonaberi or "
                                                                 "lacks one of pl_east, no\\x01where (start place "
                                                                 "'pl_west')"}));
}

TEST(SoakRunWhole, HolesAreCountedEverySecondButOnlyTenArePrinted) {
    // Holes are counted at the whole seconds 1 to 15, hence the 15 in the result; the extra half
    // second keeps the last check clear of the end of the run. The stop beside the start keeps the
    // car near chunk (0, 0).
    Soak soak(15.5, {{"SOAK_TOUR", "pl_beside"}}, [](Soak& s) {
        // Stream almost nothing: every chunk around the car goes away.
        auto* world = dynamic_cast<WorldRoot*>(s.entry->world());
        // A failed assertion leaves only this lambda; the soak itself would still run on.
        ASSERT_NE(world, nullptr);
        world->district_builder->streamer->load_radius_m = 1.0;
        world->district_builder->streamer->unload_radius_m = 2.0;
    });
    SCOPED_TRACE(soak.out);
    const auto holes = soak.lines("SOAK_HOLE ");
    ASSERT_EQ(holes.size(), size_t(SoakRun::SOAK_HOLE_LINES));
    EXPECT_TRUE(kv::starts_with(holes[0], "SOAK_HOLE t=1 car=(")) << holes[0];
    EXPECT_NE(holes[0].find(" chunk=(0, 0) missing=["), std::string::npos) << holes[0];
    const auto result = soak.lines("SOAK_RESULT ");
    ASSERT_EQ(result.size(), 1u);
    // The total goes on counting after the printed lines have reached their limit.
    EXPECT_NE(result[0].find(",\"holes\":15,\"heap_mb\":"), std::string::npos) << result[0];
}

} // namespace
} // namespace korvane
