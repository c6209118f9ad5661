// The kit's French formatting, case by case (separators are U+00A0).

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "src/core/strings.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {
namespace {

const std::string NB = "\u00a0";

TEST(UiKitFormat, IntegersGroupThreeDigitsWithNoBreakSpaces) {
    // The sign stays outside the grouping. The smallest int64_t has no positive counterpart, so
    // negating it in the same type would overflow; its row covers that case.
    struct Case {
        int64_t n;
        std::string text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1" + NB + "000"},
        {1234567, "1" + NB + "234" + NB + "567"},
        {-4500, "-4" + NB + "500"},
        {std::numeric_limits<int64_t>::min(),
         "-9" + NB + "223" + NB + "372" + NB + "036" + NB + "854" + NB + "775" + NB + "808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiKit::format_int(c.n), c.text) << c.n;
}

TEST(UiKitFormat, TimesRoundUpToWholeSeconds) {
    // Rounding up comes before the split into fields: 3599.5 becomes 3600 and so takes the hour
    // form, whose hours are not padded. Negative values and NaN give zero.
    struct Case {
        double s;
        const char* text;
    } cases[] = {{0, "00:00"},        {-3, "00:00"},     {59.2, "01:00"},        {600, "10:00"},
                 {3599.5, "1:00:00"}, {3725, "1:02:05"}, {std::nan(""), "00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(UiKit::format_time(c.s), c.text) << c.s;
}

TEST(UiKitFormat, DistancesInMetresThenKilometresWithADecimalComma) {
    // The value is rounded to ten metres before the unit is chosen: 994 gives 990 m, while 995
    // gives 1000 and so switches to kilometres. Halves go up, so 5 becomes 10 m, and negative
    // distances become 0.
    struct Case {
        double m;
        std::string text;
    } cases[] = {
        {247, "250" + NB + "m"},     {994, "990" + NB + "m"}, {995, "1,0" + NB + "km"}, {1234, "1,2" + NB + "km"},
        {12345, "12,3" + NB + "km"}, {-5, "0" + NB + "m"},    {4.9, "0" + NB + "m"},    {5, "10" + NB + "m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiKit::format_distance(c.m), c.text) << c.m;
}

TEST(UiKitFormat, DecimalsAndPenalties) {
    EXPECT_EQ(UiKit::format_decimal(3.14159, 2), "3,14");
    EXPECT_EQ(UiKit::format_decimal(12.0), "12,0");
    EXPECT_EQ(UiKit::format_decimal(-0.5), "-0,5");
    EXPECT_EQ(UiKit::format_decimal(1234.5), "1234,5"); // no grouping
    // One decimal is always shown, and a second only when it is not zero: 0.25 keeps both, 0.3
    // stays short, and 0.1234 is cut to two.
    struct Case {
        double v;
        const char* text;
    } penalties[] = {{0.3, "0,3"}, {1.0, "1,0"}, {0.25, "0,25"}, {0.1234, "0,12"}};
    for (const Case& c : penalties)
        EXPECT_EQ(UiKit::format_penalty(c.v), c.text) << c.v;
}

TEST(UiKitFormat, FrenchSpacingPutsANoBreakSpaceBeforeColonsAndUnits) {
    // A placeholder such as {s} or %d counts as a number before a unit. The unit must be a whole
    // word: the "m" in "12 m," qualifies, the one in "12 mars" does not.
    struct Case {
        std::string text;
        std::string spaced;
    } cases[] = {
        {"M : carte", "M" + NB + ": carte"},
        {"Clic ou Entrée : poser · +/- : zoom", "Clic ou Entrée" + NB + ": poser · +/-" + NB + ": zoom"},
        {"{amount} FCFA", "{amount}" + NB + "FCFA"},
        {"{kmh} km/h", "{kmh}" + NB + "km/h"},
        {"Expire dans {s} s", "Expire dans {s}" + NB + "s"},
        {"%d s", "%d" + NB + "s"},
        {"%s · environ %s min", "%s · environ %s" + NB + "min"},
        {"12 m, 40 %", "12" + NB + "m, 40" + NB + "%"},
        // Words that only begin like a unit, and numbers followed by words, keep their space.
        {"{dest} s'il te plaît", "{dest} s'il te plaît"},
        {"3 minutes de plus", "3 minutes de plus"},
        {"{n} courses", "{n} courses"},
        {"Rue 12 mars", "Rue 12 mars"},
        {"17:50", "17:50"},
        {"Déjà" + NB + ": rien", "Déjà" + NB + ": rien"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiKit::french_spacing(c.text), c.spaced) << c.text;
}

TEST(UiKitFormat, EveryTextOfTheTableFollowsTheSpacingRule) {
    // french_spacing leaves a correct text unchanged, so any difference means that the entry still
    // has an ordinary space where the rule wants U+00A0.
    for (const auto& [key, text] : Strings::builtin_table())
        EXPECT_EQ(UiKit::french_spacing(text), text) << key << ": write U+00A0 before \":\" and units";
}

TEST(UiKitFormat, KeyHintsSplitBeforeTheirColonWhateverTheSpace) {
    // The separator before the colon is dropped whether it is a space, U+00A0 or both. Without a
    // colon the key is empty and the whole text becomes the tail.
    struct Case {
        std::string text;
        const char* key;
        const char* tail;
        bool split;
    } cases[] = {
        {"M : carte", "M", ": carte", true},
        {"T" + NB + ": téléphone", "T", ": téléphone", true},
        {"R" + NB + " : remettre", "R", ": remettre", true},
        {"carte", "", "carte", false},
    };
    for (const Case& c : cases) {
        const UiKit::KeyHint h = UiKit::split_key_hint(c.text);
        EXPECT_EQ(h.key, c.key) << c.text;
        EXPECT_EQ(h.tail, c.tail) << c.text;
        EXPECT_EQ(h.split, c.split) << c.text;
    }
    EXPECT_EQ(UiKit::join_key_hint("LB", ": téléphone"), "LB" + NB + ": téléphone");
    // An empty key adds no separator, so the tail does not begin with a stray space.
    EXPECT_EQ(UiKit::join_key_hint("", ": carte"), ": carte");
}

} // namespace
} // namespace korvane
