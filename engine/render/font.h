#pragma once
// A font file (TrueType, OpenType, WOFF, WOFF2) read by FreeType and shaped by HarfBuzz.
// Metrics are whole pixels: each glyph's pen position is the 26.6 sum of advances
// rounded half up, so the same text at the same size measures the same everywhere.
// Everything here works without a GPU; only drawing the glyph atlas needs one.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct FontMetrics {
    int ascent = 0;      // above the baseline, positive
    int descent = 0;     // below the baseline, positive
    int line_height = 0; // baseline to baseline
};

struct ShapedGlyph {
    uint32_t glyph = 0;   // glyph index in the font (0: missing)
    uint32_t cluster = 0; // byte offset of its text in the source string
    int x = 0;            // pen position, pixels from the run's start
    int y = 0;            // vertical offset, pixels, y down
    int advance = 0;
};

struct ShapedText {
    std::vector<ShapedGlyph> glyphs;
    int width = 0;
    int ascent = 0;
    int descent = 0;
    int line_height = 0;
    int size = 0;
};

struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;         // offset of the bitmap's top-left from the pen, top positive up
    std::vector<uint8_t> coverage; // width x height, rows from the top
};

class Font {
public:
    // nullptr with a logged error ("Font: ...") when the file is missing or unreadable.
    static std::shared_ptr<Font> load(const std::string& path);
    static std::shared_ptr<Font> load_from_memory(std::vector<uint8_t> bytes, const std::string& label);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return path_; }
    std::string family_name() const;
    std::string style_name() const;

    // Sizes are pixels (the em size); sizes below 1 count as 1.
    FontMetrics metrics(int size) const;
    ShapedText shape(std::string_view text, int size) const;
    int measure(std::string_view text, int size) const { return shape(text, size).width; }

    bool covers(char32_t code_point) const;
    // The code points of `text` the font has no glyph for, each once, in order of appearance
    // (line breaks and other control characters are not counted).
    std::u32string missing_code_points(std::string_view text) const;

    // Lines of at most `max_width` pixels, broken after spaces and hyphens and at "\n";
    // never at a no-break space (U+00A0, U+202F). A word longer than the width stays whole.
    std::vector<std::string> wrap(std::string_view text, int size, int max_width) const;
    // The text cut to fit `max_width` with `ellipsis` appended (the text itself when it fits).
    std::string ellipsize(std::string_view text, int size, int max_width, std::string_view ellipsis = "\u2026") const;

    // The glyph's coverage mask; `outline_px` > 0 gives the stroked outline instead.
    GlyphBitmap rasterize(uint32_t glyph, int size, float outline_px = 0.f) const;

    uint32_t id() const { return id_; }

private:
    Font() = default;
    struct Sized;
    Sized& sized(int size) const;

    std::string path_;
    std::vector<uint8_t> bytes_;
    void* face_ = nullptr; // FT_Face used for coverage queries and names
    mutable std::map<int, std::unique_ptr<Sized>> sizes_;
    uint32_t id_ = 0;
};

} // namespace kv
