// OcclusionBuffer: outlines of projected boxes filled pixel by pixel with the box's farthest
// depth, and boxes tested against the pixels their outline's rectangle touches. An occluder
// reaching behind the camera is first cut to its part in front (a building beside the street
// the camera drives along).

#include "engine/render/occlusion_buffer.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

constexpr float MIN_W = 1e-4f;
// An occluder reaching nearer than this (the view's clip w) is cut to its part beyond it.
constexpr float CUT_DEPTH = 1.f;

// The clip-space corners of a box with centre `c` and half edges `e` (corner i: bit k set for
// +e[k]), made from the transformed centre and half edges.
void clip_corners(const glm::mat4& m, const glm::vec3& c, const glm::vec3 (&e)[3], glm::vec4 (&out)[8]) {
    const glm::vec4 mid = m * glm::vec4(c, 1.f);
    const glm::vec4 a = m * glm::vec4(e[0], 0.f), b = m * glm::vec4(e[1], 0.f), d = m * glm::vec4(e[2], 0.f);
    for (int i = 0; i < 8; ++i)
        out[i] = mid + ((i & 1) ? a : -a) + ((i & 2) ? b : -b) + ((i & 4) ? d : -d);
}

// A clip-space point in buffer pixels; false behind the near plane.
bool to_pixels(const glm::vec4& c, glm::vec2& out) {
    if (!(c.w > MIN_W) || c.z < -c.w) return false;
    out = glm::vec2((c.x / c.w * 0.5f + 0.5f) * float(OcclusionBuffer::WIDTH),
                    (c.y / c.w * 0.5f + 0.5f) * float(OcclusionBuffer::HEIGHT));
    return std::isfinite(out.x) && std::isfinite(out.y);
}

float cross(const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of `n` points, counter-clockwise, into `hull`; returns its corner count.
int convex_hull(glm::vec2* pts, int n, glm::vec2* hull) {
    std::sort(pts, pts + n,
              [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.f)
            --k;
        hull[k++] = pts[i];
    }
    for (int i = n - 2, low = k + 1; i >= 0; --i) {
        while (k >= low && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.f)
            --k;
        hull[k++] = pts[i];
    }
    return std::max(k - 1, 0);
}

// Where the horizontal line at `y` crosses a convex outline: [lo, hi], empty when lo > hi.
void span_at(const glm::vec2* hull, int n, float y, float& lo, float& hi) {
    lo = 3e38f;
    hi = -3e38f;
    for (int i = 0; i < n; ++i) {
        const glm::vec2 &a = hull[i], &b = hull[(i + 1) % n];
        if ((a.y > y) == (b.y > y) && a.y != y && b.y != y) continue;
        float x0 = a.x, x1 = b.x;
        if (a.y != b.y) x0 = x1 = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
        lo = std::min({lo, x0, x1});
        hi = std::max({hi, x0, x1});
    }
}

// `box` cut to its part at least CUT_DEPTH in front of the camera, along the one of its axes
// that keeps the most of it: still inside the box, so inside the solid. False when no part is
// left or when the camera stands inside the box (from inside, its faces may be seen through).
bool cut_to_front(OccluderBox& box, const glm::mat4& m) {
    const glm::vec4 mid = m * glm::vec4(box.center, 1.f);
    glm::vec4 axis[3];
    float reach = 0.f; // how far the box's depth reaches either side of its centre's
    for (int k = 0; k < 3; ++k) {
        axis[k] = m * glm::vec4(box.half[k], 0.f);
        reach += std::abs(axis[k].w);
    }
    if (mid.w - reach >= CUT_DEPTH) return true;
    // The box's own coordinates (-1 to 1 on each half edge) of the camera: where clip x, y and w are 0.
    const glm::mat3 across(glm::vec3(axis[0].x, axis[0].y, axis[0].w), glm::vec3(axis[1].x, axis[1].y, axis[1].w),
                           glm::vec3(axis[2].x, axis[2].y, axis[2].w));
    const float det = glm::determinant(across);
    if (!(std::abs(det) > 0.f) || !std::isfinite(det)) return false;
    const glm::vec3 eye = glm::inverse(across) * -glm::vec3(mid.x, mid.y, mid.w);
    if (glm::all(glm::lessThanEqual(glm::abs(eye), glm::vec3(1.f)))) return false;
    int best = -1;
    float best_from = 1.f; // along the axis, in half edges, from where the kept part begins
    for (int k = 0; k < 3; ++k) {
        const float along = std::abs(axis[k].w);
        if (!(along > 0.f)) continue;
        const float from = (CUT_DEPTH - mid.w + reach - along) / along;
        if (from < best_from) {
            best_from = from;
            best = k;
        }
    }
    if (best < 0 || !(best_from < 0.99f)) return false;
    const float toward = axis[best].w > 0.f ? 1.f : -1.f;
    box.center += box.half[best] * (toward * (1.f + best_from) * 0.5f);
    box.half[best] *= (1.f - best_from) * 0.5f;
    return true;
}

} // namespace

void OcclusionBuffer::clear() {
    if (any_) std::fill(depth_.begin(), depth_.end(), FAR);
    any_ = false;
    occluders_ = 0;
}

bool OcclusionBuffer::add(const OccluderBox& whole, const glm::mat4& clip_from_box) {
    OccluderBox box = whole;
    if (!cut_to_front(box, clip_from_box)) return false;
    glm::vec2 pts[8], hull[16];
    glm::vec4 corners[8];
    clip_corners(clip_from_box, box.center, box.half, corners);
    float farthest = 0.f;
    for (int i = 0; i < 8; ++i) {
        if (!to_pixels(corners[i], pts[i])) return false;
        farthest = std::max(farthest, corners[i].w);
    }
    const int n = convex_hull(pts, 8, hull);
    if (n < 3) return false;
    float area = 0.f, y_min = hull[0].y, y_max = hull[0].y;
    for (int i = 0; i < n; ++i) {
        area += cross(glm::vec2(0.f), hull[i], hull[(i + 1) % n]);
        y_min = std::min(y_min, hull[i].y);
        y_max = std::max(y_max, hull[i].y);
    }
    if (area * 0.5f < MIN_OCCLUDER_PIXELS) return false;
    // Row j covers [j, j + 1]: a pixel is covered when its four corners are inside the outline.
    const int j0 = int(std::ceil(std::clamp(y_min, 0.f, float(HEIGHT))));
    const int j1 = int(std::floor(std::clamp(y_max, 0.f, float(HEIGHT))));
    bool drawn = false;
    float lo_below = 0.f, hi_below = 0.f;
    if (j0 < j1) span_at(hull, n, float(j0), lo_below, hi_below);
    for (int j = j0; j < j1; ++j) {
        float lo_above = 0.f, hi_above = 0.f;
        span_at(hull, n, float(j + 1), lo_above, hi_above);
        const float lo = std::max(lo_below, lo_above), hi = std::min(hi_below, hi_above);
        lo_below = lo_above;
        hi_below = hi_above;
        if (!(lo <= hi)) continue;
        const int i0 = int(std::ceil(std::clamp(lo, 0.f, float(WIDTH))));
        const int i1 = int(std::floor(std::clamp(hi, 0.f, float(WIDTH))));
        float* row = depth_.data() + size_t(j) * WIDTH;
        for (int i = i0; i < i1; ++i)
            row[i] = std::min(row[i], farthest);
        drawn = drawn || i0 < i1;
    }
    if (!drawn) return false;
    any_ = true;
    ++occluders_;
    return true;
}

bool OcclusionBuffer::hides(const Aabb& box, const glm::mat4& clip_from_box) const {
    if (!any_ || !box.valid) return false;
    float nearest = FAR;
    glm::vec2 lo(3e38f), hi(-3e38f);
    const glm::vec3 half = (box.max - box.min) * 0.5f;
    const glm::vec3 edges[3] = {glm::vec3(half.x, 0.f, 0.f), glm::vec3(0.f, half.y, 0.f), glm::vec3(0.f, 0.f, half.z)};
    glm::vec4 corners[8];
    clip_corners(clip_from_box, (box.min + box.max) * 0.5f, edges, corners);
    for (const glm::vec4& c : corners) {
        glm::vec2 at;
        if (!to_pixels(c, at)) return false;
        nearest = std::min(nearest, c.w);
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
    }
    // Every pixel the rectangle touches, edges included; none when it lies off the picture.
    if (hi.x < 0.f || hi.y < 0.f || lo.x >= float(WIDTH) || lo.y >= float(HEIGHT)) return false;
    const int i0 = int(std::floor(std::max(lo.x, 0.f))), i1 = std::min(WIDTH - 1, int(std::floor(hi.x)));
    const int j0 = int(std::floor(std::max(lo.y, 0.f))), j1 = std::min(HEIGHT - 1, int(std::floor(hi.y)));
    for (int j = j0; j <= j1; ++j) {
        const float* row = depth_.data() + size_t(j) * WIDTH;
        for (int i = i0; i <= i1; ++i)
            if (!(row[i] < nearest)) return false;
    }
    return true;
}

} // namespace kv
