#pragma once
// TextureRect: shows a texture in its rect, tinted by `modulate`-like `tint`.
// Stretch modes: SCALE fills the rect; TILE repeats at the texture's size; KEEP draws at
// the texture's size at the top-left, KEEP_CENTERED centred; KEEP_ASPECT fits inside with
// the aspect kept (top-left), KEEP_ASPECT_CENTERED fits and centres, KEEP_ASPECT_COVERED
// covers the rect (cropped, centred). Minimum size: the texture's size unless
// `ignore_texture_size` (then only the custom minimum).

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace kv {

class TextureRect : public Control {
public:
    enum class Stretch { SCALE, TILE, KEEP, KEEP_CENTERED, KEEP_ASPECT, KEEP_ASPECT_CENTERED, KEEP_ASPECT_COVERED };

    explicit TextureRect(std::string name = "TextureRect", std::shared_ptr<Texture> texture = nullptr);

    void set_texture(std::shared_ptr<Texture> t);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void set_stretch(Stretch s);
    Stretch stretch() const { return stretch_; }
    void set_ignore_texture_size(bool on);
    void set_tint(const glm::vec4& c);
    const glm::vec4& tint() const { return tint_; }
    // Where the picture lands in local px and the part of the texture shown (uv).
    void placement(Rect2& where, Rect2& uv) const;

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    std::shared_ptr<Texture> texture_;
    Stretch stretch_ = Stretch::SCALE;
    bool ignore_size_ = false;
    glm::vec4 tint_{1.f};
};

} // namespace kv
