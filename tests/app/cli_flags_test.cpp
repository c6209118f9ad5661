/*
 * Checks how a list of command-line switches becomes a CliFlags record, with its fields, its
 * warnings and the values derived from them. The main test is a table: each row applies its
 * expected changes to a default record, and the parsed record must equal it as a whole, so a field
 * that changes by surprise fails the row too. The fixture writes two small district bundles to a
 * temporary folder and points the parser at it before each test. That folder setting and the test
 * arguments are static state of CliFlags, so both are cleared after each test.
 */
#include "src/app/cli_flags.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

using korvane::CliFlags;

namespace {

// Used for the failure text of the table. A field left out here would make two unequal records
// print alike, so a new field belongs in this list.
std::string describe(const CliFlags& f) {
    std::ostringstream o;
    o << "autopilot=" << f.autopilot << " shift=" << f.shift_seconds << " seed=" << f.world_seed
      << " time_scale=" << f.time_scale << " capture=" << f.capture << " stats=" << f.print_stats << " brand='"
      << f.brand_path << "' delay=" << f.start_delay << " hold=" << f.end_hold << " district='" << f.district
      << "' path='" << f.district_path << "' start_at='" << f.start_at << "' quality='" << f.quality << "'/"
      << f.quality_given << " mode='" << f.mode << "' service=" << f.service_seconds << " soak=" << f.soak
      << " profile='" << f.profile << "' ui_scale=" << f.ui_scale << " text='" << f.text_size
      << "' insets=" << f.insets_pct[0] << "," << f.insets_pct[1] << "," << f.insets_pct[2] << "," << f.insets_pct[3]
      << "/" << f.insets_given << " notch=" << f.notch << " touch=" << f.touch << " settings='" << f.settings
      << "' menu_world='" << f.menu_world << "' screens=" << f.ui_screens << " sweep=" << f.ui_sweep << " warnings=[";
    for (const auto& w : f.warnings)
        o << "\n  " << w;
    o << "]";
    return o.str();
}

class CliFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test's name go into the folder name, so the tests of this suite do not
        // share one.
        dir_ = std::filesystem::temp_directory_path() /
               ("korvane_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "akwa_2");
        std::ofstream(dir_ / "akwa_2" / "manifest.json") << "{}";
        // Has a manifest just as akwa_2 does, yet the table expects it to be refused: a bundle on
        // disk is not enough to make a name valid.
        std::filesystem::create_directories(dir_ / "Bonanjo");
        std::ofstream(dir_ / "Bonanjo" / "manifest.json") << "{}";
        CliFlags::set_districts_dir(dir_.string());
    }
    void TearDown() override {
        CliFlags::set_districts_dir("");
        CliFlags::set_test_args({});
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the tear-down.
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

struct Case {
    std::vector<std::string> args;
    std::function<void(CliFlags&)> expect; // applied to a default record
};

const char* const SEED_W = "ignored %s (a non-negative integer is expected)";

std::string w(const char* fmt, const std::string& arg) {
    // Fills in the first %s alone. A format without one would make replace throw, as find returns
    // npos.
    std::string out = fmt;
    out.replace(out.find("%s"), 2, arg);
    return out;
}

} // namespace

TEST_F(CliFlagsTest, EachArgumentListGivesItsFieldsAndWarnings) {
    const std::string district_w =
        "ignored --district=Douala_B (douala_b, grid or a district that has a bundle under " + dir_.string() +
        " is expected)";
    const std::vector<Case> cases = {
        {{}, [](CliFlags&) {}},
        {{"--seed=0"}, [](CliFlags&) {}},
        {{"--seed=+5"}, [](CliFlags& f) { f.world_seed = 5; }},
        {{"--seed=5=6"}, [](CliFlags& f) { f.world_seed = 5; }},
        {{"--seed=-3"}, [](CliFlags& f) { f.warnings = {w(SEED_W, "--seed=-3")}; }},
        {{"--seed=abc"}, [](CliFlags& f) { f.warnings = {w(SEED_W, "--seed=abc")}; }},
        {{"--seed=123456789012345678901234567890"},
         [](CliFlags& f) { f.warnings = {w(SEED_W, "--seed=123456789012345678901234567890")}; }},
        {{"--seed=7", "--seed=x"},
         [](CliFlags& f) {
             // A refused value does not reset the switch: the 7 given before it stays.
             f.world_seed = 7;
             f.warnings = {w(SEED_W, "--seed=x")};
         }},
        {{"--seed=7", "--seed=9"}, [](CliFlags& f) { f.world_seed = 9; }},
        {{"--time-scale=100"},
         [](CliFlags& f) {
             // Too large a scale is brought down to 64 with a warning, while values under 1 are
             // ignored in a row further down.
             f.time_scale = 64.0;
             f.warnings = {"clamped --time-scale=100 to 64 (the largest time scale)"};
         }},
        {{"--time-scale=64"}, [](CliFlags& f) { f.time_scale = 64.0; }},
        {{"--time-scale=2.5e0"}, [](CliFlags& f) { f.time_scale = 2.5; }},
        {{"--time-scale=0.5", "--time-scale=1e400", "--time-scale=nan", "--time-scale=inf", "--time-scale=.5"},
         [](CliFlags& f) {
             // 1e400 overflows a double, and nan and inf are refused like the numbers under 1. No
             // value is left to apply, so time_scale keeps its default.
             const char* m = "ignored %s (a number of at least 1 is expected)";
             f.warnings = {w(m, "--time-scale=0.5"), w(m, "--time-scale=1e400"), w(m, "--time-scale=nan"),
                           w(m, "--time-scale=inf"), w(m, "--time-scale=.5")};
         }},
        {{"--shift-seconds=90", "--shift-seconds=0"},
         [](CliFlags& f) {
             f.shift_seconds = 90.0;
             f.warnings = {"ignored --shift-seconds=0 (a positive number of seconds is expected)"};
         }},
        {{"--start-delay=3", "--end-hold=0", "--service-seconds=120", "--soak=-1"},
         [](CliFlags& f) {
             // The zero hold is accepted without a warning, and the expected record leaves
             // end_hold at its default.
             f.start_delay = 3.0;
             f.service_seconds = 120.0;
             f.warnings = {"ignored --soak=-1 (a number of seconds of at least 0 is expected)"};
         }},
        // No switch can make a scripted run endless: a longer value is ignored aloud.
        {{"--shift-seconds=86400", "--start-delay=3600", "--end-hold=3600", "--service-seconds=86400", "--soak=86400"},
         [](CliFlags& f) {
             // The limits themselves are allowed, 86400 seconds for the runs and 3600 for the
             // waits; the next row goes past them and keeps the defaults.
             f.shift_seconds = f.service_seconds = f.soak = 86400.0;
             f.start_delay = f.end_hold = 3600.0;
         }},
        {{"--shift-seconds=1e20", "--start-delay=3601", "--end-hold=1e300", "--service-seconds=86401", "--soak=1e9"},
         [](CliFlags& f) {
             f.warnings = {"ignored --shift-seconds=1e20 (at most 86400 seconds are allowed)",
                           "ignored --start-delay=3601 (at most 3600 seconds are allowed)",
                           "ignored --end-hold=1e300 (at most 3600 seconds are allowed)",
                           "ignored --service-seconds=86401 (at most 86400 seconds are allowed)",
                           "ignored --soak=1e9 (at most 86400 seconds are allowed)"};
         }},
        // A value cannot forge a line of its own on the terminal.
        {{"--mode=x\nSMOKE_RESULT {}", "--seed=1\r\x1b[2K", "--bogus\n"},
         [](CliFlags& f) {
             // Newline, carriage return and escape are written out as visible text, so each
             // warning stays on one line.
             f.warnings = {"ignored --mode=x\\nSMOKE_RESULT {} (service, free or shift is expected)",
                           "ignored --seed=1\\r\\x1b[2K (a non-negative integer is expected)",
                           "unknown flag --bogus\\n"};
         }},
        {{"--ui-scale=90"}, [](CliFlags& f) { f.ui_scale = 90; }},
        {{"--ui-scale=95", "--ui-scale=+90", "--ui-scale=150", "--ui-scale=99999999999999999999999"},
         [](CliFlags& f) {
             // 95 is off the steps of 10 and 150 is above 140. The plus sign is refused here,
             // although --seed=+5 is taken.
             const char* m = "ignored %s (an integer from 80 to 140 in steps of 10 is expected)";
             f.warnings = {w(m, "--ui-scale=95"), w(m, "--ui-scale=+90"), w(m, "--ui-scale=150"),
                           w(m, "--ui-scale=99999999999999999999999")};
         }},
        {{"--insets=1,2,3", "--insets=1,2,3,31", "--insets=1,2,3,nan"},
         [](CliFlags& f) {
             // One bad part refuses the whole list: three values, one above 30, or one that is not
             // a number. The insets then keep their defaults.
             const char* m = "ignored %s (four percentages from 0 to 30, left,top,right,bottom, are expected)";
             f.warnings = {w(m, "--insets=1,2,3"), w(m, "--insets=1,2,3,31"), w(m, "--insets=1,2,3,nan")};
         }},
        {{"--notch", "--insets=4,0,4,0"},
         [](CliFlags& f) {
             // Both are kept side by side; which of them counts is decided later, by
             // effective_insets_pct.
             f.notch = true;
             f.insets_pct = {4, 0, 4, 0};
             f.insets_given = true;
         }},
        {{"--district=Douala_B"}, [&](CliFlags& f) { f.warnings = {district_w}; }},
        {{"--district=Bonanjo"},
         [&](CliFlags& f) {
             f.warnings = {"ignored --district=Bonanjo (douala_b, grid or a district that has a bundle under " +
                           dir_.string() + " is expected)"};
         }},
        {{"--district=nowhere"},
         [&](CliFlags& f) {
             f.warnings = {"ignored --district=nowhere (douala_b, grid or a district that has a bundle under " +
                           dir_.string() + " is expected)"};
         }},
        {{"--district=grid"}, [](CliFlags& f) { f.district = "grid"; }},
        {{"--district=akwa_2"}, [](CliFlags& f) { f.district = "akwa_2"; }},
        {{"--quality=mobile_low"},
         [](CliFlags& f) { f.warnings = {"ignored --quality=mobile_low (low, normal, mobile or auto is expected)"}; }},
        {{"--quality=auto"},
         [](CliFlags& f) {
             // quality_given is set because a valid value was given, auto included; the refused
             // mobile_low above leaves it unset.
             f.quality = "auto";
             f.quality_given = true;
         }},
        {{"--autopilot=1", "--seed", "--"},
         [](CliFlags& f) {
             // A plain switch with a value and a value switch without its = are both unknown
             // flags, not bad values.
             f.warnings = {"unknown flag --autopilot=1", "unknown flag --seed", "unknown flag --"};
         }},
        {{"--brand=", "--district-path=", "--start-at=", "--settings="},
         [](CliFlags& f) {
             f.warnings = {"ignored --brand= (a path is expected)",
                           "ignored --district-path= (a directory is expected)",
                           "ignored --start-at= (a place id is expected)",
                           "ignored --settings= (a file path or none is expected)"};
         }},
        {{"--brand=b=c.json", "--settings=none", "--district-path=/tmp/x/", "--start-at=akwa"},
         [](CliFlags& f) {
             // The split is at the first =, so the rest of the value may hold another one. The
             // trailing slash of the directory is kept as typed.
             f.brand_path = "b=c.json";
             f.settings = "none";
             f.district_path = "/tmp/x/";
             f.start_at = "akwa";
         }},
        {{"--mode=free", "--mode=drive", "--profile=phone", "--profile=tablet"},
         [](CliFlags& f) {
             f.mode = "free";
             f.profile = "phone";
             f.warnings = {"ignored --mode=drive (service, free or shift is expected)",
                           "ignored --profile=tablet (pc or phone is expected)"};
         }},
        {{"--text-size=tres_grand", "--text-size=huge", "--menu-world=off", "--menu-world=yes"},
         [](CliFlags& f) {
             f.text_size = "tres_grand";
             f.menu_world = "off";
             f.warnings = {"ignored --text-size=huge (normal, grand or tres_grand is expected)",
                           "ignored --menu-world=yes (on or off is expected)"};
         }},
        {{"--autopilot", "--capture", "--print-stats", "--touch", "--ui-screens", "--ui-sweep"},
         [](CliFlags& f) { f.autopilot = f.capture = f.print_stats = f.touch = f.ui_screens = f.ui_sweep = true; }},
        {{"plain", "-x", "autopilot"},
         [](CliFlags& f) {
             f.warnings = {"ignored plain (game switches begin with --)", "ignored -x (game switches begin with --)",
                           "ignored autopilot (game switches begin with --)"};
         }},
    };
    for (const Case& c : cases) {
        CliFlags expected;
        c.expect(expected);
        CliFlags got = CliFlags::parse(c.args);
        std::string args;
        for (const auto& a : c.args)
            args += a + " ";
        EXPECT_TRUE(got == expected) << "args: " << args << "\n got: " << describe(got)
                                     << "\nwant: " << describe(expected);
    }
}

TEST_F(CliFlagsTest, DerivedValuesFollowTheFields) {
    CliFlags none = CliFlags::parse({});
    // A world_seed of 0 stands for no choice, which yields the default seed.
    EXPECT_EQ(none.effective_seed(), 20261106);
    EXPECT_EQ(none.effective_insets_pct(), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(CliFlags::parse({"--seed=42"}).effective_seed(), 42);
    // The notch brings its own margins of 8, 3, 3 and 3 percent, and explicit insets replace them
    // all instead of adding up.
    EXPECT_EQ(CliFlags::parse({"--notch"}).effective_insets_pct(), (std::array<float, 4>{8, 3, 3, 3}));
    EXPECT_EQ(CliFlags::parse({"--notch", "--insets=4,0,4,0"}).effective_insets_pct(),
              (std::array<float, 4>{4, 0, 4, 0}));
}

TEST_F(CliFlagsTest, TestArgumentsOverrideTheCommandLineAndEveryParseIsNew) {
    CliFlags a = CliFlags::from_command_line({"--seed=3"});
    CliFlags b = CliFlags::from_command_line({"--seed=3"});
    EXPECT_TRUE(a == b);
    // Altering one record must not show in the other: the two parses share no warnings list.
    a.warnings.push_back("changed");
    EXPECT_TRUE(b.warnings.empty());

    CliFlags::set_test_args({"--autopilot"});
    CliFlags c = CliFlags::from_command_line({"--seed=3"});
    EXPECT_TRUE(c.autopilot);
    // The test arguments replace the given list instead of adding to it, so the seed 3 is gone and
    // world_seed is back at 0.
    EXPECT_EQ(c.world_seed, 0);
}
