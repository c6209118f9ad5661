/*
 * Computes the colours, labels, discs and line pieces of a district map from records, brand
 * colours and the car's pose, and keeps no state between calls. Road and water colours start from
 * one opaque base and are mixed toward a brand colour. The three selections walk their records in
 * list order, drop those with non-finite coordinates, test the rest against the window in metres,
 * and turn survivors into pixels through view_offset. Several guards are written as a negated
 * comparison so that a NaN fails them too.
 */
#include "src/ui/map/map_style.h"

#include <algorithm>
#include <cmath>

#include "engine/geom/triangulate.h"
#include "src/core/strings.h"
#include "src/district/congestion_model.h"

namespace korvane {

namespace {

bool finite(double v) { return std::isfinite(v); }

// Drops the heading's height and returns a unit direction on the ground. A ground length under
// 0.01 (0.0001 squared), as for a heading straight up, or a non-finite component gives (0, -1)
// instead, since a zero vector cannot be normalized.
glm::vec2 forward_of(const glm::vec3& heading) {
    glm::vec2 f(heading.x, heading.z);
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || glm::dot(f, f) < 0.0001f) return {0.f, -1.f};
    return glm::normalize(f);
}

// Any alpha above 0 selects the background, even a faint 0.1. The result is forced to alpha 1, so
// mixing it with another opaque colour stays opaque.
glm::vec4 opaque_base(const BrandConfig& brand, const glm::vec4& background) {
    glm::vec4 base = background.a > 0.f ? background : MapStyle::color_of(brand.color_dark);
    base.a = 1.f;
    return base;
}

} // namespace

glm::vec4 MapStyle::mix(const glm::vec4& a, const glm::vec4& b, float w) { return a + (b - a) * w; }

glm::vec4 MapStyle::lighten(const glm::vec4& c, float w) {
    return {c.r + (1.f - c.r) * w, c.g + (1.f - c.g) * w, c.b + (1.f - c.b) * w, c.a};
}

glm::vec4 MapStyle::darken(const glm::vec4& c, float w) {
    return {c.r * (1.f - w), c.g * (1.f - w), c.b * (1.f - w), c.a};
}

glm::vec4 MapStyle::color_of(const BrandColor& c, float alpha) { return glm::vec4(c.to_vec3(), alpha); }

float MapStyle::road_width_px(int cls) {
    if (cls < 0 || cls >= int(ROAD_WIDTH_PX.size())) return ROAD_WIDTH_PX[5];
    return ROAD_WIDTH_PX[size_t(cls)];
}

glm::vec4 MapStyle::road_color_of(const BrandConfig& brand, int cls, bool bridge, const glm::vec4& background) {
    if (bridge) return color_of(brand.color_light);
    const float share = cls == 0 || cls == 1 ? ROAD_SHARE_MAJOR : cls == 5 ? ROAD_SHARE_SERVICE : ROAD_SHARE_MINOR;
    // For one component, a light 0.9 darkens to 0.675, and a class 0 road over a base of 0.1 gets
    // 0.1 + 0.575 * 0.7 = 0.5025.
    return mix(opaque_base(brand, background), darken(color_of(brand.color_light), ROAD_LIGHT_DARKEN), share);
}

glm::vec4 MapStyle::water_color_of(const BrandConfig& brand, const glm::vec4& background) {
    return mix(opaque_base(brand, background), color_of(brand.color_secondary), WATER_TINT);
}

glm::vec4 MapStyle::route_color_of(const BrandConfig& brand) { return color_of(brand.color_accent); }

glm::vec4 MapStyle::route_outline_color_of(const BrandConfig& brand) { return color_of(brand.color_dark); }

glm::vec4 MapStyle::congestion_tint(const glm::vec4& base, double level) {
    if (!std::isfinite(level) || level <= 0.0) return base;
    glm::vec4 c = mix(base, CONGESTED_COLOR, float(std::min(level, 1.0)));
    // mix also moves alpha toward CONGESTED_COLOR's 1, so a translucent base needs its own alpha
    // put back.
    c.a = base.a;
    return c;
}

glm::vec2 MapStyle::view_offset(double x, double z, const glm::vec3& car_pos, const glm::vec3& heading,
                                double px_per_m) {
    const glm::vec2 f = forward_of(heading);
    // A quarter turn of f: facing (0, -1) gives right (1, 0). Facing (1, 0), a point 10 m ahead at
    // 2 px per metre lands at (0, -20), straight above the centre.
    const glm::vec2 right(-f.y, f.x);
    const glm::vec2 rel(float(x - car_pos.x), float(z - car_pos.z));
    return glm::vec2(glm::dot(rel, right), -glm::dot(rel, f)) * float(px_per_m);
}

std::vector<MapStyle::LandmarkLabel> MapStyle::select_labels(const std::vector<LandmarkRecord>& landmarks,
                                                             const glm::vec3& car_pos, const glm::vec3& heading,
                                                             double radius_m, double min_gap_px, double px_per_m) {
    std::vector<LandmarkLabel> out;
    if (!(radius_m > 0.0)) return out;
    const double r2 = radius_m * radius_m;
    for (size_t i = 0; i < landmarks.size(); ++i) {
        const LandmarkRecord& l = landmarks[i];
        if (!finite(l.x) || !finite(l.z)) continue;
        const double dx = l.x - car_pos.x, dz = l.z - car_pos.z;
        if (dx * dx + dz * dz > r2) continue;
        const std::string key = "landmark." + l.id;
        // The id test keeps a landmark without an id from looking up the bare "landmark." key.
        std::string text = !l.id.empty() && Strings::has_key(key) ? Strings::t(key) : l.name;
        if (text.empty()) continue;
        const glm::vec2 offset = view_offset(l.x, l.z, car_pos, heading, px_per_m);
        // Only kept labels count. With a gap of 40 and offsets at 0, 30 and 50 px along a line,
        // the second is dropped and the third stays, although it is 20 px from the dropped one.
        const bool crowded = std::any_of(out.begin(), out.end(), [&](const LandmarkLabel& k) {
            return double(glm::distance(k.offset, offset)) < min_gap_px;
        });
        if (crowded) continue;
        out.push_back({int(i), l.id, std::move(text), offset});
    }
    return out;
}

MapStyle::CongestionLabel MapStyle::select_congestion_label(const std::vector<BottleneckRecord>& bottlenecks,
                                                            const CongestionModel* model, double shift_fraction,
                                                            const glm::vec3& car_pos, const glm::vec3& heading,
                                                            double radius_m, double px_per_m) {
    CongestionLabel best;
    if (!model || !(radius_m > 0.0)) return best;
    const double r2 = radius_m * radius_m;
    for (size_t i = 0; i < bottlenecks.size(); ++i) {
        const BottleneckRecord& b = bottlenecks[i];
        if (!finite(b.x) || !finite(b.z)) continue;
        const double dx = b.x - car_pos.x, dz = b.z - car_pos.z;
        if (dx * dx + dz * dz > r2) continue;
        // The level is the share of speed lost: a speed factor of 0.6 gives 0.4, which passes the
        // 0.3 threshold, while 0.8 gives 0.2 and does not.
        const double level = 1.0 - model->speed_factor(glm::vec3(float(b.x), 0.f, float(b.z)), shift_fraction);
        if (!(level > CONGESTION_LABEL_LEVEL)) continue;
        if (!best.empty() && !(level > best.level)) continue;
        best.index = int(i);
        best.id = b.id;
        best.level = level;
        best.offset = view_offset(b.x, b.z, car_pos, heading, px_per_m);
    }
    if (!best.empty()) best.text = Strings::t("map.congested");
    return best;
}

std::vector<MapStyle::DemandDisc> MapStyle::select_demand_discs(const std::vector<DemandZoneRecord>& zones,
                                                                const glm::vec3& car_pos, const glm::vec3& heading,
                                                                double radius_m, double px_per_m) {
    std::vector<DemandDisc> out;
    if (!(radius_m > 0.0)) return out;
    for (size_t i = 0; i < zones.size(); ++i) {
        const DemandZoneRecord& z = zones[i];
        if (!finite(z.x) || !finite(z.z) || !finite(z.radius_m) || !(z.radius_m > 0.0)) continue;
        const double d = std::hypot(z.x - car_pos.x, z.z - car_pos.z);
        // With a window of 200 m and a zone of 50 m, a centre 249 m away is taken and one at 250 m
        // is not. At 249 m the disc shows but centre_in_window is false.
        if (!(d < radius_m + z.radius_m)) continue;
        DemandDisc disc;
        disc.index = int(i);
        disc.id = z.id;
        disc.x = z.x;
        disc.z = z.z;
        disc.offset = view_offset(z.x, z.z, car_pos, heading, px_per_m);
        disc.radius_px = float(z.radius_m * px_per_m);
        disc.centre_in_window = d <= radius_m;
        out.push_back(std::move(disc));
    }
    return out;
}

std::vector<std::vector<glm::vec3>> MapStyle::clip_polyline_to_disc(const std::vector<glm::vec3>& points,
                                                                    const glm::vec3& center, double radius_m) {
    std::vector<std::vector<glm::vec3>> pieces;
    if (points.size() < 2 || !(radius_m > 0.0)) return pieces;
    std::vector<glm::vec3> open;
    // Ends the piece being built and drops it if it has a single point. The clear leaves the
    // moved-from vector empty for the next piece.
    auto close = [&] {
        if (open.size() >= 2) pieces.push_back(std::move(open));
        open.clear();
    };
    const double r2 = radius_m * radius_m;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const glm::vec3 a = points[i], b = points[i + 1];
        const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
        const double ax = double(a.x) - center.x, az = double(a.z) - center.z;
        const double qa = dx * dx + dz * dz;
        bool inside = false;
        double t_in = 0.0, t_out = 1.0;
        // Points on the segment are a + t * (b - a), and qa is its squared ground length. The test
        // keeps the divisions below away from zero for repeated points or vertical segments.
        if (qa > 1e-12) {
            const double qb = 2.0 * (ax * dx + az * dz);
            const double qc = ax * ax + az * az - r2;
            const double disc = qb * qb - 4.0 * qa * qc;
            if (disc >= 0.0) {
                const double s = std::sqrt(disc);
                t_in = std::max((-qb - s) / (2.0 * qa), 0.0);
                t_out = std::min((-qb + s) / (2.0 * qa), 1.0);
                // Clamping to 0..1 makes t_in reach or pass t_out when the crossings lie beyond
                // the segment or merely touch the circle. From (-20, 0) to (20, 0) with radius 10
                // at the origin, t runs from 0.25 to 0.75, that is x from -10 to 10.
                inside = t_in < t_out;
            }
        }
        if (!inside) {
            close();
            continue;
        }
        const glm::vec3 d = b - a;
        // A piece still open already ends at a, so the start is added only to a new one. Height is
        // interpolated along with x and z.
        if (open.empty()) open.push_back(t_in <= 0.0 ? a : a + d * float(t_in));
        open.push_back(t_out >= 1.0 ? b : a + d * float(t_out));
        if (t_out < 1.0) close();
    }
    close();
    return pieces;
}

bool MapStyle::is_fillable(const std::vector<glm::vec2>& ring) {
    if (ring.size() < 3) return false;
    double twice_area = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const glm::vec2& p = ring[i];
        const glm::vec2& q = ring[(i + 1) % ring.size()];
        // Shoelace sum, with the modulo joining the last point to the first. Its sign depends on
        // the winding, hence the absolute value below, and the cheap area test runs before the
        // triangulation.
        twice_area += double(p.x) * q.y - double(q.x) * p.y;
    }
    if (!(std::abs(twice_area) > 0.01)) return false;
    return !kv::triangulate_polygon(ring).empty();
}

} // namespace korvane
