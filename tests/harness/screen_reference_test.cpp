// The small references of the screen contract: shrinking takes block means, and the
// comparison tells noise (small, scattered) from a changed screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/io/file_io.h"
#include "src/harness/screen_reference.h"

namespace korvane {
namespace {

TEST(ScreenReference, ShrinkingAveragesEachBlockAndDropsTheRagsAtTheEdge) {
    // At factor 4 a 9 x 5 image holds two whole blocks side by side. The ninth column and the
    // fifth row fill no block and are dropped, which gives 2 x 1.
    kv::Image img(9, 5, {0, 0, 0, 255});
    // The first block is half (200,100,0) and half black, so its mean is (100,50,0). The second
    // stays black.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img.set_pixel(x, y, x < 2 ? glm::u8vec4(200, 100, 0, 255) : glm::u8vec4(0, 0, 0, 255));
    // The factor grows with the width, and a width as small as 100 is left as it is.
    EXPECT_EQ(ScreenReference::shrink_factor(1280), 4);
    EXPECT_EQ(ScreenReference::shrink_factor(2400), 8);
    EXPECT_EQ(ScreenReference::shrink_factor(100), 1);
    const kv::Image small = ScreenReference::shrink(img, 4);
    ASSERT_EQ(small.width(), 2);
    ASSERT_EQ(small.height(), 1);
    EXPECT_EQ(small.pixel(0, 0), glm::u8vec4(100, 50, 0, 255));
    EXPECT_EQ(small.pixel(1, 0), glm::u8vec4(0, 0, 0, 255));
}

TEST(ScreenReference, NoiseStaysWithinTheBoundsAndAMovedPanelDoesNot) {
    const kv::Image base(100, 100, {40, 60, 80, 255});
    struct Case {
        const char* what;
        int changed_pixels;
        int by;
        bool within;
    };
    const Case cases[] = {
        {"identical", 0, 0, true},
        {"a faint shimmer everywhere", 10000, 2, true},
        {"a few pixels far off (a passer-by)", 50, 120, true},
        {"a block of 20x20 far off (a card moved)", 400, 120, false},
        {"everything brighter", 10000, 20, false},
    };
    for (const Case& c : cases) {
        kv::Image other = base;
        // A count of 400 is laid out as a solid 20 x 20 square. Other counts fill rows of 100 from
        // the top, so 50 is half a row and 10000 is the whole image.
        for (int i = 0; i < c.changed_pixels; ++i) {
            const int x = c.changed_pixels == 400 ? i % 20 : i % 100, y = c.changed_pixels == 400 ? i / 20 : i / 100;
            other.set_pixel(x, y, {uint8_t(40 + c.by), 60, 80, 255});
        }
        EXPECT_EQ(ScreenReference::compare(base, other).within(), c.within) << c.what;
    }
    // Images of different sizes are never within bounds, even when their colours agree.
    EXPECT_FALSE(ScreenReference::compare(base, kv::Image(50, 100, {40, 60, 80, 255})).within());
    // A screen inside a pulsing beacon takes a brighter phase, not a moved card.
    kv::Image brighter(100, 100, {70, 60, 80, 255});
    // Red is 30 higher everywhere, too much for the normal bounds. The flag accepts such an even
    // change.
    EXPECT_FALSE(ScreenReference::compare(base, brighter).within());
    EXPECT_TRUE(ScreenReference::compare(base, brighter).within(true));
}

TEST(ScreenReference, UpdateWritesShrunkReferencesAndCheckNamesWhatDiffersOrIsMissing) {
    // The process id keeps test runs going on at the same time out of each other's directories.
    const std::string root = ::testing::TempDir() + "screen_refs_" + std::to_string(::getpid());
    const std::string shots = root + "/shots", refs = root + "/refs";
    ASSERT_TRUE(kv::make_dirs(shots));
    ASSERT_TRUE(kv::Image(16, 8, {10, 20, 30, 255}).save_png(shots + "/01_a.png"));
    ASSERT_TRUE(kv::Image(16, 8, {90, 20, 30, 255}).save_png(shots + "/02_b.png"));
    ASSERT_TRUE(kv::make_dirs(refs));
    ASSERT_TRUE(kv::Image(4, 2).save_png(refs + "/03_gone.png"));
    std::string problem;
    const auto written = ScreenReference::update(shots, refs, &problem);
    ASSERT_TRUE(written) << problem;
    EXPECT_EQ(*written, (std::vector<std::string>{"01_a.png", "02_b.png"}));
    // A full update also removes a reference that has no capture, so the directory ends up
    // matching the shots.
    EXPECT_FALSE(kv::file_exists(refs + "/03_gone.png"));
    // A run of some screens only keeps the references of the others.
    ASSERT_TRUE(kv::Image(4, 2).save_png(refs + "/03_gone.png"));
    ASSERT_TRUE(ScreenReference::update(shots, refs, &problem, true)) << problem;
    EXPECT_TRUE(kv::file_exists(refs + "/03_gone.png"));
    // Taken away again because the checks below expect references for the two captures alone.
    kv::remove_file(refs + "/03_gone.png");
    EXPECT_EQ(kv::Image::load(refs + "/01_a.png")->width(), 16); // already small enough

    for (const auto& v : ScreenReference::check(shots, refs))
        EXPECT_EQ(v.problem, "") << v.name;

    // Sets up one case of each problem: 02_b changes its red from 90 to 200, 04_new has no
    // reference, and 01_a keeps its reference but loses its capture.
    ASSERT_TRUE(kv::Image(16, 8, {200, 20, 30, 255}).save_png(shots + "/02_b.png"));
    ASSERT_TRUE(kv::Image(16, 8).save_png(shots + "/04_new.png"));
    kv::remove_file(shots + "/01_a.png");
    const auto verdicts = ScreenReference::check(shots, refs);
    // Names from both directories are covered, one verdict each in name order, which the indices
    // below rely on.
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_EQ(verdicts[0].problem, "no capture of that name");
    EXPECT_NE(verdicts[1].problem.find("differs"), std::string::npos);
    EXPECT_EQ(verdicts[2].problem, "has no reference");
}

} // namespace
} // namespace korvane
