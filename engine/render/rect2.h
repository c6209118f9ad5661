#pragma once
// An axis-aligned 2D rectangle: position (top-left) and size, y down.

#include <algorithm>

#include <glm/glm.hpp>

namespace kv {

struct Rect2 {
    glm::vec2 position{0.f};
    glm::vec2 size{0.f};

    Rect2() = default;
    Rect2(glm::vec2 p, glm::vec2 s) : position(p), size(s) {}
    Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    glm::vec2 end() const { return position + size; }
    glm::vec2 center() const { return position + size * 0.5f; }
    bool has_area() const { return size.x > 0.f && size.y > 0.f; }
    bool contains(glm::vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    // Whether the two share more than an edge: touching sides do not count.
    bool overlaps(const Rect2& o) const {
        return position.x < o.end().x && o.position.x < end().x && position.y < o.end().y && o.position.y < end().y;
    }
    Rect2 intersection(const Rect2& o) const {
        glm::vec2 a = glm::max(position, o.position), b = glm::min(end(), o.end());
        return Rect2(a, glm::max(b - a, glm::vec2(0.f)));
    }
    Rect2 grown(float by) const { return Rect2(position - glm::vec2(by), size + glm::vec2(2.f * by)); }
    bool operator==(const Rect2& o) const { return position == o.position && size == o.size; }
};

} // namespace kv
