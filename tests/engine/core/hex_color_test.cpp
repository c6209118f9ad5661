/*
 * Runs HexColor::parse over a table of accepted and refused spellings and compares the whole
 * optional, so both the channel values and the refusal are checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/hex_color.h"

namespace {

using kv::HexColor;

TEST(HexColor, ParsesSixOrEightDigitsOfEitherCaseAfterAHash) {
    struct Case {
        const char* text;
        std::optional<HexColor> want;
    };
    // The last field tells whether alpha digits were written: six digits give alpha 255 and false,
    // while a trailing 80 gives 0x80 and true.
    const Case cases[] = {
        {"#e8b020", HexColor{0xe8, 0xb0, 0x20, 255, false}},
        {"#E8B020", HexColor{0xe8, 0xb0, 0x20, 255, false}},
        {"#000000", HexColor{0, 0, 0, 255, false}},
        {"#ffffff80", HexColor{255, 255, 255, 0x80, true}},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"e8b020", std::nullopt},   // no hash
        {"#e8b02", std::nullopt},   // five digits
        {"#e8b020a", std::nullopt}, // seven digits
        {"#e8b020aabb", std::nullopt},
        {"#g8b020", std::nullopt},  // not a hex digit
        {"#e8b020 ", std::nullopt}, // trailing space
        {"# e8b020", std::nullopt},
    };
    // The quotes make an empty text or a trailing space visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(HexColor::parse(c.text), c.want) << '"' << c.text << '"';
}

} // namespace
