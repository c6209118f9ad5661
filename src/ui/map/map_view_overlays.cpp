// MapView: the overlay items of a refresh, their labels and their paint.

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/scene/node_3d.h"
#include "src/core/strings.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/ui/kit/shape_mesh.h"
#include "src/ui/map/map_layer_registry.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_style.h"
#include "src/ui/map/map_view.h"
#include "src/vehicle/car_controller.h"
#include "src/world/route_guide.h"

namespace korvane {

namespace {

constexpr float TAU = 6.2831853f;
constexpr int RIM_SEGMENTS = 64;
constexpr int RING_SEGMENTS = 32;

using Side = MapLabelPlacer::Side;

} // namespace

kv::Rect2 MapView::player_box(glm::vec2 at) {
    return kv::Rect2(at - glm::vec2(PLAYER_RING_PX), glm::vec2(2.f * PLAYER_RING_PX));
}

kv::Rect2 MapView::pin_box(glm::vec2 at) {
    const float top = PIN_HEAD_RISE_PX + PIN_HEAD_RADIUS_PX;
    return kv::Rect2(at.x - PIN_HEAD_RADIUS_PX, at.y - top, 2.f * PIN_HEAD_RADIUS_PX, top);
}

bool MapView::bottleneck_look(const glm::vec4& ink, double level, glm::vec4& disc, glm::vec4& rim) {
    if (!std::isfinite(level)) return false;
    const double l = std::clamp(level, 0.0, 1.0);
    const glm::vec3 tint(MapStyle::congestion_tint(glm::vec4(glm::vec3(ink), 1.f), l));
    disc = glm::vec4(tint, float(0.06 + 0.3 * l));
    rim = glm::vec4(tint, float(0.3 + 0.6 * l));
    return true;
}

bool MapView::bottleneck_labelled(double level) {
    return std::isfinite(level) && std::clamp(level, 0.0, 1.0) > MapStyle::CONGESTION_LABEL_LEVEL;
}

std::vector<kv::Rect2> MapView::marker_boxes() const {
    std::vector<kv::Rect2> out;
    for (const OverlayItem& item : items_) {
        if (item.kind == "player") out.push_back(player_box(pane_point(item.position)));
        if (item.kind == "target") out.push_back(pin_box(pane_point(item.position)));
    }
    return out;
}

bool MapView::layer_shown(std::string_view id) const {
    if (!state_->is_layer_on(id)) return false;
    if (!layers_ || !layers_->has_layer(id)) return true;
    const MapLayerRegistry::Layer layer = layers_->get_layer(id);
    const GameState::Mode mode = mode_();
    return layer.modes.empty() || std::find(layer.modes.begin(), layer.modes.end(), mode) != layer.modes.end();
}

glm::vec3 MapView::car_position_() const {
    kv::Node3D* car = player();
    return car && car->is_inside_tree() ? car->global_position() : glm::vec3(0.f);
}

double MapView::car_heading_() const {
    kv::Node3D* car = player();
    if (!car || !car->is_inside_tree()) return 0.0;
    glm::vec3 forward = -glm::vec3(car->global_transform()[2]);
    if (auto* controller = dynamic_cast<CarController*>(car)) forward = controller->heading();
    if (forward.x * forward.x + forward.z * forward.z < 0.0001f) return 0.0;
    return std::atan2(double(forward.x), double(-forward.z));
}

void MapView::refresh_overlays() {
    overlay_clock_ = 0.0;
    ++refreshes_;
    if (layers_) {
        syncing_ = true;
        state_->ensure_layers(*layers_);
        syncing_ = false;
    }
    seen_layers_ = state_->layers();
    items_.clear();
    if (data_) build_items_();
    place_overlay_labels_();
    if (overlays_) overlays_->queue_redraw();
}

void MapView::build_items_() {
    GameState* game = GameState::instance();
    const bool free = mode_() == GameState::Mode::FREE;
    if (game && !free && layer_shown("demand"))
        if (std::shared_ptr<const DemandZones> zones = game->demand_zones()) {
            // The schedule memoises its periods; the zones themselves stay as they are.
            auto* schedule = const_cast<DemandZones*>(zones.get());
            for (const DemandZoneRecord& z : schedule->active(game->session_elapsed_s())) {
                OverlayItem item;
                item.kind = "demand";
                item.id = z.id;
                item.x = z.x;
                item.z = z.z;
                item.radius_m = z.radius_m;
                items_.push_back(std::move(item));
            }
        }
    if (game && layer_shown("congestion"))
        if (std::shared_ptr<const CongestionModel> model = game->congestion()) {
            const double fraction = game->evening_fraction();
            for (const BottleneckRecord& b : data_->bottlenecks) {
                OverlayItem item;
                item.kind = "bottleneck";
                item.id = b.id;
                item.x = b.x;
                item.z = b.z;
                item.radius_m = b.radius_m > 0.0 ? b.radius_m : DEFAULT_BOTTLENECK_RADIUS_M;
                item.level = 1.0 - model->speed_factor(glm::vec3(float(b.x), 0.f, float(b.z)), fraction);
                items_.push_back(std::move(item));
            }
        }
    if (RouteGuide* g = guide(); g && g->has_route() && layer_shown("route")) {
        OverlayItem item;
        item.kind = "route";
        item.points = g->route_points();
        items_.push_back(std::move(item));
    }
    if (game && layer_shown("target")) {
        const glm::vec3 t = game->target_position();
        if (std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) {
            OverlayItem item;
            item.kind = "target";
            item.position = t;
            if (free) {
                item.pin = "marker";
                item.label = Strings::t("map.marker");
            } else if (game->state_name() == "ON_BOARD") {
                item.pin = "destination";
                item.label = Strings::t("map.destination");
            } else {
                item.pin = "pickup";
                item.label = Strings::t("map.pickup");
            }
            items_.push_back(std::move(item));
        }
    }
    OverlayItem player;
    player.kind = "player";
    player.position = car_position_();
    player.heading = car_heading_();
    items_.push_back(std::move(player));
}

void MapView::place_overlay_labels_() {
    labels_.clear();
    if (!font_) return;
    std::vector<MapLabelPlacer::Request> requests;
    auto request = [&](const char* kind, const std::string& text, int px, bool keep) {
        MapLabelPlacer::Request r;
        r.kind = kind;
        r.text = text;
        r.px = px;
        r.size = glm::vec2(float(font_->measure(text, px)), float(font_->metrics(px).line_height));
        r.keep = keep;
        return r;
    };
    const int marker_px = text_px_("body", "caption");
    const int zone_px = text_px_("caption", "caption");
    for (const char* first : {"player", "target"})
        for (const OverlayItem& item : items_) {
            if (item.kind != first) continue;
            const bool is_player = item.kind == "player";
            MapLabelPlacer::Request r = request(first, is_player ? Strings::t("map.you") : item.label, marker_px, true);
            const glm::vec2 at = pane_point(item.position);
            r.candidates = MapLabelPlacer::candidates_around(
                is_player ? player_box(at) : pin_box(at), r.size,
                is_player ? std::vector<Side>{Side::BELOW, Side::ABOVE, Side::RIGHT, Side::LEFT}
                          : std::vector<Side>{Side::RIGHT, Side::LEFT, Side::ABOVE, Side::BELOW},
                LABEL_ANCHOR_GAP_PX);
            requests.push_back(std::move(r));
        }
    for (const MapStaticPlan::Text& t : plan_.texts()) {
        if (t.kind != "district") continue;
        MapLabelPlacer::Request r = request("district", t.text, t.px, !compact_);
        r.size = t.rect.size;
        r.candidates = MapLabelPlacer::shifted_candidates(
            t.rect, std::vector<float>(DISTRICT_SHIFTS_PX.begin(), DISTRICT_SHIFTS_PX.end()));
        requests.push_back(std::move(r));
    }
    const double s = pixels_per_m();
    const std::vector<Side> zone_sides{Side::BELOW, Side::ABOVE, Side::RIGHT, Side::LEFT, Side::CENTRE};
    for (const char* kind : {"demand", "bottleneck"})
        for (const OverlayItem& item : items_) {
            if (item.kind != kind) continue;
            const bool jam = item.kind == "bottleneck";
            if (jam && !bottleneck_labelled(item.level)) continue;
            MapLabelPlacer::Request r = request(kind, Strings::t(jam ? "map.congested" : "map.demand"), zone_px, false);
            const float radius = float(item.radius_m * s);
            const glm::vec2 c = pane_point(glm::vec3(float(item.x), 0.f, float(item.z)));
            r.candidates = MapLabelPlacer::candidates_around(kv::Rect2(c - glm::vec2(radius), glm::vec2(2.f * radius)),
                                                             r.size, zone_sides, ZONE_LABEL_GAP_PX);
            requests.push_back(std::move(r));
        }
    labels_ = MapLabelPlacer::place_labels(requests, marker_boxes(), kv::Rect2({0.f, 0.f}, static_size_));
}

// --- paint ---

void MapView::paint_extra_layers_(kv::Canvas& canvas) {
    if (!layers_) return;
    for (const MapLayerRegistry::Layer& layer : layers_->layers_for_mode(mode_())) {
        if (std::find(std::begin(BUILTIN_LAYERS), std::end(BUILTIN_LAYERS), layer.id) != std::end(BUILTIN_LAYERS))
            continue;
        if (state_->is_layer_on(layer.id) && layer.paint) layer.paint(canvas, *this);
    }
}

void MapView::paint_overlay(kv::Canvas& canvas) {
    if (!has_tokens_) return;
    const double s = pixels_per_m();
    const BrandConfig& brand = brand_;
    bool extras_done = false;
    ShapeMesh mesh;
    auto flush = [&] {
        if (mesh.is_empty()) return;
        canvas.draw_triangles(mesh.vertices(), mesh.indices(), glm::vec4(1.f), &mesh.colors());
        mesh.clear();
    };
    for (const OverlayItem& item : items_) {
        if (!extras_done && (item.kind == "target" || item.kind == "player")) {
            flush();
            paint_extra_layers_(canvas);
            extras_done = true;
        }
        const glm::vec2 c = item.kind == "demand" || item.kind == "bottleneck"
                                ? pane_point(glm::vec3(float(item.x), 0.f, float(item.z)))
                                : pane_point(item.position);
        const float radius = float(item.radius_m * s);
        if (item.kind == "demand") {
            const glm::vec3 a(colors_.accent);
            mesh.add_disc(c, radius, glm::vec4(a, MapStyle::DEMAND_DISC_ALPHA), RIM_SEGMENTS);
            mesh.add_ring(c, radius, MapStyle::DEMAND_RIM_WIDTH_PX, glm::vec4(a, MapStyle::DEMAND_RIM_ALPHA),
                          RIM_SEGMENTS);
        } else if (item.kind == "bottleneck") {
            glm::vec4 disc, rim;
            if (!bottleneck_look(colors_.ink, item.level, disc, rim)) continue;
            mesh.add_disc(c, radius, disc, RIM_SEGMENTS);
            mesh.add_ring(c, radius, 2.f, rim, RIM_SEGMENTS);
        } else if (item.kind == "route") {
            if (item.points.size() < 2) continue;
            std::vector<glm::vec2> pts;
            pts.reserve(item.points.size());
            for (const glm::vec3& p : item.points)
                pts.push_back(pane_point(p));
            mesh.add_polyline(pts, MapStyle::route_outline_color_of(brand),
                              MapStyle::ROUTE_LINE_PX + 2.f * MapStyle::ROUTE_OUTLINE_PX);
            mesh.add_polyline(pts, MapStyle::route_color_of(brand), MapStyle::ROUTE_LINE_PX);
        } else if (item.kind == "target") {
            flush();
            paint_pin_(canvas, c, item.pin);
        } else if (item.kind == "player") {
            flush();
            paint_arrow_(canvas, c, item.heading);
        }
    }
    flush();
    if (!extras_done) paint_extra_layers_(canvas);
    if (!font_) return;
    const glm::vec4 halo(glm::vec3(colors_.dark), MapStaticPlan::HALO_ALPHA);
    for (const MapLabelPlacer::Placed& l : labels_) {
        glm::vec4 ink = colors_.ink;
        if (l.kind == "district") ink.a = DISTRICT_INK_ALPHA;
        if (l.kind == "demand") ink = MapStyle::lighten(colors_.accent, 0.3f);
        if (l.kind == "bottleneck") ink = MapStyle::lighten(MapStyle::CONGESTED_COLOR, 0.35f);
        glm::vec4 h = halo;
        if (l.crowded) {
            ink.a *= CROWDED_ALPHA;
            h.a *= CROWDED_ALPHA;
        }
        const glm::vec2 origin(l.rect.position.x, l.rect.position.y + float(font_->metrics(l.px).ascent));
        canvas.draw_text(*font_, l.text, l.px, origin, h, MapStaticPlan::HALO_PX);
        canvas.draw_text(*font_, l.text, l.px, origin, ink);
    }
}

void MapView::paint_pin_(kv::Canvas& canvas, glm::vec2 p, const std::string& pin) const {
    const glm::vec2 h = p + glm::vec2(0.f, -PIN_HEAD_RISE_PX);
    const glm::vec4 dark = colors_.dark;
    const glm::vec4 fill = pin == "pickup" ? colors_.positive : colors_.accent;
    canvas.draw_polygon({p, h + glm::vec2(-8.f, 6.f), h + glm::vec2(8.f, 6.f)}, dark);
    canvas.draw_disc(h, PIN_HEAD_RADIUS_PX, dark);
    canvas.draw_polygon({p + glm::vec2(0.f, -2.f), h + glm::vec2(-6.f, 6.f), h + glm::vec2(6.f, 6.f)}, fill);
    canvas.draw_disc(h, 9.5f, fill);
    canvas.draw_disc(h, 3.5f, dark);
}

void MapView::paint_arrow_(kv::Canvas& canvas, glm::vec2 p, double heading) const {
    const float c = float(std::cos(heading)), s = float(std::sin(heading));
    std::vector<glm::vec2> dart;
    for (glm::vec2 q : {glm::vec2(0.f, -14.f), glm::vec2(9.f, 10.f), glm::vec2(0.f, 5.f), glm::vec2(-9.f, 10.f)})
        dart.push_back(p + glm::vec2(q.x * c - q.y * s, q.x * s + q.y * c));
    ShapeMesh m;
    m.add_ring(p, PLAYER_RING_PX, 2.f, glm::vec4(glm::vec3(colors_.ink), 0.7f), RING_SEGMENTS);
    m.add_polygon(dart, MapStyle::lighten(colors_.accent, 0.2f));
    m.add_polyline(dart, colors_.dark, 3.f, true);
    m.add_polyline(dart, colors_.ink, 1.5f, true);
    canvas.draw_triangles(m.vertices(), m.indices(), glm::vec4(1.f), &m.colors());
}

} // namespace korvane
