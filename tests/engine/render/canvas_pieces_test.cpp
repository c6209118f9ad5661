#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/render/canvas.h"

namespace {

constexpr float ROUNDED = 1.f, HARD = 3.f, BORDER = 4.f, PLAIN = 5.f;

// The canvas shader's distance to a rounded box's edge (negative inside).
float rounded_box(glm::vec2 p, glm::vec2 b, glm::vec4 r) {
    const float rr = p.x < 0.f ? (p.y < 0.f ? r.x : r.w) : (p.y < 0.f ? r.y : r.z);
    const glm::vec2 q = glm::abs(p) - b + rr;
    return std::min(std::max(q.x, q.y), 0.f) + glm::length(glm::max(q, glm::vec2(0.f))) - rr;
}

struct Piece {
    float mode;
    glm::vec2 min, max;
};

// The quads of a canvas that holds only quads, as boxes, after checking that each vertex
// keeps the whole shape's distance-field coordinates.
std::vector<Piece> pieces_of(const kv::Canvas& c, const kv::Rect2& shape) {
    std::vector<Piece> out;
    const auto& v = c.vertices();
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
        Piece p{v[i].mode, v[i].position, v[i].position};
        for (size_t k = i; k < i + 4; ++k) {
            p.min = glm::min(p.min, v[k].position);
            p.max = glm::max(p.max, v[k].position);
            if (v[k].mode != PLAIN) {
                EXPECT_NEAR(glm::length(v[k].local - (v[k].position - shape.center())), 0.f, 1e-4f);
                EXPECT_EQ(v[k].half, shape.size * 0.5f);
            }
        }
        out.push_back(p);
    }
    return out;
}

float area(const std::vector<Piece>& pieces) {
    float a = 0.f;
    for (const Piece& p : pieces)
        a += (p.max.x - p.min.x) * (p.max.y - p.min.y);
    return a;
}

// Large rounded boxes and borders pay their distance field only along their edge: the pieces
// tile the shape's quad (a border's leaves its inside out), and the inside drawn plain, or left
// out, lies wholly where the shader's coverage is exactly full, or exactly none.
TEST(CanvasPieces, ALargeRoundedShapeIsItsEdgeBandAndAPlainOrEmptyInside) {
    struct Case {
        const char* name;
        float mode;
        std::array<float, 4> radii;
        float width; // borders
    } cases[] = {
        {"anti-aliased, one radius", ROUNDED, {8, 8, 8, 8}, 0},
        {"anti-aliased, mixed radii", ROUNDED, {0, 12, 3, 20}, 0},
        {"hard edge", HARD, {6, 6, 6, 6}, 0},
        {"thin border", BORDER, {8, 8, 8, 8}, 1},
        {"border wider than its radii", BORDER, {2, 2, 2, 2}, 6},
    };
    const kv::Rect2 r(100, 50, 400, 300);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        kv::Canvas c;
        if (k.mode == BORDER)
            c.draw_rounded_border(r, glm::vec4(1.f), k.radii, k.width);
        else
            c.draw_rounded_rect(r, glm::vec4(1.f), k.radii, k.mode == ROUNDED);
        const std::vector<Piece> pieces = pieces_of(c, r);
        const float grow = k.mode == HARD ? 0.f : 1.f;
        const kv::Rect2 g = r.grown(grow);
        const glm::vec4 radii(k.radii[0], k.radii[1], k.radii[2], k.radii[3]);
        const glm::vec2 half = r.size * 0.5f;
        if (k.mode == BORDER) {
            ASSERT_EQ(pieces.size(), 4u);
            const glm::vec2 in0 = pieces[1].max * glm::vec2(1, 0) + pieces[0].max * glm::vec2(0, 1);
            const glm::vec2 in1 = pieces[2].min * glm::vec2(1, 0) + pieces[3].min * glm::vec2(0, 1);
            EXPECT_NEAR(area(pieces), g.size.x * g.size.y - (in1.x - in0.x) * (in1.y - in0.y), 1.f);
            // The border's own inner edge, as the shader places it.
            const glm::vec2 inner_half = glm::max(half - glm::vec2(k.width), glm::vec2(0.f));
            const glm::vec4 inner_radii = glm::max(radii - glm::vec4(k.width), glm::vec4(0.f));
            for (glm::vec2 p : {in0, in1, glm::vec2(in0.x, in1.y), glm::vec2(in1.x, in0.y)})
                EXPECT_LE(rounded_box(p - r.center(), inner_half, inner_radii), -kv::Canvas::PIECE_EDGE_PX);
        } else {
            ASSERT_EQ(pieces.size(), 5u);
            EXPECT_NEAR(area(pieces), g.size.x * g.size.y, 1.f);
            const Piece& inside = pieces.back();
            EXPECT_EQ(inside.mode, PLAIN);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ(pieces[i].mode, k.mode);
            for (glm::vec2 p :
                 {inside.min, inside.max, glm::vec2(inside.min.x, inside.max.y), glm::vec2(inside.max.x, inside.min.y)})
                EXPECT_LE(rounded_box(p - r.center(), half, radii), -kv::Canvas::PIECE_EDGE_PX);
        }
    }
}

// Small shapes, and shapes under a turning or shrinking transform, stay one quad.
TEST(CanvasPieces, SmallOrTurnedShapesStayOneQuad) {
    const float turn = 0.3f;
    const glm::mat3 turned(glm::vec3(std::cos(turn), std::sin(turn), 0), glm::vec3(-std::sin(turn), std::cos(turn), 0),
                           glm::vec3(0, 0, 1));
    const glm::mat3 shrunk(glm::vec3(0.25f, 0, 0), glm::vec3(0, 0.25f, 0), glm::vec3(0, 0, 1));
    struct Case {
        const char* name;
        kv::Rect2 rect;
        glm::mat3 transform;
    } cases[] = {
        {"a button's height", kv::Rect2(0, 0, 400, 36), glm::mat3(1.f)},
        {"turned", kv::Rect2(0, 0, 400, 300), turned},
        {"shrunk", kv::Rect2(0, 0, 400, 300), shrunk},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        kv::Canvas c;
        c.set_transform(k.transform);
        c.draw_rounded_rect(k.rect, glm::vec4(1.f), {8, 8, 8, 8});
        c.draw_rounded_border(k.rect, glm::vec4(1.f), {8, 8, 8, 8}, 1.f);
        EXPECT_EQ(c.vertices().size(), 8u);
        EXPECT_EQ(c.indices().size(), 12u);
    }
}

} // namespace
