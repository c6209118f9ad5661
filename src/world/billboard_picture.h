#pragma once
// BillboardPicture: the node "Picture" of a billboard face view. It holds the board's
// picture as a list of flat shapes and one-line labels in pixels (origin top left, y down),
// painted in order, each over the ones before, into the view's canvas when the view draws.
// Colours are display colours (0 to 1 per channel, opacity in alpha).

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/rect2.h"
#include "engine/scene/node.h"

namespace kv {
class Canvas;
class Font;
class Texture;
} // namespace kv

namespace korvane {

class BillboardPicture : public kv::Node {
public:
    static constexpr int DISC_POINTS = 48;

    enum class ItemKind { POLYGON, TEXTURE, LABEL };

    struct Item {
        ItemKind kind = ItemKind::POLYGON;
        std::vector<glm::vec2> points; // POLYGON
        kv::Rect2 rect;                // TEXTURE and LABEL; a polygon's bounds
        glm::vec4 color{1.f};
        std::shared_ptr<kv::Texture> texture; // TEXTURE
        std::string text;                     // LABEL
        int font_size = 0;                    // LABEL
    };

    BillboardPicture(glm::vec2 size, std::shared_ptr<kv::Font> font);

    void add_rect(const kv::Rect2& rect, const glm::vec4& color);
    void add_polygon(std::vector<glm::vec2> points, const glm::vec4& color);
    // A filled polygon of DISC_POINTS points on the circle, the first at angle 0.
    void add_disc(const glm::vec2& center, float radius, const glm::vec4& color);
    void add_texture(std::shared_ptr<kv::Texture> texture, const kv::Rect2& rect);
    // One line, never wrapped, centred both ways in `rect`.
    void add_label(std::string text, const kv::Rect2& rect, int font_size, const glm::vec4& color);

    // Paints every item in order. Without a font the labels are left out.
    void paint(kv::Canvas& canvas) const;

    glm::vec2 size() const { return size_; }
    const std::vector<Item>& items() const { return items_; }
    const std::shared_ptr<kv::Font>& font() const { return font_; }

private:
    glm::vec2 size_;
    std::shared_ptr<kv::Font> font_;
    std::vector<Item> items_;
};

} // namespace korvane
