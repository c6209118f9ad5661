/*
 * Covers the text helpers, the random generator and the log capture of the engine core. Number
 * parsing returns an optional, so junk and overflow are told apart from a real zero. The UTF-8
 * tests move between bytes and code points, with malformed bytes replaced rather than refused. The
 * generator is checked by running two equally seeded instances in lockstep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/pcg32.h"
#include "engine/core/utf8.h"

// The whole text must be a number: a leading space, a trailing letter or a lone sign refuses it,
// and so does a value too large for int64_t.
TEST(Format, ParsesWholeNumbersAndRefusesJunk) {
    struct Case {
        const char* text;
        std::optional<int64_t> want;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"", std::nullopt},
        {"4x", std::nullopt},
        {" 4", std::nullopt},
        {"123456789012345678901234567890", std::nullopt},
        {"+", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::parse_int(c.text), c.want) << c.text;
}

TEST(Format, ParsesFiniteDecimalsOnly) {
    EXPECT_DOUBLE_EQ(*kv::parse_double("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(*kv::parse_double("-1e3"), -1000.0);
    EXPECT_DOUBLE_EQ(*kv::parse_double("3"), 3.0);
    // 1e400 is well formed but exceeds the range of a double, so it is refused like the
    // spelled-out infinities.
    for (const char* bad : {"1e400", "nan", "inf", "-inf", "", "1,5", "abc", "0x10", "1.5.2"})
        EXPECT_FALSE(kv::parse_double(bad).has_value()) << bad;
}

TEST(Format, EscapesControlCharacters) {
    EXPECT_EQ(kv::escape_control("a\nb\tc\x01\x7f"), "a\\nb\\tc\\x01\\x7f");
    // The bytes of é lie above 0x7f and must pass through unescaped.
    EXPECT_EQ(kv::escape_control("Akwa é"), "Akwa é");
    EXPECT_EQ(kv::str_format("%s=%d %.2f", "fare", 1500, 4.567), "fare=1500 4.57");
}

TEST(Format, LowersAsciiLettersOnly) {
    EXPECT_EQ(kv::ascii_lower("Korvane AERIAL_2"), "korvane aerial_2");
    EXPECT_EQ(kv::ascii_lower("\xc3\x89t\xc3\xa9"), "\xc3\x89t\xc3\xa9"); // "Été": bytes above ASCII kept
}

TEST(Utf8, DecodesAndReplacesBadBytes) {
    EXPECT_EQ(kv::utf8_decode("é\xc2\xa0"), (std::u32string{0xE9, 0xA0}));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(kv::utf8_decode("a\xff"
                              "b"),
              (std::u32string{'a', 0xFFFD, 'b'}));
    EXPECT_EQ(kv::utf8_decode("\xc3"), (std::u32string{0xFFFD}));             // truncated
    // Each byte of the overlong pair gets its own replacement character, so two bad bytes give
    // two.
    EXPECT_EQ(kv::utf8_decode("\xc0\xaf"), (std::u32string{0xFFFD, 0xFFFD})); // overlong
    EXPECT_EQ(kv::utf8_encode(kv::utf8_decode("Bépanda · 1 500 FCFA")), "Bépanda · 1 500 FCFA");
    EXPECT_EQ(kv::utf8_length("Déïdo"), 5u);
    // The limit counts code points, not bytes: the sixth is é, which must not be cut in half.
    EXPECT_EQ(kv::utf8_prefix("Bonabéri", 6), "Bonabé");
}

TEST(Utf8, FoldsCaseAndAccentsOfLatinLetters) {
    EXPECT_EQ(kv::fold_for_match_utf8("Rue de l'HÔPITAL"), "rue de l'hopital");
    // Accented letters and Ł fold to a plain letter, while the ligature Œ is only lowered to œ and
    // not spread into two letters.
    EXPECT_EQ(kv::fold_for_match_utf8("ÉCOLE Ÿ Œuvre Ł"), "ecole y œuvre l");
    EXPECT_EQ(kv::fold_for_match_utf8("ÇA Ñ"), "ca n");
}

TEST(Pcg32, IsReproducibleAndInRange) {
    kv::Pcg32 a(20261106), b(20261106), c(1);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int64_t x = a.randi_range(-3, 3);
        EXPECT_EQ(x, b.randi_range(-3, 3));
        EXPECT_GE(x, -3);
        EXPECT_LE(x, 3);
        double f = a.randf();
        EXPECT_EQ(f, b.randf());
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
        if (c.next_u32() != a.next_u32()) differs = true;
        // a has just drawn a number for the comparison with c, so b must draw one too, or the two
        // would be out of step in the next round.
        b.next_u32();
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.randi_range(5, 5), 5);
    EXPECT_NE(kv::mix_seed(20261106, 1), kv::mix_seed(20261106, 2));
}

TEST(Log, CaptureCollectsMessagesByLevel) {
    kv::LogCapture cap;
    kv::log_warning("Tariff: bad value");
    kv::log_error("boot: could not load scenes/menu");
    EXPECT_TRUE(cap.contains(kv::LogLevel::WARNING, "bad value"));
    EXPECT_TRUE(cap.contains(kv::LogLevel::ERROR, "scenes/menu"));
    // The captured warning does contain this text, so the check proves that contains() matches the
    // level as well.
    EXPECT_FALSE(cap.contains(kv::LogLevel::INFO, "bad"));
    EXPECT_EQ(cap.count(kv::LogLevel::WARNING), 1);
}
