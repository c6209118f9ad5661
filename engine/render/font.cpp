/*
 * Loads a scalable font into memory, opens a FreeType face and a HarfBuzz font for a pixel size
 * the first time that size is asked for, and turns text into whole-pixel glyph runs, wrapped
 * lines, shortened strings and coverage bitmaps. Every face reads the bytes the font keeps, so
 * those must outlive the faces. Metrics, shaping and rasterizing go through the cache of sizes,
 * while names and coverage queries use the face opened at load. Wrapping and shortening shape each
 * candidate string whole, so kerning and ligatures count in the width held against the limit.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H
#include <hb-ft.h>
#include <hb.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace kv {

namespace {

// Started at the first call and shared by every face. A failed start is kept as well: later calls
// return null without trying or logging again.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            log_error("Font: FreeType could not start");
            return FT_Library(nullptr);
        }
        return l;
    }();
    return lib;
}

// Rounds 1/64 pixels to the nearest pixel, halves away from zero: 96 (1.5 px) gives (96 + 32) >> 6
// = 2, and -96 gives -2. Negating first keeps the shift on a positive number, so both signs round
// alike.
int round_26_6(long v) { return int(v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6)); }

bool is_no_break(char32_t c) { return c == 0x00A0 || c == 0x202F || c == 0x2007 || c == 0x2060; }

std::string rtrim_spaces(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

// The pixel size is state of an FT_Face, so each size has a face of its own and using one never
// resizes another. The HarfBuzz font holds its own reference to the face, hence the two releases.
struct Font::Sized {
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    int size = 0;
    ~Sized() {
        if (hb) hb_font_destroy(hb);
        if (face) FT_Done_Face(face);
    }
};

std::shared_ptr<Font> Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_error(str_format("Font: cannot open %s", path.c_str()));
        return nullptr;
    }
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return load_from_memory(std::move(bytes), path);
}

// Takes the bytes over, because FreeType reads a memory face in place instead of copying it. face_
// is set only at the end, so an earlier failure has to close its local face itself; ~Font then
// finds null.
std::shared_ptr<Font> Font::load_from_memory(std::vector<uint8_t> bytes, const std::string& label) {
    FT_Library lib = library();
    if (!lib) return nullptr;
    if (bytes.empty()) {
        log_error(str_format("Font: %s is empty", label.c_str()));
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->path_ = label;
    font->bytes_ = std::move(bytes);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, font->bytes_.data(), FT_Long(font->bytes_.size()), 0, &face) != 0) {
        log_error(str_format("Font: %s is not a font FreeType can read", label.c_str()));
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        log_error(str_format("Font: %s is not a scalable font", label.c_str()));
        return nullptr;
    }
    // A compressed font (WOFF, WOFF2) is unpacked into memory each time a face is opened on
    // it, a couple of milliseconds a size for WOFF2. The unpacked tables are kept instead, so
    // the faces of each size open on the font itself.
    const FT_Stream stream = face->stream;
    // For plain font data the stream reads bytes_ directly, so a different base address means
    // FreeType unpacked it elsewhere.
    if (stream && stream->base && stream->size > 0 && stream->base != font->bytes_.data()) {
        std::vector<uint8_t> unpacked(stream->base, stream->base + stream->size);
        FT_Face plain = nullptr;
        if (FT_New_Memory_Face(lib, unpacked.data(), FT_Long(unpacked.size()), 0, &plain) == 0) {
            // The first face goes before bytes_ is replaced, since it still refers to the old
            // bytes. Moving the vector keeps its buffer's address, so the new face stays valid. If
            // the second open fails, the first face and the original bytes stay in use.
            FT_Done_Face(face);
            face = plain;
            font->bytes_ = std::move(unpacked);
        }
    }
    font->face_ = face;
    static uint32_t next_id = 1;
    font->id_ = next_id++;
    return font;
}

Font::~Font() {
    // The faces must close while bytes_ is alive; members are destroyed only after this body.
    sizes_.clear();
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::string Font::family_name() const {
    auto f = static_cast<FT_Face>(face_);
    return f->family_name ? f->family_name : "";
}

std::string Font::style_name() const {
    auto f = static_cast<FT_Face>(face_);
    return f->style_name ? f->style_name : "";
}

// Fills the cache from const methods, hence the mutable map. The clamped size is the key: 0 and -5
// share the entry for 1, and 5000 that for 2048. Entries are held by pointer and stay until the
// font goes, so a returned reference survives later insertions.
Font::Sized& Font::sized(int size) const {
    size = std::clamp(size, 1, 2048);
    auto it = sizes_.find(size);
    if (it != sizes_.end()) return *it->second;
    auto s = std::make_unique<Sized>();
    s->size = size;
    FT_New_Memory_Face(library(), bytes_.data(), FT_Long(bytes_.size()), 0, &s->face);
    FT_Set_Pixel_Sizes(s->face, 0, FT_UInt(size));
    // Created after the pixel size is set, because HarfBuzz takes its scale from the face's
    // current size. The load flags ask for the same light hinting as rasterize(), so advances suit
    // the glyphs drawn.
    s->hb = hb_ft_font_create_referenced(s->face);
    hb_ft_font_set_load_flags(s->hb, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
    Sized& ref = *s;
    sizes_[size] = std::move(s);
    return ref;
}

FontMetrics Font::metrics(int size) const {
    const Sized& s = sized(size);
    const FT_Size_Metrics& m = s.face->size->metrics;
    FontMetrics out;
    out.ascent = round_26_6(m.ascender);
    // FreeType's descender is negative below the baseline, hence the sign change.
    out.descent = round_26_6(-m.descender);
    out.line_height = round_26_6(m.height);
    // Keeps successive lines from overlapping: ascent 15, descent 4 and height 18 give a line
    // height of 19.
    if (out.line_height < out.ascent + out.descent) out.line_height = out.ascent + out.descent;
    return out;
}

ShapedText Font::shape(std::string_view text, int size) const {
    Sized& s = sized(size);
    ShapedText out;
    FontMetrics m = metrics(size);
    out.ascent = m.ascent;
    out.descent = m.descent;
    out.line_height = m.line_height;
    out.size = s.size;
    // Empty text still carries the line metrics, so an empty line has a height.
    if (text.empty()) return out;

    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buf, hb_language_from_string("fr", -1));
    hb_shape(s.hb, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    // The pen stays in 1/64 pixels and only its rounded positions are given out, so errors do not
    // add up. Three advances of 672 (10.5 px) put it at 672, 1344 and 2016, which round to 11, 21
    // and 32: the advances are 11, 10 and 11, and their sum is the width.
    long pen = 0;
    out.glyphs.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ShapedGlyph g;
        g.glyph = info[i].codepoint;
        g.cluster = info[i].cluster;
        g.x = round_26_6(pen + pos[i].x_offset);
        // HarfBuzz offsets point up, the glyph's y points down.
        g.y = -round_26_6(pos[i].y_offset);
        long next = pen + pos[i].x_advance;
        g.advance = round_26_6(next) - round_26_6(pen);
        pen = next;
        out.glyphs.push_back(g);
    }
    out.width = round_26_6(pen);
    hb_buffer_destroy(buf);
    return out;
}

bool Font::covers(char32_t cp) const { return FT_Get_Char_Index(static_cast<FT_Face>(face_), FT_ULong(cp)) != 0; }

std::u32string Font::missing_code_points(std::string_view text) const {
    std::u32string out;
    for (char32_t c : utf8_decode(text)) {
        if (c < 0x20 || c == 0x7f) continue;
        if (!covers(c) && out.find(c) == std::u32string::npos) out.push_back(c);
    }
    return out;
}

// Fills lines greedily, one unbreakable piece at a time. A piece keeps the spaces and hyphens that
// end it, so "a - b" is made of "a - " and "b".
std::vector<std::string> Font::wrap(std::string_view text, int size, int max_width) const {
    std::vector<std::string> lines;
    std::u32string cps = utf8_decode(text);
    std::u32string line, pending; // pending: the current unbreakable piece
    // Trailing spaces are left out of the width, so the space after a word cannot push that word
    // to the next line.
    auto width_of = [&](const std::u32string& s) { return measure(rtrim_spaces(utf8_encode(s)), size); };
    auto flush_line = [&] {
        lines.push_back(rtrim_spaces(utf8_encode(line)));
        line.clear();
    };
    auto place_piece = [&] {
        if (pending.empty()) return;
        std::u32string candidate = line + pending;
        // A piece that meets an empty line is placed without measuring, which is how an overlong
        // word stays whole.
        if (!line.empty() && width_of(candidate) > max_width) {
            flush_line();
            // A new line never starts with the spaces that ended the previous one.
            size_t start = pending.find_first_not_of(U' ');
            line = start == std::u32string::npos ? U"" : pending.substr(start);
        } else {
            line = candidate;
        }
        pending.clear();
    };
    for (char32_t c : cps) {
        // Flushes even an empty line: "a\n\nb" gives "a", "" and "b".
        if (c == U'\n') {
            place_piece();
            flush_line();
            continue;
        }
        pending.push_back(c);
        bool can_break_after = (c == U' ' || c == U'-') && !is_no_break(c);
        if (can_break_after) {
            // Keep the run of spaces with the piece they end.
            continue;
        }
        if (pending.size() >= 2) {
            char32_t prev = pending[pending.size() - 2];
            if (prev == U' ' || prev == U'-') {
                // The piece ended one character ago. In "ab cd", the "c" is taken out, "ab " is
                // placed, and "c" starts the next piece.
                pending.pop_back();
                place_piece();
                pending.push_back(c);
            }
        }
    }
    place_piece();
    // Empty text gives one empty line, but a final line break adds none: "a\n" gives only "a".
    if (!line.empty() || lines.empty()) flush_line();
    return lines;
}

// Binary search for the longest prefix, in code points, that fits with the ellipsis; it relies on
// width growing with length. When no prefix fits, the ellipsis is returned alone.
std::string Font::ellipsize(std::string_view text, int size, int max_width, std::string_view ellipsis) const {
    if (measure(text, size) <= max_width) return std::string(text);
    std::u32string cps = utf8_decode(text);
    std::string best(ellipsis);
    size_t lo = 0, hi = cps.size();
    while (lo < hi) {
        // Rounds up so that the range always shrinks: with lo 3 and hi 4, rounding down would test
        // 3 again for ever.
        size_t mid = (lo + hi + 1) / 2;
        std::string cand = rtrim_spaces(utf8_encode(cps.substr(0, mid))) + std::string(ellipsis);
        if (measure(cand, size) <= max_width) {
            lo = mid;
            best = cand;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

GlyphBitmap Font::rasterize(uint32_t glyph, int size, float outline_px) const {
    Sized& s = sized(size);
    GlyphBitmap out;
    if (FT_Load_Glyph(s.face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return out;
    FT_Glyph g = nullptr;
    // Copies the glyph out of the face's slot, so stroking leaves the face alone. Failures up to
    // here return an empty bitmap.
    if (FT_Get_Glyph(s.face->glyph, &g) != 0) return out;
    if (outline_px > 0.f && g->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(library(), &stroker) == 0) {
            // The radius is in 1/64 pixels: 1.5 px gives 96.
            FT_Stroker_Set(stroker, FT_Fixed(outline_px * 64.f), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND,
                           0);
            // Keeps the outer border only, so the shape grows outwards by the radius. The last
            // argument frees the old glyph and puts the new one in g.
            FT_Glyph_StrokeBorder(&g, stroker, 0, 1);
            FT_Stroker_Done(stroker);
        }
    }
    // On success g becomes the bitmap glyph and the outline is freed, so one FT_Done_Glyph is
    // enough either way.
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto bg = reinterpret_cast<FT_BitmapGlyph>(g);
        const FT_Bitmap& bm = bg->bitmap;
        out.width = int(bm.width);
        out.height = int(bm.rows);
        out.left = bg->left;
        out.top = bg->top;
        out.coverage.resize(size_t(out.width) * size_t(out.height));
        for (int y = 0; y < out.height; ++y) {
            // Rows may be padded, so they are copied one by one: with width 5 and pitch 8, row 2
            // is read from byte 16 and written at 10.
            const uint8_t* row = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (out.height - 1 - y) * -bm.pitch);
            std::copy(row, row + out.width, out.coverage.begin() + size_t(y) * out.width);
        }
    }
    FT_Done_Glyph(g);
    return out;
}

} // namespace kv
