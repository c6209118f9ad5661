#pragma once
// HexColor: a colour as a hex code spells it, "#RRGGBB" or "#RRGGBBAA" (digits of either
// case), in bytes; alpha is 255 when the code has none. The one parser of colour codes:
// what does not parse is nullopt, for the caller to warn about and keep its default.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv {

struct HexColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool has_alpha = false; // the code had eight digits

    static std::optional<HexColor> parse(std::string_view text);

    bool operator==(const HexColor&) const = default;
};

} // namespace kv
