// Minimap: drawing, the static layer, labels and the cache check.
#include "src/ui/minimap/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/core/strings.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/cards/offer_text.h"
#include "src/world/route_guide.h"

namespace korvane {

namespace {

// Returns the smallest rectangle that holds both inputs. place_label_ uses it to reserve a label's
// text and its dot as one box.
kv::Rect2 merged(const kv::Rect2& a, const kv::Rect2& b) {
    const glm::vec2 lo = glm::min(a.position, b.position), hi = glm::max(a.end(), b.end());
    return kv::Rect2(lo, hi - lo);
}

} // namespace

// Rebuilds the whole frame from scratch. Shapes are gathered in two batches: under_ (route and
// landmark dots) is drawn before the label text, over_ (target and car) at the very end. The lists
// and batches are cleared first because the helpers only append to them. The graph and the view
// are brought up to date before the mode is read and before anything is projected.
void Minimap::_draw(kv::Canvas& canvas) {
    ++redraws_;
    stats_ = DrawStats{};
    layers_.clear();
    label_rects_.clear();
    label_text_rects_.clear();
    overlay_labels_.clear();
    label_inks_.clear();
    under_.clear();
    over_.clear();
    adopt_graph_();
    update_view_();
    const bool district = is_district_mode();
    stats_.district = district;
    const glm::vec4 background = MapStyle::color_of(brand_.color_dark, district ? DISTRICT_BG_ALPHA : BG_ALPHA);
    const kv::Rect2 whole(glm::vec2(0.f), size().x > 0.f && size().y > 0.f ? size() : half_size() * 2.f);

    if (district) {
        const double radius = window_radius_m();
        const glm::dvec2 origin(view_.origin.x, view_.origin.z);
        bool from_cache = false;
        // Only coverage is checked here, not needs_refresh, so a picture with an old signature or
        // a slightly different zoom stays in use until check_cache has its replacement. If the
        // window reaches past the picture, the static layer is painted directly for this frame.
        if (cache_ && cache_->has_picture() && cache_->texture() &&
            MinimapCache::covers(cache_->params(), origin, radius)) {
            const std::array<glm::vec2, 4> uv = quad_uvs(cache_->params());
            // The corners run clockwise from the top left and pair up by index with the entries of
            // uv.
            const std::array<glm::vec2, 4> corners = {whole.position, glm::vec2(whole.end().x, 0.f), whole.end(),
                                                      glm::vec2(0.f, whole.end().y)};
            canvas.draw_texture_quad(cache_->texture(), corners, uv, glm::vec4(1.f));
            from_cache = true;
            stats_.cached = true;
        } else {
            canvas.draw_rect(whole, background);
        }
        // These are collected even when the picture supplies the pixels: the discs and multipliers
        // place the traffic labels, and the edges and water feed the counts in stats_.
        std::vector<double> multipliers;
        const std::vector<MapStyle::DemandDisc> discs =
            demand_discs_(view_.origin, view_.forward, radius, view_.scale, &multipliers);
        const std::vector<int32_t> edges = collect_edges_(glm::vec2(origin), radius, false);
        const std::vector<int> water = water_in_square_(glm::vec2(origin), radius);
        stats_.edges = int(edges.size());
        stats_.water = int(water.size());
        if (!from_cache) {
            paint_static_(canvas, background, edges, water, discs, view_.centre);
        } else if (cache_) {
            // The picture's own counts are not this window's: recount from the view.
            const auto* d = dynamic_cast<const DistrictGraph*>(graph.get());
            for (int32_t e : edges)
                if (d && d->district && (d->district->edge_flags[size_t(e)] & DistrictGraph::FLAG_BRIDGE))
                    ++stats_.bridges;
        }
        layers_ = {"water", "demand", "roads"};
        // Landmarks go before traffic labels because the latter avoid the boxes the former leave
        // in label_rects_. Both only record their text in label_inks_; it is painted below, once
        // the under_ batch is down.
        draw_route_();
        if (stats_.route > 0) layers_.push_back("route");
        draw_landmark_labels_();
        draw_traffic_labels_(discs, multipliers);
        layers_.push_back("labels");
        if (!under_.is_empty())
            canvas.draw_triangles(under_.vertices(), under_.indices(), glm::vec4(1.f), &under_.colors());
        if (font_) {
            // All halos are painted before any ink, so the halo of one label cannot cover the
            // letters of a neighbour.
            for (const LabelInk& l : label_inks_)
                canvas.draw_text(*font_, l.text, LABEL_FONT_SIZE, l.baseline, l.halo, LABEL_OUTLINE_PX);
            for (const LabelInk& l : label_inks_)
                canvas.draw_text(*font_, l.text, LABEL_FONT_SIZE, l.baseline, l.ink);
        }
    } else {
        canvas.draw_rect(whole, background);
        if (graph) {
            layers_.push_back("roads");
            const kv::Rect2 grown(whole.position - glm::vec2(GRID_CULL_PX), whole.size + glm::vec2(2.f * GRID_CULL_PX));
            const glm::vec4 ink = MapStyle::color_of(brand_.color_light, GRID_ROAD_ALPHA);
            for (size_t a = 0; a < graph->neighbors.size() && a < graph->positions.size(); ++a) {
                if (!graph->has_node(int64_t(a))) continue;
                const glm::vec2 pa = project_(graph->positions[a]);
                for (int32_t b : graph->neighbors[a]) {
                    // A road listed by both of its ends is drawn once, from the lower index: the
                    // pair 3 and 7 is drawn at a = 3 and skipped at a = 7. The second test drops
                    // neighbours that have no position.
                    if (b < int32_t(a) || size_t(b) >= graph->positions.size()) continue;
                    const glm::vec2 pb = project_(graph->positions[size_t(b)]);
                    // A road is kept when at least one end lies in the window grown by
                    // GRID_CULL_PX on each side, so roads that start just outside still run in
                    // from the edge.
                    if (!grown.contains(pa) && !grown.contains(pb)) continue;
                    canvas.draw_line(pa, pb, ink, GRID_ROAD_PX);
                    ++stats_.edges;
                }
            }
        }
    }
    // The car is appended after the target, so its arrow stays on top where the two meet.
    draw_target_();
    if (has_target) layers_.push_back("target");
    draw_car_();
    layers_.push_back("car");
    canvas.draw_triangles(over_.vertices(), over_.indices(), glm::vec4(1.f), &over_.colors());
    stats_.draws = 1;
}

// Paints water, then demand discs, then roads, either straight into the window or into the cache's
// picture. Positions go through project_, so view_ must already describe the canvas being painted.
// The bridge and congestion counts are added to stats_, which is why paint_static_picture saves
// and restores it.
void Minimap::paint_static_(kv::Canvas& canvas, const glm::vec4& background, const std::vector<int32_t>& edges,
                            const std::vector<int>& water, const std::vector<MapStyle::DemandDisc>& discs,
                            glm::vec2 disc_centre) {
    const glm::vec4 water_ink = MapStyle::water_color_of(brand_);
    auto projected = [this](const std::vector<glm::vec2>& ring) {
        std::vector<glm::vec2> out;
        out.reserve(ring.size());
        for (const glm::vec2& p : ring)
            out.push_back(project_(glm::vec3(p.x, 0.f, p.y)));
        return out;
    };
    for (int i : water) {
        canvas.draw_polygon(projected(water_[size_t(i)].ring), water_ink);
        // Holes are not cut out of the polygon but painted over it in the background colour, so
        // they must follow their own ring. The demand discs come later and therefore tint islands
        // as well as the land around them.
        for (const auto& hole : water_[size_t(i)].holes)
            canvas.draw_polygon(projected(hole), background);
    }
    const glm::vec4 primary = MapStyle::color_of(brand_.color_primary);
    for (const MapStyle::DemandDisc& d : discs) {
        const glm::vec2 c = disc_centre + d.offset;
        canvas.draw_disc(c, d.radius_px, glm::vec4(glm::vec3(primary), MapStyle::DEMAND_DISC_ALPHA));
        canvas.draw_arc(c, d.radius_px, 0.f, 6.2831853f, glm::vec4(glm::vec3(primary), MapStyle::DEMAND_RIM_ALPHA),
                        MapStyle::DEMAND_RIM_WIDTH_PX, MapStyle::DEMAND_RIM_SEGMENTS);
    }
    const auto* d = dynamic_cast<const DistrictGraph*>(graph.get());
    // Without district data there are no roads to draw, but the water and the discs are already on
    // the canvas.
    if (!d || !d->district) return;
    const DistrictData& data = *d->district;
    GameState* game = GameState::instance();
    const std::shared_ptr<const CongestionModel> model = game ? game->congestion() : nullptr;
    const double fraction = game ? game->evening_fraction() : 0.0;
    std::array<std::vector<int32_t>, MapStyle::SLOT_COUNT> plain;
    std::array<std::vector<std::pair<int32_t, double>>, MapStyle::SLOT_COUNT> jammed;
    for (int32_t e : edges) {
        const size_t i = size_t(e);
        const glm::vec3 a = data.node_positions[size_t(data.edge_a[i])];
        const glm::vec3 b = data.node_positions[size_t(data.edge_b[i])];
        const bool bridge = (data.edge_flags[i] & DistrictGraph::FLAG_BRIDGE) != 0;
        // The clamp keeps a class value outside 0 to 6 from indexing past the buckets: 9 is
        // treated as 6. Bridges use the same classes shifted by BRIDGE_SLOT_OFFSET.
        const int slot = std::clamp(int(data.edge_class[i]), 0, 6) + (bridge ? MapStyle::BRIDGE_SLOT_OFFSET : 0);
        if (bridge) ++stats_.bridges;
        double level = 0.0;
        // The level is the share of speed lost at the edge's midpoint: a speed factor of 0.6 gives
        // 0.4. Without a model it stays 0.
        if (model) level = 1.0 - model->speed_factor((a + b) * 0.5f, fraction);
        if (level > CONGESTION_MIN_LEVEL) {
            jammed[size_t(slot)].push_back({e, level});
            ++stats_.congested;
        } else {
            plain[size_t(slot)].push_back(e);
        }
    }
    // The first pass draws ground roads and the second bridges, so a bridge of any class lies over
    // the roads it crosses. Within a slot the jammed edges follow the plain ones, which keeps
    // their tint visible at shared junctions.
    for (int pass = 0; pass < 2; ++pass)
        for (int cls : MapStyle::DRAW_ORDER) {
            const size_t slot = size_t(cls + (pass ? MapStyle::BRIDGE_SLOT_OFFSET : 0));
            const glm::vec4 ink = MapStyle::road_color_of(brand_, cls, pass == 1);
            const float width = MapStyle::road_width_px(cls);
            for (int32_t e : plain[slot])
                canvas.draw_line(project_(data.node_positions[size_t(data.edge_a[size_t(e)])]),
                                 project_(data.node_positions[size_t(data.edge_b[size_t(e)])]), ink, width);
            for (const auto& [e, level] : jammed[slot])
                canvas.draw_line(project_(data.node_positions[size_t(data.edge_a[size_t(e)])]),
                                 project_(data.node_positions[size_t(data.edge_b[size_t(e)])]),
                                 MapStyle::congestion_tint(ink, level), width);
        }
}

// Runs as the cache's painter and borrows view_ for a north-up view of the plan's square, so that
// project_ and paint_static_ work unchanged. Both view_ and stats_ are put back before returning,
// because they describe the window rather than the picture. An early return added in between would
// leave the map with the wrong view.
void Minimap::paint_static_picture(kv::Canvas& canvas, const MinimapCache::Plan& plan) {
    const View saved = view_;
    const float side = float(plan.logical_side);
    view_.rotating = false;
    view_.origin = glm::vec3(float(plan.center.x), 0.f, float(plan.center.y));
    view_.forward = {0.f, 0.f, -1.f};
    view_.right = {1.f, 0.f, 0.f};
    view_.centre = glm::vec2(side * 0.5f);
    // The scale comes from the rounded-up side rather than from the requested pixels per metre, so
    // the canvas spans exactly 2 * half_m, as MinimapCache::uv assumes. A side of 300 for half_m
    // 300 gives 0.5 px per metre.
    view_.scale = float(side / (2.0 * plan.half_m));
    const glm::vec4 background = MapStyle::color_of(brand_.color_dark, DISTRICT_BG_ALPHA);
    canvas.draw_rect(kv::Rect2(0.f, 0.f, side, side), background);
    const glm::vec2 o(plan.center);
    const std::vector<int32_t> edges = collect_edges_(o, plan.half_m, true);
    const std::vector<int> water = water_in_square_(o, plan.half_m);
    // The picture is a square whose corners lie about 1.414 * half_m from its centre, so a search
    // radius of 1.5 * half_m reaches them: 450 m against 424 m for half_m 300. No multipliers are
    // asked for, since the labels are not part of the picture.
    const std::vector<MapStyle::DemandDisc> discs =
        demand_discs_(view_.origin, {0.f, 0.f, -1.f}, 1.5 * plan.half_m, view_.scale, nullptr);
    const DrawStats kept = stats_;
    paint_static_(canvas, background, edges, water, discs, view_.centre);
    stats_ = kept;
    view_ = saved;
}

// --- route, labels, target, car ---

void Minimap::draw_route_() {
    // The route is clipped to the window radius, which can split it into several pieces. They are
    // projected once and then added in two rounds, all outlines before all coloured lines;
    // otherwise the outline of a later piece could cover the colour of an earlier one.
    // stats_.route is the number of pieces, and _draw lists the route layer only when it is above
    // zero.
    if (!route_guide) return;
    const auto pieces = MapStyle::clip_polyline_to_disc(route_guide->route_points(), view_.origin, window_radius_m());
    std::vector<std::vector<glm::vec2>> px;
    for (const auto& piece : pieces) {
        std::vector<glm::vec2> line;
        for (const glm::vec3& p : piece)
            line.push_back(project_(p));
        px.push_back(std::move(line));
    }
    const float outline = MapStyle::ROUTE_LINE_PX + 2.f * MapStyle::ROUTE_OUTLINE_PX;
    for (const auto& line : px)
        under_.add_polyline(line, route_outline_color(), outline);
    for (const auto& line : px)
        under_.add_polyline(line, route_color(), MapStyle::ROUTE_LINE_PX);
    stats_.route = int(px.size());
}

// Tries a short list of heights for a label and takes the first that fits the window, overlaps
// nothing in taken and stays off the car marker. e is half the size of the mark at p, or 0 for
// none. On success box holds the text together with that mark, text_box the text alone, and
// baseline the point to draw from; on failure the three are left untouched and the label is
// dropped.
bool Minimap::place_label_(const std::string& text, glm::vec2 p, float e, bool centred,
                           const std::vector<kv::Rect2>& taken, kv::Rect2& box, kv::Rect2& text_box,
                           glm::vec2& baseline) {
    if (!font_) return false;
    const kv::FontMetrics m = font_->metrics(LABEL_FONT_SIZE);
    const float h = float(m.line_height), w = float(font_->measure(text, LABEL_FONT_SIZE));
    const glm::vec2 s = size().x > 0.f && size().y > 0.f ? size() : half_size() * 2.f;
    const float edge = LABEL_EDGE_MARGIN_PX;
    // Centres the text on p.x and pushes it inside the edges: with width 200, edge 4, w 60 and p.x
    // 10, the left side moves from -20 to 4. The inner max keeps the upper bound from falling
    // below the lower one when the text is wider than the window, which std::clamp does not allow.
    const float left0 = std::clamp(p.x - w / 2.f, edge, std::max(s.x - w - edge, edge));
    const kv::Rect2 mark(p - glm::vec2(e), glm::vec2(2.f * e));
    const kv::Rect2 marker(view_.centre + glm::vec2(MARKER_X, MARKER_Y), glm::vec2(MARKER_W, MARKER_H));
    std::vector<float> tops;
    auto above = [&](int k) { return p.y - e - LABEL_TEXT_GAP_PX - h - float(k) * h; };
    auto below = [&](int k) { return p.y + e + LABEL_TEXT_GAP_PX + float(k) * h; };
    // Centred labels try the anchor itself first, then move outwards one line at a time, above
    // before below. With p.y 100, h 12, e 0 and a gap of 2 the tops are 94, 86, 102, 74, 114 and
    // so on. Other labels get just the two places next to their mark.
    if (centred) {
        tops.push_back(p.y - h / 2.f);
        for (int k = 0; k <= LABEL_MAX_LINES; ++k) {
            tops.push_back(above(k));
            tops.push_back(below(k));
        }
    } else {
        tops = {above(0), below(0)};
    }
    const float radius = std::min(s.x, s.y) / 2.f - edge;
    bool have_fallback = false;
    kv::Rect2 fb_box, fb_text;
    for (float top : tops) {
        top = std::clamp(top, edge, std::max(s.y - h - edge, edge));
        float left = left0;
        if (round_view) {
            // In a round view the text must fit the circle at both its top and bottom line, so the
            // one farther from the centre decides. With radius 90 and a distance of 54 the half
            // chord is 72, leaving 144 px for the text. Skipping the narrower chords also keeps
            // the clamp's bounds in order.
            const float dist = std::max(std::abs(top - view_.centre.y), std::abs(top + h - view_.centre.y));
            if (dist >= radius) continue;
            const float half_chord = std::sqrt(radius * radius - dist * dist);
            const float start = view_.centre.x - half_chord, end = view_.centre.x + half_chord;
            if (end - start < w) continue;
            left = std::clamp(p.x - w / 2.f, start, end - w);
        }
        const kv::Rect2 tb(left, top, w, h);
        const kv::Rect2 cand = e > 0.f ? merged(tb, mark) : tb;
        if (std::any_of(taken.begin(), taken.end(), [&](const kv::Rect2& t) { return cand.overlaps(t); })) continue;
        // A round view rejects places on the car marker outright. Otherwise the first such place
        // is remembered and used only if no later candidate is clear of the marker.
        const bool on_marker = tb.overlaps(marker);
        if (round_view && on_marker) continue;
        if (!on_marker) {
            box = cand;
            text_box = tb;
            baseline = glm::vec2(left, top + float(m.ascent));
            return true;
        }
        if (!have_fallback) {
            have_fallback = true;
            fb_box = cand;
            fb_text = tb;
        }
    }
    if (!have_fallback) return false;
    box = fb_box;
    text_box = fb_text;
    baseline = glm::vec2(fb_text.position.x, fb_text.position.y + float(m.ascent));
    return true;
}

void Minimap::draw_landmark_labels_() {
    if (!district_ || !font_) return;
    const glm::vec4 halo = MapStyle::color_of(brand_.color_dark, LABEL_HALO_ALPHA);
    const glm::vec4 ink = MapStyle::color_of(brand_.color_light);
    const float e = LABEL_DOT_RADIUS_PX + 1.5f;
    // label_rects_ is both the list to avoid and the list being filled, so labels that
    // select_labels returns first win their place. The dot is added only after the text has found
    // room, so no dot appears without its name.
    for (const MapStyle::LandmarkLabel& l : MapStyle::select_labels(district_->landmarks, view_.origin, view_.forward,
                                                                    window_radius_m(), LABEL_MIN_GAP_PX, view_.scale)) {
        const glm::vec2 anchor = view_.centre + l.offset;
        kv::Rect2 box, text_box;
        glm::vec2 baseline;
        if (!place_label_(l.text, anchor, e, false, label_rects_, box, text_box, baseline)) continue;
        under_.add_disc(anchor, e, halo, LABEL_DOT_SEGMENTS);
        under_.add_disc(anchor, LABEL_DOT_RADIUS_PX, ink, LABEL_DOT_SEGMENTS);
        label_inks_.push_back({l.text, baseline, ink, halo});
        label_rects_.push_back(box);
        label_text_rects_.push_back(text_box);
    }
}

void Minimap::draw_traffic_labels_(const std::vector<MapStyle::DemandDisc>& discs, const std::vector<double>& mult) {
    if (!font_) return;
    const glm::vec4 halo = MapStyle::color_of(brand_.color_dark, LABEL_HALO_ALPHA);
    struct Wanted {
        std::string kind, text;
        glm::vec2 anchor;
        glm::vec4 ink;
    };
    std::vector<Wanted> wanted;
    if (district_) {
        GameState* game = GameState::instance();
        const MapStyle::CongestionLabel c = MapStyle::select_congestion_label(
            district_->bottlenecks, game ? game->congestion().get() : nullptr, game ? game->evening_fraction() : 0.0,
            view_.origin, view_.forward, window_radius_m(), view_.scale);
        // The congestion label is queued ahead of the demand labels, so it gets first choice of
        // the free space.
        if (!c.empty())
            wanted.push_back({"congestion", c.text, view_.centre + c.offset,
                              MapStyle::lighten(MapStyle::CONGESTED_COLOR, MapStyle::CONGESTION_LABEL_LIGHTEN)});
    }
    const glm::vec4 demand_ink = MapStyle::lighten(MapStyle::color_of(brand_.color_primary), 0.3f);
    for (size_t i = 0; i < discs.size(); ++i) {
        // A disc can reach into the window while its centre lies outside; it is painted but gets
        // no label. mult runs parallel to discs, and a missing entry or an empty line falls back
        // to the general demand text.
        if (!discs[i].centre_in_window) continue;
        std::string text = i < mult.size() ? OfferText::demand_line(mult[i]) : std::string();
        if (text.empty()) text = Strings::t("map.demand");
        wanted.push_back({"demand", text, view_.centre + discs[i].offset, demand_ink});
    }
    // Works on a copy, so label_rects_ keeps holding the landmark boxes alone. Traffic labels are
    // reported through overlay_labels_ instead.
    std::vector<kv::Rect2> taken = label_rects_;
    for (const Wanted& w : wanted) {
        kv::Rect2 box, text_box;
        glm::vec2 baseline;
        if (!place_label_(w.text, w.anchor, 0.f, true, taken, box, text_box, baseline)) continue;
        taken.push_back(box);
        label_inks_.push_back({w.text, baseline, w.ink, halo});
        overlay_labels_.push_back({w.kind, w.text, box});
    }
}

void Minimap::draw_target_() {
    if (!has_target) return;
    const BrandColor& base = target_kind == Kind::PICKUP ? brand_.color_secondary : brand_.color_primary;
    const glm::vec4 color = MapStyle::lighten(MapStyle::color_of(base), 0.3f);
    const glm::vec4 light = MapStyle::color_of(brand_.color_light);
    const glm::vec2 p = project_(target_pos);
    const glm::vec2 s = view_.centre * 2.f;
    const float m = ARROW_MARGIN_PX;
    // A target at least ARROW_MARGIN_PX inside the window gets a dot whose glow swings between 8
    // and 10 px in radius, about every 1.6 s. Any other target becomes an arrow at the edge.
    if (p.x >= m && p.y >= m && p.x < s.x - m && p.y < s.y - m) {
        const float pulse = 0.5f + 0.5f * float(std::sin(4.0 * seconds_));
        over_.add_disc(p, 8.f + 2.f * pulse, glm::vec4(glm::vec3(color), 0.35f), TARGET_SEGMENTS);
        over_.add_disc(p, 5.f, color, TARGET_SEGMENTS);
        over_.add_ring(p, 7.5f, 1.5f, light, TARGET_SEGMENTS);
        return;
    }
    glm::vec2 dir = p - view_.centre;
    // A target on the centre has no direction, and normalising a zero vector would give NaN, so
    // the arrow points up.
    if (glm::dot(dir, dir) < 1e-8f) dir = {0.f, -1.f};
    dir = glm::normalize(dir);
    const glm::vec2 half = view_.centre - glm::vec2(m);
    // Stretches dir until it meets the nearer side of the inset window: with half 90 by 90 and dir
    // (0.8, 0.6) the limits are 112.5 and 150, so the arrow sits at (90, 67.5) from the centre.
    // The small floor avoids dividing by zero when dir runs along an axis.
    const float k = std::min(half.x / std::max(std::abs(dir.x), 0.0001f), half.y / std::max(std::abs(dir.y), 0.0001f));
    const glm::vec2 edge = view_.centre + dir * k;
    const glm::vec2 perp(-dir.y, dir.x);
    const std::vector<glm::vec2> tri = {edge + 8.f * dir, edge - 6.f * dir + 7.f * perp, edge - 6.f * dir - 7.f * perp};
    over_.add_polygon(tri, color);
    over_.add_polyline(tri, light, 1.5f, true);
}

void Minimap::draw_car_() {
    // The arrow sits at the view's centre and points up; no heading is applied here. The third
    // point makes the notch between the two tails.
    const glm::vec2 c = view_.centre;
    const std::vector<glm::vec2> arrow = {c + glm::vec2(0.f, -9.f), c + glm::vec2(6.5f, 7.f), c + glm::vec2(0.f, 3.5f),
                                          c + glm::vec2(-6.5f, 7.f)};
    over_.add_polygon(arrow, MapStyle::color_of(brand_.color_accent));
    over_.add_polyline(arrow, MapStyle::color_of(brand_.color_light), 1.5f, true);
}

// --- cache ---

std::string Minimap::signature_() {
    // Gathers what can change the static picture besides position and zoom, which needs_refresh
    // compares itself. The graph and the district count by address and the water by its number of
    // entries. The accent colour is left out, as the car arrow that uses it is drawn afresh on
    // each redraw.
    GameState* game = GameState::instance();
    std::string sig = std::to_string(reinterpret_cast<uintptr_t>(graph.get())) + "|" +
                      std::to_string(reinterpret_cast<uintptr_t>(district_.get())) + "|" +
                      std::to_string(water_.size()) + "|" + std::to_string(int(size().x)) + "x" +
                      std::to_string(int(size().y)) + "|" + brand_.color_dark.hex() + brand_.color_light.hex() +
                      brand_.color_secondary.hex() + brand_.color_primary.hex() + "|";
    const bool jams = game && game->congestion();
    // Rounding the evening to steps limits how often jams cause a repaint: with 10 steps,
    // fractions from 0.3 up to 0.4 all give 3. The value -1 marks the absence of a congestion
    // model and so differs from step 0.
    sig += std::to_string(jams ? int(std::floor(game->evening_fraction() * CACHE_CONGESTION_STEPS)) : -1) + "|";
    if (game && game->mode() != GameState::Mode::FREE)
        if (std::shared_ptr<const DemandZones> zones = game->demand_zones()) {
            auto* schedule = const_cast<DemandZones*>(zones.get());
            bool first = true;
            for (const DemandZoneRecord& z : schedule->active(game->session_elapsed_s())) {
                // The comma keeps different sets of ids apart: 1 and 12 give a different text than
                // 11 and 2.
                sig += (first ? "" : ",") + z.id;
                first = false;
            }
        }
    return sig;
}

// Requests a new static picture when the present one no longer suits the car's position, the zoom
// or the signature. It is the counterpart of _draw, which uses pictures but never asks for one.
// The cache is created on the first call in district mode with a usable size, and its refreshed
// signal queues the redraw that brings a finished picture on screen.
void Minimap::check_cache() {
    if (!is_district_mode() || !tree() || size().x < 2.f || size().y < 2.f) return;
    if (!cache_) {
        cache_ = add_new_child<MinimapCache>();
        cache_->refreshed.connect(lifetime(), [this] { queue_redraw(); });
    }
    // request() would ignore a second plan anyway, so the work of building the signature is saved.
    // A change made meanwhile is noticed on the next call after the picture is done.
    if (cache_->is_pending()) return;
    // Must come before signature_(), which includes the graph's address.
    adopt_graph_();
    const glm::vec3 car = car_position_();
    const glm::dvec2 centre(car.x, car.z);
    const double radius = window_radius_m();
    std::string sig = signature_();
    if (cache_->has_picture() && !MinimapCache::needs_refresh(cache_->params(), centre, radius, sig)) return;
    // The length of the transform's first column is the map's horizontal scale on screen. At 1.5
    // the picture gets 3 raster pixels per logical one after oversampling, while a map drawn
    // smaller still counts as 1.
    const double raster = std::max(1.0, double(glm::length(glm::vec2(global_transform()[0]))));
    cache_->request(MinimapCache::plan(centre, radius, px_per_m(), raster, std::move(sig)),
                    [this](kv::Canvas& canvas, const MinimapCache::Plan& plan) { paint_static_picture(canvas, plan); });
}

} // namespace korvane
