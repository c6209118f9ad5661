#pragma once
// The brand record: name, tagline, five colours and an optional logo, read from a small
// JSON file (the game's own at resources/brand.json). Every field the file leaves out
// keeps its default; with no readable record the defaults apply as a whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace korvane {

// An opaque colour with 8-bit channels, written "#RRGGBB".
struct BrandColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    // "#RRGGBB" (either letter case); anything else gives nothing.
    static std::optional<BrandColor> parse(std::string_view text);
    // "#F5A524": upper-case hexadecimal.
    std::string hex() const;
    // Channels from 0 to 1.
    glm::vec3 to_vec3() const;
    bool operator==(const BrandColor&) const = default;
};

struct BrandConfig {
    static constexpr const char* DEFAULT_NAME = "Korvane";
    static constexpr const char* DEFAULT_TAGLINE = "Roule, accueille, brille.";
    // The game's own record, relative to the resource root.
    static constexpr const char* RESOURCE_PATH = "resources/brand.json";
    // A record file larger than MAX_RECORD_BYTES is refused; a name or tagline longer than
    // MAX_TEXT_BYTES is cut there (with a warning), a longer logo path ignored.
    static constexpr size_t MAX_RECORD_BYTES = size_t(64) << 10;
    static constexpr size_t MAX_TEXT_BYTES = 256;
    static constexpr size_t MAX_LOGO_PATH_BYTES = 4096;

    std::string brand_name = DEFAULT_NAME;
    std::string tagline = DEFAULT_TAGLINE;
    BrandColor color_primary{0xF5, 0xA5, 0x24};
    BrandColor color_secondary{0x0F, 0x76, 0x6E};
    BrandColor color_accent{0xEF, 0x44, 0x44};
    BrandColor color_dark{0x14, 0x18, 0x1F};
    BrandColor color_light{0xFF, 0xF8, 0xEB};
    // Absolute path of the logo image, always inside the record's own folder; empty: none.
    std::string logo;

    bool has_logo() const { return !logo.empty(); }
    bool operator==(const BrandConfig&) const = default;

    // Reads a record file. Nothing when the file cannot be read, is not a JSON object, or
    // holds a field of the wrong type or a colour that is not "#RRGGBB" (each logged as a
    // "BrandConfig:" warning, and `error` receives the reason when given). A logo path that
    // is absolute, leaves the record's folder (also through a link) or names no file is
    // ignored with a warning: the record loads without a logo.
    static std::optional<BrandConfig> load(const std::string& path, std::string* error = nullptr);

    // The record at `path`, or all defaults with the warning
    // "GameState: could not load <path>, using BrandConfig defaults".
    static BrandConfig load_or_defaults(const std::string& path);
    // The game's own record (RESOURCE_PATH under the resource root), or the defaults.
    static BrandConfig load_game_record();
    static std::string game_record_path();

    // Name of the settings file: the default brand name in lower case, so that a record
    // given on the command line never renames it ("korvane_settings.cfg").
    static std::string settings_file_name();

private:
    // load, with every warning naming the record as `shown`.
    static std::optional<BrandConfig> load_as(const std::string& path, const std::string& shown, std::string* error);
};

} // namespace korvane
