#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/canvas.h"
#include "engine/render/font.h"

namespace {

std::string font_path(const char* file) {
    const char* root = std::getenv("KORVANE_SOURCE_DIR");
    return std::string(root ? root : ".") + "/assets/fonts/" + file;
}

// "Course terminée : 1 500 FCFA" with no-break spaces before the colon and between thousands.
const std::string FARE_LINE = "Course termin\u00e9e\u00a0: 1\u00a0500\u00a0FCFA";

class TextMetrics : public ::testing::Test {
protected:
    void SetUp() override {
        font = kv::Font::load(font_path("IBMPlexSans-Regular.woff2"));
        ASSERT_NE(font, nullptr) << "run ./setup.sh to install the fonts";
    }
    std::shared_ptr<kv::Font> font;
};

TEST_F(TextMetrics, FrenchLineWithNoBreakSpacesIsFullyCoveredAndMeasuresTheSameEachTime) {
    EXPECT_TRUE(font->missing_code_points(FARE_LINE).empty());
    kv::ShapedText a = font->shape(FARE_LINE, 20);
    kv::ShapedText b = font->shape(FARE_LINE, 20);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.glyphs.size(), 28u); // one glyph per code point, none missing
    for (const auto& g : a.glyphs)
        EXPECT_NE(g.glyph, 0u);
    // A no-break space advances like a plain space.
    EXPECT_EQ(font->measure("1\u00a0500", 20), font->measure("1 500", 20));
    // Plausible sizes for a 20 px sans: ascent about an em, width about half an em per letter.
    EXPECT_GT(a.width, 200);
    EXPECT_LT(a.width, 330);
    EXPECT_EQ(a.ascent, font->metrics(20).ascent);
    EXPECT_GE(a.ascent, 16);
    EXPECT_LE(a.ascent, 24);
    EXPECT_GE(a.descent, 3);
    EXPECT_GE(a.line_height, a.ascent + a.descent);
    // Pen positions are whole pixels that add up to the width.
    int sum = 0;
    for (const auto& g : a.glyphs)
        sum += g.advance;
    EXPECT_EQ(sum, a.width);
}

TEST_F(TextMetrics, WidthGrowsWithSizeAndMetricsAreStable) {
    int previous = 0;
    for (int size : {10, 14, 20, 28, 40}) {
        int w = font->measure(FARE_LINE, size);
        EXPECT_GT(w, previous) << size;
        previous = w;
        EXPECT_EQ(font->metrics(size).ascent, font->shape("A", size).ascent);
    }
}

TEST_F(TextMetrics, MissingCodePointsAreListedOnceInOrder) {
    // Devanagari and a CJK ideograph are not in the Latin face.
    std::u32string missing = font->missing_code_points("a\u0915b\u4e2d\u0915");
    EXPECT_EQ(missing, std::u32string(U"\u0915\u4e2d"));
    EXPECT_TRUE(font->covers(U'\u00e9'));
    EXPECT_TRUE(font->covers(U'\u202f'));
    EXPECT_FALSE(font->covers(U'\u4e2d'));
}

TEST_F(TextMetrics, WrapBreaksAtSpacesButNeverAtNoBreakSpaces) {
    int width = font->measure("Course termin\u00e9e\u00a0:", 20) + 2;
    std::vector<std::string> lines = font->wrap(FARE_LINE, 20, width);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Course termin\u00e9e\u00a0:");
    EXPECT_EQ(lines[1], "1\u00a0500\u00a0FCFA");
    // Explicit line breaks always break; a narrow width keeps words whole.
    EXPECT_EQ(font->wrap("un\ndeux", 20, 1000), (std::vector<std::string>{"un", "deux"}));
    EXPECT_EQ(font->wrap("1\u00a0500\u00a0FCFA", 20, 5), (std::vector<std::string>{"1\u00a0500\u00a0FCFA"}));
}

TEST_F(TextMetrics, EllipsisFitsTheWidth) {
    std::string cut = font->ellipsize(FARE_LINE, 20, 120);
    EXPECT_LE(font->measure(cut, 20), 120);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    EXPECT_EQ(font->ellipsize("court", 20, 500), "court");
}

TEST(FontLoading, MissingOrBrokenFilesGiveNullWithAnError) {
    kv::LogCapture log;
    EXPECT_EQ(kv::Font::load("/nonexistent/font.woff2"), nullptr);
    EXPECT_EQ(kv::Font::load_from_memory({1, 2, 3, 4}, "junk.ttf"), nullptr);
    EXPECT_EQ(log.count(kv::LogLevel::ERROR), 2);
    EXPECT_TRUE(log.contains(kv::LogLevel::ERROR, "Font: "));
}

TEST_F(TextMetrics, CanvasRecordsTextAndBatchesGlyphsInOneDraw) {
    kv::Canvas canvas;
    canvas.draw_rounded_rect(kv::Rect2(10, 10, 300, 40), {0.1f, 0.1f, 0.1f, 1.f}, {8, 8, 8, 8});
    int advance = canvas.draw_text(*font, FARE_LINE, 20, {16, 36}, glm::vec4(1.f));
    canvas.draw_rect(kv::Rect2(0, 0, 4, 4), glm::vec4(1.f));
    EXPECT_EQ(advance, font->measure(FARE_LINE, 20));
    ASSERT_EQ(canvas.commands().size(), 3u);
    EXPECT_EQ(canvas.commands()[1].type, kv::CanvasCommandType::TEXT);
    EXPECT_EQ(canvas.commands()[1].text, FARE_LINE);
    EXPECT_FLOAT_EQ(canvas.commands()[1].rect.size.x, float(advance));
    // Shapes share the glyph atlas batch: one draw for all three.
    EXPECT_EQ(canvas.batches().size(), 1u);
}

} // namespace
