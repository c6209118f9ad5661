#pragma once
// UiFonts: the font of each text role, from the four IBM Plex files under assets/fonts,
// each loaded once per run. value: condensed semibold; title: sans semibold; body and
// caption: sans regular; label: condensed medium; any other role: sans regular.
// A file that cannot be loaded gives the engine's default font, with the warning
// "UiFonts: %s cannot be loaded, the engine fallback font is used" once per run.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace kv {
class Font;
}

namespace korvane {

class UiFonts {
public:
    enum File { SANS_REGULAR, SANS_SEMIBOLD, COND_MEDIUM, COND_SEMIBOLD };
    static constexpr std::array<const char*, 4> FILES = {
        "assets/fonts/IBMPlexSans-Regular.woff2",
        "assets/fonts/IBMPlexSans-SemiBold.woff2",
        "assets/fonts/IBMPlexSansCondensed-Medium.woff2",
        "assets/fonts/IBMPlexSansCondensed-SemiBold.woff2",
    };

    static File file_of_role(std::string_view role);
    static std::shared_ptr<kv::Font> for_role(std::string_view role);
    // The characters of `text` that none of the four files has a glyph for, each once, in
    // order of first appearance (controls, U+007F..U+009F, U+00A0, U+202F, U+2009 and U+200B
    // are not counted), as UTF-8.
    static std::string covers(std::string_view text);

    // Forgets the loaded fonts and the warning (tests).
    static void reset();
};

} // namespace korvane
