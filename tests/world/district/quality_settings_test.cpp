// QualitySettings: the verdicts of the frame-time watch and the start and step-down rules.

#include <gtest/gtest.h>

#include "src/world/district/quality_settings.h"

namespace korvane {
namespace {

using Verdict = QualitySettings::AutoWatch::Verdict;
using Profile = QualitySettings::Profile;

// Feeds `frame_ms` until the watch decides (or 10 s of frames have gone by).
QualitySettings::AutoWatch watch_steady(double frame_ms, int* frames = nullptr) {
    // The watch is returned by value, so the caller can read its verdict and average after the
    // last frame. If it still hasn't decided at 10 s it comes back PENDING, and the caller's check
    // fails instead of the loop running on.
    QualitySettings::AutoWatch w;
    int n = 0;
    // The verdict is tested before each feed, so the count includes the frame that decided: at 30
    // ms that is 100 frames, at 250 ms it is 12.
    while (w.verdict() == Verdict::PENDING && n * frame_ms < 10000.0) {
        w.feed(frame_ms);
        ++n;
    }
    if (frames) *frames = n;
    return w;
}

TEST(AutoWatchTest, SteadyFramesAreJudgedByTheirAverageAtThreeSeconds) {
    struct Case {
        double frame_ms;
        Verdict verdict;
        // Null where the verdict is KEEP: the log line is then not compared.
        const char* line;
    };
    const Case cases[] = {
        {30.0, Verdict::LOW, "QUALITY auto low (avg 30.0 ms)"},
        {24.0, Verdict::KEEP, nullptr},
        {25.0, Verdict::KEEP, nullptr},                           // not above the threshold
        {150.0, Verdict::LOW, "QUALITY auto low (avg 150.0 ms)"}, // samples, not spikes
        // The first two fall in the warm-up, the next ten are spikes, no sample at all.
        {250.0, Verdict::LOW, "QUALITY auto low (avg 250.0 ms)"},
    };
    for (const Case& c : cases) {
        int frames = 0;
        QualitySettings::AutoWatch w = watch_steady(c.frame_ms, &frames);
        EXPECT_EQ(w.verdict(), c.verdict) << c.frame_ms;
        // The decision falls on the frame that reaches 3 s of summed time.
        EXPECT_NEAR(frames * c.frame_ms, 3000.0, c.frame_ms + 1e-6) << c.frame_ms;
        if (c.line) {
            EXPECT_EQ(QualitySettings::auto_line(w.average_ms(), "low"), c.line);
        }
    }
}

TEST(AutoWatchTest, OneStallAmongFastFramesIsKeptAndVerdictsAreFinal) {
    QualitySettings::AutoWatch w;
    // 60 fast frames make 960 ms and the stall brings the sum to 1260 ms, so the loop below needs
    // 109 more frames to reach 3 s.
    for (int i = 0; i < 60; ++i)
        w.feed(16.0);
    w.feed(300.0);
    while (w.verdict() == Verdict::PENDING)
        w.feed(16.0);
    EXPECT_EQ(w.verdict(), Verdict::KEEP);
    // KEEP alone would not show that the stall is left out: counted in, it would raise the average
    // of all frames only to about 17.7 ms, still under the 25 ms threshold.
    EXPECT_NEAR(w.average_ms(), 16.0, 1e-9);
    // Nothing changes a verdict once given.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(w.feed(500.0), Verdict::KEEP);
}

// Reaching 3 s is not enough for LOW. These eight samples average far above 25 ms, yet the verdict
// is KEEP, while the ten spikes of the steady 250 ms case do suffice.
TEST(AutoWatchTest, FewerThanTenSlowSamplesDoNotStepDown) {
    // A 2.5 s stall (one spike, too few to decide) and then eight slow 62.5 ms frames.
    QualitySettings::AutoWatch w;
    w.feed(2500.0);
    for (int i = 0; i < 8; ++i)
        w.feed(62.5);
    // The spike counts towards the elapsed time though it is no sample: 2.5 + 8 * 0.0625 = 3.0, so
    // the eighth slow frame is the deciding one.
    EXPECT_DOUBLE_EQ(w.elapsed_s(), 3.0);
    EXPECT_EQ(w.verdict(), Verdict::KEEP);
}

// A given flag beats the setting, which decides only when no flag is given. "auto" starts at the
// profile's own level, normal on PC and mobile on a phone. Its watch runs on both profiles when
// asked for by flag, but only on a phone when it comes from the setting. An unknown setting gives
// the profile's level without a watch.
TEST(QualitySettingsTest, StartLevelAndWatchFollowFlagSettingAndProfile) {
    struct Case {
        const char* flag;
        bool given;
        const char* setting;
        Profile profile;
        const char* level;
        bool watch;
    };
    const Case cases[] = {
        {"low", true, "auto", Profile::PC, "low", false},   {"mobile", true, "normal", Profile::PC, "mobile", false},
        {"auto", true, "low", Profile::PC, "normal", true}, {"auto", true, "low", Profile::PHONE, "mobile", true},
        {"", false, "low", Profile::PHONE, "low", false},   {"", false, "auto", Profile::PHONE, "mobile", true},
        {"", false, "auto", Profile::PC, "normal", false},  {"", false, "nonsense", Profile::PHONE, "mobile", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QualitySettings::start_level(c.flag, c.given, c.setting, c.profile), c.level) << c.flag << c.setting;
        EXPECT_EQ(QualitySettings::start_wants_watch(c.flag, c.given, c.setting, c.profile), c.watch)
            << c.flag << c.setting;
    }
    // "mobile_low" is a level that stepping down can reach, but not a mode that can be asked for,
    // so it resolves to the profile's level.
    EXPECT_EQ(QualitySettings::resolve("mobile_low", Profile::PC), "normal");
    EXPECT_EQ(QualitySettings::for_level("auto").level, "normal");
    EXPECT_FALSE(QualitySettings::is_valid_mode("mobile_low"));
    EXPECT_TRUE(QualitySettings::is_valid_mode("auto"));
}

// The profile matters only when leaving normal: mobile goes to mobile_low even on PC, and a lowest
// level returns itself, so stepping down again is harmless.
TEST(QualitySettingsTest, StepDownReachesTheLowestLevelOfTheProfile) {
    EXPECT_EQ(QualitySettings::step_down("normal", Profile::PC), "low");
    EXPECT_EQ(QualitySettings::step_down("normal", Profile::PHONE), "mobile_low");
    EXPECT_EQ(QualitySettings::step_down("mobile", Profile::PC), "mobile_low");
    EXPECT_EQ(QualitySettings::step_down("low", Profile::PHONE), "low");
    EXPECT_TRUE(QualitySettings::is_lowest("low"));
    EXPECT_TRUE(QualitySettings::is_lowest("mobile_low"));
    EXPECT_FALSE(QualitySettings::is_lowest("mobile"));
    EXPECT_FALSE(QualitySettings::auto_allowed("headless"));
    EXPECT_TRUE(QualitySettings::auto_allowed("offscreen"));
}

TEST(QualitySettingsTest, PresetsKeepTheirDocumentedValues) {
    // The radii of low are nested, solid 250 < load 325 < unload 450; keep that order when tuning
    // them.
    const QualitySettings low = QualitySettings::low(), ml = QualitySettings::mobile_low();
    EXPECT_DOUBLE_EQ(low.load_radius_m, 325.0);
    EXPECT_DOUBLE_EQ(low.unload_radius_m, 450.0);
    EXPECT_DOUBLE_EQ(low.solid_radius_m, 250.0);
    EXPECT_FALSE(low.crowd);
    EXPECT_TRUE(low.shadows);
    EXPECT_DOUBLE_EQ(ml.load_radius_m, 330.0);
    EXPECT_EQ(ml.fps_cap, 30); // kept from mobile
    EXPECT_DOUBLE_EQ(ml.menu_traffic_scale, 0.175);
    EXPECT_EQ(ml.map_texture_px, 1536);
    EXPECT_DOUBLE_EQ(QualitySettings::mobile().camera_far(1000.0), 550.0);
}

TEST(QualitySettingsTest, ThinKeepsEveryStrideThEntryFromTheFirst) {
    const std::vector<int> seven = {0, 1, 2, 3, 4, 5, 6};
    // The first entry always stays, so 7 entries at stride 3 leave 3 (indices 0, 3 and 6), the
    // count rounded up.
    EXPECT_EQ(QualitySettings::thin(seven, 3), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(QualitySettings::thin(seven, 1), seven);
    // A stride of 0 means no thinning, like 1; taken literally as a step it would never advance.
    EXPECT_EQ(QualitySettings::thin(seven, 0), seven);
}

} // namespace
} // namespace korvane
