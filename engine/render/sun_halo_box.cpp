#include "engine/render/sun_halo_box.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

namespace kv {

namespace {

// The cone is bounded by a polygon of this many rays, drawn out far enough for the polygon
// to hold the circle.
constexpr int RAYS = 32;
// The clip space w below which a ray counts as beside or behind the camera.
constexpr float MIN_W = 1e-4f;

} // namespace

SunHaloBox SunHaloBox::find(const glm::mat4& view_projection, const glm::vec3& toward_sun, float edge_rad,
                            glm::ivec2 size) {
    SunHaloBox whole{glm::ivec4(0, 0, size.x, size.y)};
    if (size.x <= 0 || size.y <= 0) return SunHaloBox{};
    const float half_pi = glm::half_pi<float>();
    // The polygon's rays on a cone wide enough that the polygon around them holds the halo's.
    const float reach = std::atan(std::tan(std::min(edge_rad, half_pi)) / std::cos(glm::pi<float>() / float(RAYS)));
    if (!(edge_rad < half_pi - 0.02f) || !(reach < half_pi - 0.01f)) return whole;
    const glm::vec3 s = glm::normalize(toward_sun);
    const glm::vec3 a = glm::normalize(glm::cross(s, std::abs(s.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
    const glm::vec3 b = glm::cross(s, a);
    // The rays' points on one plane across the cone make a convex polygon; the part of it in
    // front of the camera (w above MIN_W, clipped edge by edge) projects to the halo's region.
    std::vector<glm::vec4> front;
    front.reserve(RAYS * 2);
    glm::vec4 prev(0.f);
    bool have_prev = false;
    const float c = std::cos(reach), r = std::sin(reach);
    for (int i = 0; i <= RAYS; ++i) {
        const float t = 2.f * glm::pi<float>() * float(i % RAYS) / float(RAYS);
        const glm::vec3 d = s * c + (a * std::cos(t) + b * std::sin(t)) * r;
        const glm::vec4 p = view_projection * glm::vec4(d, 0.f);
        if (have_prev && (prev.w > MIN_W) != (p.w > MIN_W)) {
            const float k = (MIN_W - prev.w) / (p.w - prev.w);
            front.push_back(prev + (p - prev) * k);
        }
        if (i < RAYS && p.w > MIN_W) front.push_back(p);
        prev = p;
        have_prev = true;
    }
    if (front.empty()) return SunHaloBox{};
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec4& p : front) {
        const glm::vec2 ndc = glm::vec2(p) / std::max(p.w, MIN_W);
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    // To pixels, a pixel wider on every side, within the view.
    const glm::vec2 px_lo = glm::floor((glm::clamp(lo, -1.f, 1.f) * 0.5f + 0.5f) * glm::vec2(size)) - 1.f;
    const glm::vec2 px_hi = glm::ceil((glm::clamp(hi, -1.f, 1.f) * 0.5f + 0.5f) * glm::vec2(size)) + 1.f;
    if (hi.x < -1.f || hi.y < -1.f || lo.x > 1.f || lo.y > 1.f) return SunHaloBox{};
    const glm::ivec2 x0 = glm::clamp(glm::ivec2(px_lo), glm::ivec2(0), size);
    const glm::ivec2 x1 = glm::clamp(glm::ivec2(px_hi), glm::ivec2(0), size);
    return SunHaloBox{glm::ivec4(x0, x1 - x0)};
}

} // namespace kv
