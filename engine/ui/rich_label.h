#pragma once
// RichLabel: a label with a small markup: [b]bold[/b], [color=#rrggbb]colour[/color] (or
// #rrggbbaa), and line breaks ("\n" or [br]); unknown tags are shown as text. It wraps at
// spaces to its width (when wrap is on) like Label. Fonts: theme "normal_font" and
// "bold_font" of type "RichLabel" (else the theme's "font"), size "font_size" or the override;
// colour "default_color".

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace kv {

class RichLabel : public Control {
public:
    struct Span {
        std::string text;
        bool bold = false;
        bool has_color = false;
        glm::vec4 color{1.f};
    };
    struct Piece {
        std::string text;
        bool bold = false;
        bool has_color = false;
        glm::vec4 color{1.f};
        float x = 0.f;
    };

    explicit RichLabel(std::string name = "RichLabel", std::string markup = {});

    void set_markup(std::string markup);
    const std::string& markup() const { return markup_; }
    void set_wrap(bool on);
    void set_font_size_override(int px);
    // The markup as spans, and the laid-out lines of pieces at the current width.
    static std::vector<Span> parse(std::string_view markup);
    const std::vector<std::vector<Piece>>& lines() const;
    // The text without markup.
    std::string plain_text() const;
    // The size its text is drawn at: the override, else the theme's "font_size".
    int font_size() const;

    std::string_view theme_type() const override { return "RichLabel"; }

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;
    void _resized() override;
    void _theme_changed() override { valid_ = false; }

private:
    std::shared_ptr<Font> font_for(bool bold) const;
    void build(float width) const;

    std::string markup_;
    std::vector<Span> spans_;
    bool wrap_ = true;
    int size_override_ = 0;
    mutable std::vector<std::vector<Piece>> lines_;
    mutable float built_width_ = -1.f;
    mutable bool valid_ = false;
};

} // namespace kv
