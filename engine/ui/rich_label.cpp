/*
 * Markup goes through two stages: parse turns it into styled spans once per change, and build
 * breaks the spans into positioned pieces when lines, the minimum size or a draw needs them. The
 * pieces are a cache guarded by valid_ and built_width_, mutable because const methods fill it.
 * Whatever alters text, font, size or wrapping must clear valid_, or old lines stay in use.
 */
#include "engine/ui/rich_label.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/render/font.h"

namespace kv {

namespace {

// Writes `out` only on success. Six digits leave alpha at 1: "#ff8000" gives about (1, 0.502, 0,
// 1).
bool parse_hex_color(std::string_view hex, glm::vec4& out) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    float c[4] = {1.f, 1.f, 1.f, 1.f};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        unsigned v = 0;
        auto r = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, v, 16);
        // from_chars stops quietly at a non-hex character, so "fg" would pass as 15 without the
        // check that both digits were used.
        if (r.ec != std::errc() || r.ptr != hex.data() + 2 * i + 2) return false;
        c[i] = float(v) / 255.f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

} // namespace

RichLabel::RichLabel(std::string name, std::string markup) : Control(std::move(name)) {
    mouse_filter = MouseFilter::IGNORE;
    set_markup(std::move(markup));
}

std::vector<RichLabel::Span> RichLabel::parse(std::string_view m) {
    std::vector<Span> out;
    // A depth rather than a flag, so in "[b][b]x[/b]y[/b]" the y is still bold. Colours nest
    // likewise through a stack, and surplus closing tags do nothing.
    int bold = 0;
    std::vector<glm::vec4> colors;
    auto push = [&](std::string_view text) {
        if (text.empty()) return;
        bool b = bold > 0, hc = !colors.empty();
        glm::vec4 c = hc ? colors.back() : glm::vec4(1.f);
        // Text styled like the last span joins it, so an unknown tag shown as text does not split
        // its surroundings.
        if (!out.empty() && out.back().bold == b && out.back().has_color == hc && out.back().color == c) {
            out.back().text += text;
            return;
        }
        out.push_back({std::string(text), b, hc, c});
    };
    size_t i = 0;
    while (i < m.size()) {
        size_t open = m.find('[', i);
        if (open == std::string_view::npos) {
            push(m.substr(i));
            break;
        }
        push(m.substr(i, open - i));
        size_t close = m.find(']', open);
        // With no closing bracket left, the rest is plain text, bracket included.
        if (close == std::string_view::npos) {
            push(m.substr(open));
            break;
        }
        // A tag ends at the first ']', so "[i [b]" is one unknown tag and turns nothing bold.
        std::string_view tag = m.substr(open + 1, close - open - 1);
        glm::vec4 c;
        if (tag == "b") {
            ++bold;
        } else if (tag == "/b") {
            bold = std::max(0, bold - 1);
        } else if (tag == "br") {
            push("\n");
        } else if (tag.substr(0, 6) == "color=" && parse_hex_color(tag.substr(6), c)) {
            // A colour that fails to parse falls through to the last branch and is shown as
            // written.
            colors.push_back(c);
        } else if (tag == "/color") {
            if (!colors.empty()) colors.pop_back();
        } else {
            push(m.substr(open, close - open + 1)); // not ours: shown as written
        }
        i = close + 1;
    }
    return out;
}

void RichLabel::set_markup(std::string markup) {
    if (markup == markup_ && !spans_.empty()) return;
    markup_ = std::move(markup);
    spans_ = parse(markup_);
    valid_ = false;
    update_minimum_size();
    queue_redraw();
}

std::string RichLabel::plain_text() const {
    std::string s;
    for (const Span& sp : spans_)
        s += sp.text;
    return s;
}

void RichLabel::set_wrap(bool on) {
    wrap_ = on;
    valid_ = false;
    update_minimum_size();
}

void RichLabel::set_font_size_override(int px) {
    size_override_ = std::max(0, px);
    valid_ = false;
    update_minimum_size();
}

std::shared_ptr<Font> RichLabel::font_for(bool bold) const {
    if (bold)
        if (auto f = theme_font("bold_font")) return f;
    if (auto f = theme_font("normal_font")) return f;
    return theme_font("font");
}

int RichLabel::font_size() const { return size_override_ > 0 ? size_override_ : theme_font_size("font_size"); }

void RichLabel::build(float width) const {
    // Width matters only when wrapping; unwrapped lines are reused at whatever width is asked.
    if (valid_ && (!wrap_ || built_width_ == width)) return;
    valid_ = true;
    built_width_ = width;
    // Starting with one empty line makes an empty label one line high.
    lines_.assign(1, {});
    const int size = font_size();
    // A width of 0, as before the first layout, counts as unlimited instead of putting each word
    // on its own line.
    const float max_w = wrap_ && width > 0.f ? width : 1e30f;
    // x runs on across spans, so differently styled words share a line. Each span is split
    // separately, so a style change inside a word is also a possible break.
    float x = 0.f;
    for (const Span& sp : spans_) {
        auto f = font_for(sp.bold);
        if (!f) continue;
        // Words with the spaces that follow them; "\n" ends the line.
        size_t i = 0;
        while (i < sp.text.size()) {
            if (sp.text[i] == '\n') {
                lines_.emplace_back();
                x = 0.f;
                ++i;
                continue;
            }
            size_t end = i;
            while (end < sp.text.size() && sp.text[end] != ' ' && sp.text[end] != '\n')
                ++end;
            while (end < sp.text.size() && sp.text[end] == ' ')
                ++end;
            std::string word = sp.text.substr(i, end - i);
            // Only the trimmed width must fit, while x advances by the full one. With 100 px and x
            // at 60, a word of 38 px, or 43 with its space, stays; x becomes 103 and the next word
            // wraps.
            std::string trimmed = word.substr(0, word.find_last_not_of(' ') + 1);
            float w = float(f->measure(word, size));
            float wt = float(f->measure(trimmed, size));
            // The x > 0 test keeps a word wider than the label on the line it starts, overflowing,
            // rather than leaving an empty line before it.
            if (x > 0.f && x + wt > max_w) {
                lines_.emplace_back();
                x = 0.f;
            }
            lines_.back().push_back({word, sp.bold, sp.has_color, sp.color, x});
            x += w;
            i = end;
        }
    }
}

const std::vector<std::vector<RichLabel::Piece>>& RichLabel::lines() const {
    build(size().x);
    return lines_;
}

glm::vec2 RichLabel::_minimum_size() const {
    auto f = font_for(false);
    if (!f) return glm::vec2(0.f);
    // When wrapping, the height follows from the current width and the minimum width stays 0, so
    // the label can be made narrower than its text.
    build(wrap_ ? size().x : 0.f);
    float w = 0.f;
    if (!wrap_)
        for (const auto& line : lines_)
            for (const Piece& p : line)
                if (auto pf = font_for(p.bold)) w = std::max(w, p.x + float(pf->measure(p.text, font_size())));
    // The regular font sets the line height even for bold pieces, as in _draw, so measured and
    // drawn heights agree.
    return {w, float(int(lines_.size()) * f->metrics(font_size()).line_height)};
}

void RichLabel::_resized() {
    // A new width can change the number of lines, and with it the minimum height.
    if (wrap_) {
        valid_ = false;
        update_minimum_size();
    }
}

void RichLabel::_draw(Canvas& canvas) {
    auto f = font_for(false);
    if (!f) return;
    build(size().x);
    const int size = font_size();
    FontMetrics m = f->metrics(size);
    glm::vec4 base_color = theme_color("default_color");
    // Spare line height is split above and below the glyphs: height 20, ascent 14 and descent 4
    // give a lead of 1 and baselines at 15, 35 and so on.
    float lead = std::floor(float(m.line_height - m.ascent - m.descent) * 0.5f);
    for (size_t i = 0; i < lines_.size(); ++i) {
        float baseline = lead + float(m.ascent) + float(int(i) * m.line_height);
        for (const Piece& p : lines_[i]) {
            auto pf = font_for(p.bold);
            if (pf) canvas.draw_text(*pf, p.text, size, {p.x, baseline}, p.has_color ? p.color : base_color);
        }
    }
}

} // namespace kv
