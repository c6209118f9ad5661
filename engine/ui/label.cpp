/*
 * Breaks a text into lines, measures them for layout and draws them aligned in the control's rect.
 * The const methods fill a line cache on demand through build_lines; changed() marks it stale, and
 * _draw keeps shaped runs beside it. Setters that can alter the lines or the minimum size go
 * through changed(), while those that alter only the look, such as alignment or colour, just ask
 * for a redraw.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/render/font.h"

namespace kv {

namespace {
constexpr const char* ELLIPSIS = "\u2026";

// Yields at least one line: an empty text gives one empty string, and a text ending in a newline
// gives an empty last line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}
} // namespace

Label::Label(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
    mouse_filter = MouseFilter::IGNORE;
}

void Label::changed() {
    lines_valid_ = false;
    update_minimum_size();
    queue_redraw();
}

void Label::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

void Label::set_horizontal_alignment(HAlign a) {
    h_align_ = a;
    queue_redraw();
}

void Label::set_vertical_alignment(VAlign a) {
    v_align_ = a;
    queue_redraw();
}

void Label::set_wrap(bool wrap) {
    wrap_ = wrap;
    changed();
}

void Label::set_max_lines(int lines) {
    max_lines_ = std::max(lines, 0);
    changed();
}

void Label::set_ellipsis(bool on) {
    ellipsis_ = on;
    changed();
}

void Label::set_font_role(std::string role) {
    role_ = std::move(role);
    changed();
}

void Label::set_font_size_override(int px) {
    size_override_ = std::max(px, 0);
    changed();
}

void Label::set_outline_size(int px) {
    outline_ = px;
    queue_redraw();
}

void Label::set_font_color_override(const glm::vec4& c) {
    color_override_set_ = true;
    color_override_ = c;
    queue_redraw();
}

void Label::clear_font_color_override() {
    color_override_set_ = false;
    queue_redraw();
}

std::shared_ptr<Font> Label::font() const {
    if (!role_.empty())
        if (auto r = theme_font_role(role_); r && r->font) return r->font;
    return theme_font("font");
}

// The override wins, then the role, then the theme. A role without a font still gives its size
// here, although font() then falls back to the theme's font.
int Label::font_size() const {
    if (size_override_ > 0) return size_override_;
    if (!role_.empty())
        if (auto r = theme_font_role(role_)) return r->size;
    return theme_font_size("font_size");
}

void Label::build_lines(float width) const {
    // Without wrap or ellipsis the lines are the same at every width, so the cache outlives a
    // width change. With ellipsis alone, _minimum_size passes 0 and _draw the real width, so each
    // rebuilds after the other.
    bool depends_on_width = wrap_ || ellipsis_;
    if (lines_valid_ && (!depends_on_width || lines_width_ == width)) return;
    lines_valid_ = true;
    // _draw compares only line count, font and size, so runs left here would be drawn in place of
    // new lines of the same count.
    shaped_.clear();
    lines_width_ = width;
    truncated_ = false;
    auto f = font();
    if (!f) {
        // With no font nothing can be measured, so only newlines split the text and max_lines is
        // not applied.
        lines_ = split_lines(text_);
        return;
    }
    const int size = font_size();
    // A width of 0 or less means no limit: it turns off both wrapping and the per-line ellipsis.
    // Otherwise the fraction is dropped, so 99.7 allows 99 px.
    const int max_w = width > 0.f ? int(std::floor(width)) : INT_MAX;
    lines_ = wrap_ && max_w != INT_MAX ? f->wrap(text_, size, max_w) : split_lines(text_);
    if (max_lines_ > 0 && int(lines_.size()) > max_lines_) {
        lines_.resize(size_t(max_lines_));
        truncated_ = true;
        if (ellipsis_) {
            std::string& last = lines_.back();
            // The kept text and "…" when they fit, else a shorter start of it and "…".
            last = f->ellipsize(last + ELLIPSIS, size, max_w, ELLIPSIS);
        }
    }
    // With wrap on, this catches a single word wider than the label, which wrapping leaves whole.
    // Such a cut also counts as truncation, even when max_lines dropped nothing.
    if (ellipsis_ && max_w != INT_MAX) {
        for (std::string& l : lines_) {
            if (f->measure(l, size) <= max_w) continue;
            l = f->ellipsize(l, size, max_w, ELLIPSIS);
            truncated_ = true;
        }
    }
}

const std::vector<std::string>& Label::lines() const {
    build_lines(size().x);
    return lines_;
}

bool Label::is_truncated() const {
    build_lines(size().x);
    return truncated_;
}

glm::vec2 Label::_minimum_size() const {
    auto f = font();
    if (!f) return glm::vec2(0.f);
    const int size = font_size();
    FontMetrics m = f->metrics(size);
    // Wrapped height depends on the current width, so it may be asked for again once layout sets
    // that width. Without wrap, 0 lifts the limit and the natural lines are measured.
    build_lines(wrap_ ? this->size().x : 0.f);
    float w = 0.f;
    if (!wrap_ && !ellipsis_)
        for (const std::string& l : lines_)
            w = std::max(w, float(f->measure(l, size)));
    int n = std::max<int>(1, int(lines_.size()));
    int spacing = theme_constant("line_spacing");
    // Spacing lies between lines only: three lines of 20 px with a spacing of 4 need 68 px.
    float h = float(n * m.line_height + (n - 1) * spacing);
    if (text_.empty()) h = float(m.line_height);
    return {w, h};
}

void Label::_resized() {
    if (wrap_ || ellipsis_) {
        lines_valid_ = false;
        // Only wrapping ties the height to the width; with ellipsis alone the minimum size stays
        // the same, so no new layout is asked for.
        if (wrap_) update_minimum_size();
    }
}

// A new theme can change the font or size at an unchanged width, which build_lines would not
// notice by itself.
void Label::_theme_changed() { lines_valid_ = false; }

void Label::_draw(Canvas& canvas) {
    auto f = font();
    if (!f || text_.empty()) return;
    const int size = font_size();
    build_lines(this->size().x);
    FontMetrics m = f->metrics(size);
    int spacing = theme_constant("line_spacing");
    int n = int(lines_.size());
    float text_h = float(n * m.line_height + (n - 1) * spacing);
    float y = 0.f;
    // A text taller than the label gives a negative y here and for BOTTOM, so it starts above the
    // top edge.
    if (v_align_ == VAlign::CENTER) y = std::floor((this->size().y - text_h) * 0.5f);
    if (v_align_ == VAlign::BOTTOM) y = this->size().y - text_h;
    glm::vec4 color = color_override_set_ ? color_override_ : theme_color("font_color");
    int outline = outline_ >= 0 ? outline_ : theme_constant("outline_size");
    glm::vec4 outline_color = theme_color("font_outline_color");
    if (shaped_.size() != lines_.size() || shaped_font_ != f->id() || shaped_size_ != size) {
        shaped_.clear();
        for (const std::string& line : lines_)
            shaped_.push_back(f->shape(line, size));
        shaped_font_ = f->id();
        shaped_size_ = size;
    }
    // Lines start half the line gap below the top, so a line sits centred in its height.
    float lead = std::floor(float(m.line_height - m.ascent - m.descent) * 0.5f);
    for (int i = 0; i < n; ++i) {
        const std::string& line = lines_[size_t(i)];
        const ShapedText& run = shaped_[size_t(i)];
        float x = 0.f;
        if (h_align_ == HAlign::CENTER) x = std::floor((this->size().x - float(run.width)) * 0.5f);
        if (h_align_ == HAlign::RIGHT) x = this->size().x - float(run.width);
        // The baseline of line i. With line height 20, ascent 14, descent 4 and spacing 4, lead is
        // 1, so the baselines lie 15 and 39 px below y.
        glm::vec2 base(x, y + lead + float(m.ascent) + float(i * (m.line_height + spacing)));
        // The outline goes first so that the fill lies over it.
        if (outline > 0) canvas.draw_shaped(*f, run, base, outline_color, float(outline), line);
        canvas.draw_shaped(*f, run, base, color, 0.f, line);
    }
}

} // namespace kv
