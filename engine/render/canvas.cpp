/*
 * Turns 2D drawing calls into one vertex list and one index list, cut into batches that share a
 * texture and a clip, and logs the drawn shapes as commands. A shape first gets its batch from
 * batch_for(), then adds vertices and indices, and is recorded last; the order matters because
 * add_index() counts into the newest batch. Transform, modulate and clip take effect as a shape is
 * added, so changing them later leaves earlier shapes alone.
 */
#include "engine/render/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/glyph_atlas.h"

namespace kv {

namespace {

// Vertex modes the canvas shader understands.
constexpr float MODE_TEXTURED = 0.f;
constexpr float MODE_ROUNDED = 1.f;
constexpr float MODE_LINE = 2.f;
// Chosen by draw_rounded_rect() without anti-aliasing; its quad is not grown past the rectangle.
constexpr float MODE_ROUNDED_HARD = 3.f;
constexpr float MODE_BORDER = 4.f;
// For shapes that pass neither a texture nor edge distances, and for the inside of large rounded
// ones.
constexpr float MODE_PLAIN = 5.f;

// The z part of the 3D cross product, whose sign tells the turn: (1, 0) then (0, 1) gives 1,
// swapped they give -1, and parallel vectors give 0.
float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Ear clipping of a simple polygon; returns index triples.
std::vector<uint32_t> triangulate(const std::vector<glm::vec2>& pts) {
    std::vector<uint32_t> out;
    size_t n = pts.size();
    if (n < 3) return out;
    // Twice the signed area, by the shoelace sum. A negative one means the opposite winding, and
    // the indices are then laid out in reverse, so the ear tests can count on positive turns.
    double area = 0;
    for (size_t i = 0; i < n; ++i)
        area += double(cross2(pts[i], pts[(i + 1) % n]));
    std::vector<uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i)
        idx[i] = uint32_t(area >= 0 ? i : n - 1 - i);
    // Each pass removes an index or leaves the loop, so this bound is only a backstop.
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            // Neighbours wrap around the ends. The size is added before 1 is taken off, so that i
            // = 0 does not underflow.
            uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            glm::vec2 pa = pts[a], pb = pts[b], pc = pts[c];
            if (cross2(pb - pa, pc - pb) <= 0.f) continue; // reflex or flat
            bool inside = false;
            for (uint32_t k : idx) {
                if (k == a || k == b || k == c) continue;
                glm::vec2 p = pts[k];
                // A point on the triangle's edge counts as inside too, so an ear that touches
                // another vertex is not cut.
                if (cross2(pb - pa, p - pa) >= 0 && cross2(pc - pb, p - pb) >= 0 && cross2(pa - pc, p - pc) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {a, b, c});
            // Cutting the tip gives its neighbours new angles, so the search starts over on the
            // smaller polygon.
            idx.erase(idx.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // degenerate: fan the rest
    }
    // Usually three indices are left and make the last triangle: a square loses one ear above and
    // gets its second triangle here.
    for (size_t i = 1; i + 1 < idx.size(); ++i)
        out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
    return out;
}

Rect2 bounds_of(const std::vector<glm::vec2>& pts) {
    if (pts.empty()) return {};
    glm::vec2 lo = pts[0], hi = pts[0];
    for (const glm::vec2& p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Rect2(lo, hi - lo);
}

} // namespace

void Canvas::clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    commands_.clear();
    // A clip that was never popped must not carry over into the next picture.
    clips_.clear();
    transform_ = glm::mat3(1.f);
    modulate_ = glm::vec4(1.f);
}

// The 1 as third component lets the matrix's translation act on the point.
glm::vec2 Canvas::apply(const glm::vec2& p) const { return glm::vec2(transform_ * glm::vec3(p, 1.f)); }

// Clips are kept in canvas space, as the box around the transformed rectangle, so a rotated one
// clips by its bounding box. Cutting it with the enclosing clip means that nesting can only narrow
// the area.
void Canvas::push_clip(const Rect2& rect, float corner_radius) {
    std::vector<glm::vec2> corners = {apply(rect.position), apply({rect.end().x, rect.position.y}), apply(rect.end()),
                                      apply({rect.position.x, rect.end().y})};
    Clip c;
    const Rect2 bounds = bounds_of(corners);
    c.rect = clips_.empty() ? bounds : clips_.back().rect.intersection(bounds);
    // One rounded clip is in force at a time: the innermost one, which square clips inside it
    // inherit. It keeps the uncut bounds, so its corners stay where the shape has them. With
    // bounds of 40 by 20 and scale 2, a radius of 8 becomes min(16, 10) = 10.
    if (corner_radius > 0.f) {
        const float scale = glm::length(glm::vec2(transform_[0]));
        c.round = bounds;
        c.radius = std::min(corner_radius * scale, std::min(bounds.size.x, bounds.size.y) * 0.5f);
    } else if (!clips_.empty()) {
        c.round = clips_.back().round;
        c.radius = clips_.back().radius;
    }
    clips_.push_back(c);
}

void Canvas::pop_clip() {
    // A pop without a matching push does nothing.
    if (!clips_.empty()) clips_.pop_back();
}

// Finds the batch for the next shape, or opens one when texture or clip differ. Only the newest
// batch is considered, which keeps the drawing order. A null texture means the shape samples none
// and fits any batch with the same clip, so a rectangle, a textured quad and another rectangle end
// up in one batch.
CanvasBatch& Canvas::batch_for(const std::shared_ptr<Texture>& texture) {
    bool clipped = !clips_.empty();
    Rect2 clip = clipped ? clips_.back().rect : Rect2();
    Rect2 round = clipped ? clips_.back().round : Rect2();
    float radius = clipped ? clips_.back().radius : 0.f;
    if (!batches_.empty()) {
        CanvasBatch& last = batches_.back();
        // The rounded rectangle is compared only when there is a radius, as it has no meaning
        // without one.
        bool same_clip = last.clipped == clipped && (!clipped || (last.clip == clip && last.round_radius == radius &&
                                                                  (radius <= 0.f || last.round_clip == round)));
        if (same_clip && (!texture || last.texture == texture)) return last;
        if (same_clip && texture && !last.texture) {
            // A batch of plain shapes takes the texture of what follows it.
            last.texture = texture;
            return last;
        }
    }
    CanvasBatch b;
    b.texture = texture;
    b.clipped = clipped;
    b.clip = clip;
    b.round_clip = round;
    b.round_radius = radius;
    // The batch starts at the current end of the index list and grows through add_index(), so
    // batches follow one another without gaps.
    b.first_index = uint32_t(indices_.size());
    batches_.push_back(b);
    return batches_.back();
}

// Bakes the current transform and modulate into the vertex. The local, half and radii values are
// left in the shape's own units.
uint32_t Canvas::add_vertex(CanvasVertex v) {
    v.position = apply(v.position);
    v.color *= modulate_;
    vertices_.push_back(v);
    return uint32_t(vertices_.size() - 1);
}

void Canvas::add_index(uint32_t i) {
    indices_.push_back(i);
    // Needs a batch_for() call since the last clear(), because back() on an empty list is
    // undefined.
    batches_.back().index_count++;
}

// Stores the box around the transformed rectangle and the modulated color, so a command describes
// the shape as it lands on the canvas.
void Canvas::record(CanvasCommandType type, const Rect2& local, const glm::vec4& color, std::string text) {
    std::vector<glm::vec2> c = {apply(local.position), apply({local.end().x, local.position.y}), apply(local.end()),
                                apply({local.position.x, local.end().y})};
    commands_.push_back({type, bounds_of(c), color * modulate_, std::move(text)});
}

void Canvas::quad(const Rect2& r, const std::array<glm::vec4, 4>& colors, const Rect2& uv, float mode,
                  const glm::vec4& radii, float grow) {
    // The texture range grows in step with the quad, so the coordinates inside r do not move: for
    // r 100 wide with uv 0 to 1, a grow of 1 gives -0.01 to 1.01. A uv of zero size, as borders
    // pass it, stays constant over the quad.
    glm::vec2 uvg = grow > 0.f && r.has_area() ? uv.size * (glm::vec2(grow) / r.size) : glm::vec2(0.f);
    piece(r, r.grown(grow), colors,
          {uv.position - uvg, glm::vec2(uv.end().x + uvg.x, uv.position.y - uvg.y), uv.end() + uvg,
           glm::vec2(uv.position.x - uvg.x, uv.end().y + uvg.y)},
          mode, radii);
}

// Adds the quad `part` of a larger `shape`. Local positions are measured from the centre of the
// whole shape, and half is half its size, so neighbouring pieces continue the same edge distances.
// The corners go from position along x first and then around, and colors and uvs must follow that
// order.
void Canvas::piece(const Rect2& shape, const Rect2& part, const std::array<glm::vec4, 4>& colors,
                   const std::array<glm::vec2, 4>& uvs, float mode, const glm::vec4& radii) {
    const glm::vec2 centre = shape.center(), half = shape.size * 0.5f;
    const glm::vec2 corners[4] = {
        part.position, {part.end().x, part.position.y}, part.end(), {part.position.x, part.end().y}};
    uint32_t base = 0;
    for (int i = 0; i < 4; ++i) {
        CanvasVertex v;
        v.position = corners[i];
        v.uv = uvs[size_t(i)];
        v.color = colors[size_t(i)];
        v.local = corners[i] - centre;
        v.half = half;
        v.radii = radii;
        v.mode = mode;
        const uint32_t id = add_vertex(v);
        if (i == 0) base = id;
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
        add_index(base + k);
}

// Splits a large shape into four edge bands and an inside that is filled plainly or left out, so
// the edge mode does not run over the whole area. When it returns false nothing has been added
// yet, and the caller draws a single quad instead.
bool Canvas::draw_in_pieces(const Rect2& r, float grow, float inset, const glm::vec4& color, glm::vec2 uv, float mode,
                            const glm::vec4& radii, bool fill_inside) {
    // Only without rotation or shear, where the pieces' shared edges meet exactly, and with a
    // scale that keeps the shader's one-pixel edge inside the inset.
    const glm::vec2 x_axis(transform_[0]), y_axis(transform_[1]);
    if (x_axis.y != 0.f || y_axis.x != 0.f) return false;
    const float scale = std::min(std::abs(x_axis.x), std::abs(y_axis.y));
    if (scale < 0.5f) return false;
    const Rect2 g = r.grown(grow);
    // Dividing by the scale turns the edge width from canvas units into the shape's own: at scale
    // 0.5 it doubles.
    const float m = inset + PIECE_EDGE_PX / scale;
    const glm::vec2 in0 = r.position + glm::vec2(m), in1 = r.end() - glm::vec2(m);
    if (in1.x - in0.x < PIECE_MIN_INSIDE_PX || in1.y - in0.y < PIECE_MIN_INSIDE_PX) return false;
    const glm::vec2 g0 = g.position, g1 = g.end();
    auto box = [](glm::vec2 a, glm::vec2 b) { return Rect2(a, b - a); };
    auto put = [&](const Rect2& part, float part_mode, const glm::vec4& part_radii) {
        piece(r, part, {color, color, color, color}, {uv, uv, uv, uv}, part_mode, part_radii);
    };
    // The first and last bands span the full width, the two sides fill the height between. For r
    // from 0 to 100, grow 1 and m 10, the first covers y -1 to 10 and the sides 10 to 90. Nothing
    // overlaps, so a translucent color is not blended twice.
    put(box(g0, {g1.x, in0.y}), mode, radii);
    put(box({g0.x, in0.y}, {in0.x, in1.y}), mode, radii);
    put(box({in1.x, in0.y}, {g1.x, in1.y}), mode, radii);
    put(box({g0.x, in1.y}, g1), mode, radii);
    if (fill_inside) put(box(in0, in1), MODE_PLAIN, glm::vec4(0.f));
    return true;
}

void Canvas::draw_rect(const Rect2& r, const glm::vec4& color) {
    if (!r.has_area()) return;
    batch_for(nullptr);
    quad(r, {color, color, color, color}, Rect2(0, 0, 1, 1), MODE_PLAIN, glm::vec4(0.f), 0.f);
    record(CanvasCommandType::RECT, r, color);
}

void Canvas::draw_rounded_rect(const Rect2& r, const glm::vec4& color, const std::array<float, 4>& radii,
                               bool anti_aliased) {
    if (!r.has_area()) return;
    // Larger radii would make the corners overlap: 100 by 20 allows at most 10.
    float lim = std::min(r.size.x, r.size.y) * 0.5f;
    glm::vec4 rad(std::clamp(radii[0], 0.f, lim), std::clamp(radii[1], 0.f, lim), std::clamp(radii[2], 0.f, lim),
                  std::clamp(radii[3], 0.f, lim));
    batch_for(nullptr);
    // The extra unit around the quad gives the soft edge room outside the rectangle.
    const float mode = anti_aliased ? MODE_ROUNDED : MODE_ROUNDED_HARD, grow = anti_aliased ? 1.f : 0.f;
    // A large one: its edge band with the distance field, the inside (fully covered) plain.
    const float corner = std::max({rad.x, rad.y, rad.z, rad.w});
    if (!draw_in_pieces(r, grow, corner, color, glm::vec2(0.f), mode, rad, true))
        quad(r, {color, color, color, color}, Rect2(0, 0, 1, 1), mode, rad, grow);
    record(CanvasCommandType::ROUNDED_RECT, r, color);
}

void Canvas::draw_rounded_border(const Rect2& r, const glm::vec4& color, const std::array<float, 4>& radii,
                                 float width) {
    if (!r.has_area() || width <= 0.f) return;
    float lim = std::min(r.size.x, r.size.y) * 0.5f;
    glm::vec4 rad(std::clamp(radii[0], 0.f, lim), std::clamp(radii[1], 0.f, lim), std::clamp(radii[2], 0.f, lim),
                  std::clamp(radii[3], 0.f, lim));
    batch_for(nullptr);
    // The border width travels in uv.x. A large one is drawn as its edge band alone: inside
    // it the border covers nothing.
    const float reach = std::max({rad.x, rad.y, rad.z, rad.w, width});
    // The inset is the larger of the radii and the border width, so the hollow inside cuts into
    // neither: radii of 4 with a width of 10 give 10.
    if (!draw_in_pieces(r, 1.f, reach, color, glm::vec2(width, 0.f), MODE_BORDER, rad, false))
        quad(r, {color, color, color, color}, Rect2(width, 0, 0, 0), MODE_BORDER, rad, 1.f);
    record(CanvasCommandType::ROUNDED_RECT, r, color);
}

void Canvas::draw_gradient_rect(const Rect2& r, const std::array<glm::vec4, 4>& colors) {
    if (!r.has_area()) return;
    batch_for(nullptr);
    quad(r, colors, Rect2(0, 0, 1, 1), MODE_PLAIN, glm::vec4(0.f), 0.f);
    // A command holds one color, so the first corner stands for the gradient.
    record(CanvasCommandType::GRADIENT_RECT, r, colors[0]);
}

void Canvas::draw_disc(const glm::vec2& center, float radius, const glm::vec4& color) {
    if (radius <= 0.f) return;
    // A square whose corner radii are half its side is a circle.
    draw_rounded_rect(Rect2(center - glm::vec2(radius), glm::vec2(2.f * radius)), color,
                      {radius, radius, radius, radius});
}

void Canvas::draw_triangles(const std::vector<glm::vec2>& points, const std::vector<uint32_t>& indices,
                            const glm::vec4& color, const std::vector<glm::vec4>* colors) {
    if (points.empty() || indices.size() < 3) return;
    batch_for(nullptr);
    // The caller's indices count from 0 within its own points; base shifts them to where those
    // points land in the shared list.
    uint32_t base = uint32_t(vertices_.size());
    for (size_t i = 0; i < points.size(); ++i) {
        CanvasVertex v;
        v.position = points[i];
        // A colors list shorter than the points is allowed; the remaining points take the single
        // color.
        v.color = colors && i < colors->size() ? (*colors)[i] : color;
        v.mode = MODE_PLAIN;
        add_vertex(v);
    }
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        // A triangle with an index out of range is skipped whole, since it would reach past this
        // shape's vertices. One or two indices left over at the end are ignored.
        if (indices[i] >= points.size() || indices[i + 1] >= points.size() || indices[i + 2] >= points.size()) continue;
        for (int k = 0; k < 3; ++k)
            add_index(base + indices[i + size_t(k)]);
    }
    record(CanvasCommandType::TRIANGLES, bounds_of(points), color);
}

void Canvas::draw_polygon(const std::vector<glm::vec2>& points, const glm::vec4& color) {
    if (points.size() < 3) return;
    draw_triangles(points, triangulate(points), color);
    // Three or more points always give at least one triangle, so draw_triangles() has recorded a
    // command and the last one is this polygon's.
    commands_.back().type = CanvasCommandType::POLYGON;
}

void Canvas::draw_line(const glm::vec2& a, const glm::vec2& b, const glm::vec4& color, float width) {
    draw_polyline({a, b}, color, width, false);
}

void Canvas::draw_polyline(const std::vector<glm::vec2>& pts, const glm::vec4& color, float width, bool closed) {
    if (pts.size() < 2 || width <= 0.f) return;
    batch_for(nullptr);
    float hw = width * 0.5f;
    // A closed line also joins the last point to the first: 4 points make 4 segments instead of 3.
    size_t segs = closed ? pts.size() : pts.size() - 1;
    for (size_t s = 0; s < segs; ++s) {
        glm::vec2 a = pts[s], b = pts[(s + 1) % pts.size()];
        glm::vec2 d = b - a;
        float len = glm::length(d);
        // Coinciding points have no direction, and the division below would fail.
        if (len < 1e-6f) continue;
        glm::vec2 dir = d / len, nrm(-dir.y, dir.x);
        // Each segment runs half a width past its ends, so joints stay closed.
        float ext = hw, side = hw + 1.f;
        // Corners in the segment's own frame, x along it from a and y across. A length of 10 and
        // width of 4 give x from -2 to 12 and y from -3 to 3; the extra unit across leaves room
        // for the soft edge.
        const glm::vec2 lc[4] = {{-ext, -side}, {len + ext, -side}, {len + ext, side}, {-ext, side}};
        uint32_t base = 0;
        for (int i = 0; i < 4; ++i) {
            CanvasVertex v;
            v.position = a + dir * lc[i].x + nrm * lc[i].y;
            v.color = color;
            v.local = lc[i];
            // In line mode half carries the full length and half the width, not half of a box.
            v.half = {len, hw};
            v.mode = MODE_LINE;
            uint32_t id = add_vertex(v);
            if (i == 0) base = id;
        }
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            add_index(base + k);
    }
    Rect2 b = bounds_of(pts).grown(hw);
    record(CanvasCommandType::POLYLINE, b, color);
}

void Canvas::draw_arc(const glm::vec2& center, float radius, float start_rad, float end_rad, const glm::vec4& color,
                      float width, int segments) {
    segments = std::clamp(segments, 1, 1024);
    std::vector<glm::vec2> pts;
    // Both ends are included, so there is one point more than segments. A full circle repeats its
    // first point and so closes although the polyline is open.
    for (int i = 0; i <= segments; ++i) {
        float a = start_rad + (end_rad - start_rad) * float(i) / float(segments);
        pts.push_back(center + glm::vec2(std::cos(a), std::sin(a)) * radius);
    }
    draw_polyline(pts, color, width, false);
}

void Canvas::draw_texture_quad(const std::shared_ptr<Texture>& texture, const std::array<glm::vec2, 4>& corners,
                               const std::array<glm::vec2, 4>& uvs, const glm::vec4& modulate) {
    if (!texture) {
        // Without a texture the quad becomes a plain polygon, recorded as POLYGON rather than
        // TEXTURE_RECT.
        draw_polygon({corners.begin(), corners.end()}, modulate);
        return;
    }
    batch_for(texture);
    uint32_t base = 0;
    for (size_t i = 0; i < 4; ++i) {
        CanvasVertex v;
        v.position = corners[i];
        v.uv = uvs[i];
        v.color = modulate;
        v.mode = MODE_TEXTURED;
        uint32_t id = add_vertex(v);
        if (i == 0) base = id;
    }
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
        add_index(base + k);
    record(CanvasCommandType::TEXTURE_RECT, bounds_of({corners.begin(), corners.end()}), modulate);
}

void Canvas::draw_texture_rect(const std::shared_ptr<Texture>& texture, const Rect2& r, const glm::vec4& modulate,
                               const Rect2& uv) {
    if (!r.has_area()) return;
    if (!texture) {
        draw_rect(r, modulate);
        return;
    }
    batch_for(texture);
    quad(r, {modulate, modulate, modulate, modulate}, uv, MODE_TEXTURED, glm::vec4(0.f), 0.f);
    record(CanvasCommandType::TEXTURE_RECT, r, modulate);
}

int Canvas::draw_text(const Font& font, std::string_view text, int size, const glm::vec2& baseline_left,
                      const glm::vec4& color, float outline_px) {
    ShapedText run = font.shape(text, size);
    draw_shaped(font, run, baseline_left, color, outline_px, text);
    return run.width;
}

void Canvas::draw_shaped(const Font& font, const ShapedText& run, const glm::vec2& baseline_left,
                         const glm::vec4& color, float outline_px, std::string_view label) {
    GlyphAtlas& atlas = GlyphAtlas::shared();
    for (const ShapedGlyph& sg : run.glyphs) {
        const AtlasGlyph& g = atlas.glyph(font, sg.glyph, run.size, outline_px);
        // A glyph without pixels, such as a space, needs no quad. The others take their place from
        // their own x, so nothing shifts.
        if (g.width <= 0 || g.height <= 0) continue;
        // The baseline is rounded once for the run, so its glyphs keep their spacing. top counts
        // upwards while y runs down: a baseline at 20.4 and a top of 12 put the quad at y 8 when
        // sg.y is 0.
        glm::vec2 p = glm::round(baseline_left) + glm::vec2(float(sg.x + g.left), float(sg.y - g.top));
        // The texture is asked for after glyph() and for each glyph, so a run goes on in a new
        // batch should the atlas return a different one.
        batch_for(atlas.texture());
        quad(Rect2(p, glm::vec2(float(g.width), float(g.height))), {color, color, color, color},
             Rect2(g.uv0, g.uv1 - g.uv0), MODE_TEXTURED, glm::vec4(0.f), 0.f);
    }
    Rect2 box(baseline_left - glm::vec2(0.f, float(run.ascent)),
              glm::vec2(float(run.width), float(run.ascent + run.descent)));
    // The whole run is one command, even if none of its glyphs had pixels.
    record(CanvasCommandType::TEXT, box, color, std::string(label));
}

} // namespace kv
