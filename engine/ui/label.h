#pragma once
// Label: text in one font and colour. One line per "\n" unless `wrap` breaks lines at
// spaces and hyphens to the width (never at U+00A0 / U+202F; a word longer than the width
// stays whole). max_lines (0: no limit) keeps the first lines; with ellipsis the last kept
// line (or, unwrapped, any line too wide) ends in "…". The font is the theme's "font" of
// type "Label", or the font role when one is set; font_size_override (0: none) replaces the
// size. Minimum size: the text's width (0 with wrap or ellipsis) by its lines' height.
//
// Theme: colours "font_color", "font_outline_color"; constants "line_spacing",
// "outline_size"; font "font", size "font_size".

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace kv {

class Label : public Control {
public:
    explicit Label(std::string name = "Label", std::string text = {});

    void set_text(std::string text);
    const std::string& text() const { return text_; }
    void set_horizontal_alignment(HAlign a);
    HAlign horizontal_alignment() const { return h_align_; }
    void set_vertical_alignment(VAlign a);
    VAlign vertical_alignment() const { return v_align_; }
    void set_wrap(bool wrap);
    bool wrap() const { return wrap_; }
    void set_max_lines(int lines);
    int max_lines() const { return max_lines_; }
    void set_ellipsis(bool on);
    bool ellipsis() const { return ellipsis_; }
    void set_font_role(std::string role);
    const std::string& font_role() const { return role_; }
    void set_font_size_override(int px);
    int font_size_override() const { return size_override_; }
    // Outline width in px (negative: the theme's "outline_size").
    void set_outline_size(int px);
    void set_font_color_override(const glm::vec4& c);
    void clear_font_color_override();

    // The font and size in use.
    std::shared_ptr<Font> font() const;
    int font_size() const;
    // The lines as drawn at the current width.
    const std::vector<std::string>& lines() const;
    bool is_truncated() const;

    std::string_view theme_type() const override { return "Label"; }

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;
    void _resized() override;
    void _theme_changed() override;

private:
    void changed();
    void build_lines(float width) const;

    std::string text_;
    HAlign h_align_ = HAlign::LEFT;
    VAlign v_align_ = VAlign::TOP;
    bool wrap_ = false;
    int max_lines_ = 0;
    bool ellipsis_ = false;
    std::string role_;
    int size_override_ = 0;
    int outline_ = -1;
    bool color_override_set_ = false;
    glm::vec4 color_override_{1.f};

    mutable std::vector<std::string> lines_;
    mutable float lines_width_ = -1.f;
    mutable bool lines_valid_ = false;
    mutable bool truncated_ = false;
    // The drawn lines shaped, kept until the lines, the font or the size change.
    mutable std::vector<ShapedText> shaped_;
    mutable uint32_t shaped_font_ = 0;
    mutable int shaped_size_ = 0;
};

} // namespace kv
