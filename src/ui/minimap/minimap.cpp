/*
 * Works out, frame by frame, which part of the world the small map covers and where each point
 * lands on it. step drives it: it eases the window radius toward the one for the car's speed,
 * looks for a graph while there is none and, when visible, paces redraws and cache checks.
 * update_view_ stores the car's position and heading in view_, which project_ and its inverse
 * share, so it has to run before either. adopt_graph_ ties the district bundle, the water shapes
 * and the node grid to the current graph, and the window queries call it before reading them.
 * GameState signals set and clear the ride target.
 */
#include "src/ui/minimap/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/theme.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/road_graph.h"
#include "src/core/tunables.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/vehicle/car_controller.h"
#include "src/world/route_guide.h"

namespace korvane {

namespace {

// Packs both cell indices into one key, cx in the high half and cz in the low. The mask matters
// for negative cz: -1 becomes 0xffffffff, where its sign bits would otherwise flip the half that
// holds cx.
int64_t cell_key(int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xffffffffLL); }

// Floor, not truncation, keeps all cells the same width across zero: with 100 m cells, -50 falls
// in cell -1 and 50 in cell 0, where truncation would put both in 0.
int64_t cell_of(double v) { return int64_t(std::floor(v / Minimap::DISTRICT_CELL_M)); }

} // namespace

Minimap::Minimap() : kv::Control("Minimap"), radius_m_(Tunables::MINIMAP_ZOOM_MIN_M) {
    mouse_filter = kv::MouseFilter::IGNORE;
    clip_contents = true;
    set_process(true);
}

Minimap::~Minimap() = default;

void Minimap::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::unique_ptr<kv::Node>(new Minimap()); });
}

// --- setup ---

void Minimap::setup(kv::Node3D* car, std::shared_ptr<const RoadGraph> road_graph) {
    player = car;
    // A null graph leaves the current one in place; with none at all, _enter_tree and step take
    // the session's.
    if (road_graph) graph = std::move(road_graph);
    queue_redraw();
}

void Minimap::set_district_data(std::shared_ptr<const DistrictData> d) {
    district_ = std::move(d);
    // A bundle given here takes precedence: adopt_graph_ then no longer replaces it with the
    // graph's own.
    district_given_ = district_ != nullptr;
    build_water_();
    queue_redraw();
}

void Minimap::set_route_guide(RouteGuide* guide) {
    route_guide = guide;
    queue_redraw();
}

// Being a DistrictGraph is not enough: without its bundle the map keeps the fixed scale and radius
// of the plain mode.
bool Minimap::is_district_mode() const {
    auto* d = dynamic_cast<const DistrictGraph*>(graph.get());
    return d && d->district;
}

double Minimap::window_radius_m() const { return is_district_mode() ? radius_m_ : Tunables::D_MINIMAP_RADIUS_M; }

glm::vec2 Minimap::half_size() const {
    const glm::vec2 s = size();
    if (s.x <= 0.f || s.y <= 0.f) return glm::vec2(DEFAULT_HALF_PX);
    return s * 0.5f;
}

// In district mode the window circle just touches the nearer edges of the rect: a 200 px square
// with a 300 m radius gives 100 / 300, about 0.33 px per metre. Zooming out therefore lowers the
// scale, while the plain mode keeps a constant one.
double Minimap::px_per_m() const {
    if (!is_district_mode()) return PX_PER_M;
    double half = std::min(size().x, size().y) / 2.0;
    if (!(half > 0.0)) half = DEFAULT_HALF_PX;
    return half / window_radius_m();
}

// --- zoom ---

double Minimap::radius_for_speed(double mps) {
    const double span = Tunables::MINIMAP_ZOOM_FAST_MPS - Tunables::MINIMAP_ZOOM_SLOW_MPS;
    // The absolute value makes reversing zoom like driving forward, and the clamp holds the radius
    // at its minimum or maximum outside the speed range.
    const double s = std::clamp((std::abs(mps) - Tunables::MINIMAP_ZOOM_SLOW_MPS) / span, 0.0, 1.0);
    // Smoothstep has zero slope at both ends, so the zoom starts and settles without a jerk. With
    // radii from 300 to 550 m, a quarter of the speed range gives 0.156 and about 339 m, and half
    // of it gives 425 m.
    const double smooth = s * s * (3.0 - 2.0 * s);
    return Tunables::MINIMAP_ZOOM_MIN_M + (Tunables::MINIMAP_ZOOM_MAX_M - Tunables::MINIMAP_ZOOM_MIN_M) * smooth;
}

// Exponential approach that does not depend on the frame rate: two steps of half the time end
// where one full step does. One time constant closes about 63 % of the gap. The negated test also
// turns away a NaN delta.
double Minimap::eased_radius(double current, double target, double delta_s) {
    if (!(delta_s > 0.0)) return current;
    return target + (current - target) * std::exp(-delta_s / Tunables::MINIMAP_ZOOM_TAU_S);
}

void Minimap::step_radius(double delta_s, double speed_mps) {
    // The radius feeds into its own next value, so a single NaN speed would stay in it for good;
    // such a speed counts as standing still.
    if (!std::isfinite(speed_mps)) speed_mps = 0.0;
    radius_m_ = eased_radius(radius_m_, radius_for_speed(speed_mps), delta_s);
}

// --- target ---

void Minimap::set_target(const glm::vec3& pos, Kind kind) {
    has_target = true;
    target_pos = pos;
    target_kind = kind;
    queue_redraw();
}

void Minimap::clear_target() {
    has_target = false;
    queue_redraw();
}

// --- view ---

glm::vec3 Minimap::car_position_() const {
    return player && player->is_inside_tree() ? player->global_position() : glm::vec3(0.f);
}

glm::vec3 Minimap::car_heading_() const {
    if (!player || !player->is_inside_tree()) return {0.f, 0.f, -1.f};
    glm::vec3 f;
    // A heading supplied by a ChaseTarget comes before the node's own axis; without one the car
    // faces along its local -Z.
    if (auto* chase = dynamic_cast<const ChaseTarget*>(player); chase && chase->chase_heading())
        f = *chase->chase_heading();
    else
        f = -glm::vec3(player->global_transform()[2]);
    f.y = 0.f;
    // A car pointing almost straight up or down has hardly any ground direction left, and
    // normalizing that would give noise or NaN. The map then falls back to north, which is -Z.
    if (!std::isfinite(f.x) || !std::isfinite(f.z) || glm::dot(f, f) < 0.0001f) return {0.f, 0.f, -1.f};
    return glm::normalize(f);
}

// Takes one snapshot of the view, so that all points projected from it agree. Call it again after
// the car, the rect or the radius changes, since project_ uses whatever was stored last.
void Minimap::update_view_() {
    view_.centre = half_size();
    view_.scale = float(px_per_m());
    view_.rotating = player != nullptr;
    if (view_.rotating) {
        view_.origin = car_position_();
        view_.forward = car_heading_();
        // Forward turned a quarter clockwise as seen from above: north (0, 0, -1) gives east (1,
        // 0, 0), and east gives south (0, 0, 1).
        view_.right = glm::vec3(-view_.forward.z, 0.f, view_.forward.x);
    } else {
        view_.origin = glm::vec3(0.f);
        view_.forward = {0.f, 0.f, -1.f};
        view_.right = {1.f, 0.f, 0.f};
    }
}

glm::vec2 Minimap::project_(const glm::vec3& p) const {
    if (!view_.rotating) return view_.centre + glm::vec2(p.x - view_.origin.x, p.z - view_.origin.z) * view_.scale;
    const glm::vec2 rel(p.x - view_.origin.x, p.z - view_.origin.z);
    const float a = rel.x * view_.forward.x + rel.y * view_.forward.z;
    const float b = rel.x * view_.right.x + rel.y * view_.right.z;
    // Screen y grows downward, so the distance ahead is negated. At 0.85 px per metre, a point 100
    // m ahead lands 85 px above the centre.
    return view_.centre + glm::vec2(b, -a) * view_.scale;
}

glm::vec2 Minimap::world_to_map(const glm::vec3& world) {
    update_view_();
    return project_(world);
}

// The inverse of project_ on the ground plane. Height is lost in the projection, so the result has
// y = 0.
glm::vec3 Minimap::screen_to_world(glm::vec2 pixel) {
    update_view_();
    const glm::vec2 d = (pixel - view_.centre) / view_.scale;
    if (!view_.rotating) return view_.origin + glm::vec3(d.x, 0.f, d.y);
    glm::vec3 w = view_.origin + view_.forward * (-d.y) + view_.right * d.x;
    w.y = 0.f;
    return w;
}

// Finds which spot of the north-up picture lies under each corner of the rect, clockwise from the
// top left. The quad itself stays still; turning, moving and zooming happen only in these
// coordinates.
std::array<glm::vec2, 4> Minimap::quad_uvs(const MinimapCache::Plan& plan) {
    const glm::vec2 s = size();
    const std::array<glm::vec2, 4> corners = {glm::vec2(0.f), glm::vec2(s.x, 0.f), s, glm::vec2(0.f, s.y)};
    std::array<glm::vec2, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const glm::vec3 w = screen_to_world(corners[i]);
        out[i] = MinimapCache::uv(plan, glm::dvec2(w.x, w.z));
    }
    return out;
}

// --- frame ---

void Minimap::_process(double delta) { step(delta); }

void Minimap::step(double delta) {
    seconds_ += delta;
    double speed = 0.0;
    if (auto* car = dynamic_cast<const CarController*>(player)) speed = car->speed;
    // The radius keeps easing while the map is hidden, so it already fits the speed when it is
    // shown again.
    step_radius(delta, speed);
    if (!graph)
        if (GameState* g = GameState::instance()) graph = g->road_graph();
    if (!is_visible_in_tree()) return;
    if (redraw_hz <= 0) {
        queue_redraw();
    } else {
        const double period = 1.0 / redraw_hz;
        redraw_clock_ += delta;
        // Sums of frame times can end a hair short of the period; the tolerance keeps that from
        // delaying the redraw by a whole frame.
        if (redraw_clock_ >= period - REDRAW_EPS_S) {
            // Carrying the remainder over keeps the average rate: at 20 Hz with 30 ms frames, the
            // second frame reaches 60 ms, draws and leaves 10 ms.
            redraw_clock_ -= period;
            // A remainder below zero comes from the tolerance, and one of a full period or more
            // from a long frame. Both restart at zero, so a stall does not cause a burst of
            // catch-up redraws.
            if (redraw_clock_ < 0.0 || redraw_clock_ >= period) redraw_clock_ = 0.0;
            queue_redraw();
        }
    }
    cache_clock_ += delta;
    if (cache_clock_ >= CACHE_CHECK_S) {
        cache_clock_ = 0.0;
        check_cache();
    }
}

// --- entry ---

void Minimap::_enter_tree() {
    kv::Control::_enter_tree();
    GameState* game = GameState::instance();
    brand_ = game ? game->brand : BrandConfig{};
    if (!graph && game) graph = game->road_graph();
    font_ = kv::Theme::engine_default_font();
    // Entering the tree again must not connect the handlers twice. Without a GameState the flag
    // stays false, and the next entry tries again.
    if (!connected_) connect_session_();
}

void Minimap::_exit_tree() { kv::Control::_exit_tree(); }

void Minimap::connect_session_() {
    GameState* game = GameState::instance();
    if (!game) return;
    connected_ = true;
    auto node_pos = [this](int64_t node, glm::vec3& out) {
        // Rides name their places by node id. A negative or unknown id, or one beyond the
        // positions, yields no point, and the handlers below then leave the target as it was.
        if (!graph || node < 0 || !graph->has_node(node) || size_t(node) >= graph->positions.size()) return false;
        out = graph->positions[size_t(node)];
        return true;
    };
    // The target follows the ride's stages: the pickup from acceptance, the destination once the
    // passenger is aboard, and nothing after completion or cancellation.
    game->ride_accepted.connect(lifetime(), [this, node_pos](std::shared_ptr<Ride> ride) {
        glm::vec3 p;
        if (ride && ride->offer && node_pos(ride->offer->pickup_node, p)) set_target(p, Kind::PICKUP);
    });
    game->passenger_boarded.connect(lifetime(), [this, node_pos](std::shared_ptr<Ride> ride, std::string) {
        glm::vec3 p;
        if (ride && ride->offer && node_pos(ride->offer->dest_node, p)) set_target(p, Kind::DESTINATION);
    });
    game->ride_completed.connect(lifetime(), [this](std::shared_ptr<RideResult>) { clear_target(); });
    game->ride_cancelled.connect(lifetime(), [this](std::shared_ptr<Ride>, std::string) { clear_target(); });
    game->shift_started.connect(lifetime(), [this](int64_t) { clear_target(); });
    game->free_marker_reached.connect(lifetime(), [this](FreeMarker) { clear_target(); });
    game->free_marker_changed.connect(lifetime(), [this](FreeMarker m) {
        const glm::vec3& p = m.position;
        // An empty marker means it was removed. Non-finite coordinates are treated alike, as they
        // would spread through the projection.
        if (!m.empty() && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            set_target(p, Kind::DESTINATION);
        else
            clear_target();
    });
}

// --- district data, index and water ---

void Minimap::adopt_graph_() {
    auto* d = dynamic_cast<const DistrictGraph*>(graph.get());
    // Compares graph pointers, so the work is done once per graph and repeated calls cost almost
    // nothing.
    if (!d || indexed_graph_ == graph.get()) return;
    if (!district_given_ && d->district != district_) {
        district_ = d->district;
        build_water_();
    }
    build_index_();
}

// Sorts node indices, not edges, into square ground cells; collect_edges_ reaches the edges
// through their nodes. The indices refer to the bundle's node_positions, so the grid belongs to
// this graph alone.
void Minimap::build_index_() {
    indexed_graph_ = graph.get();
    cells_.clear();
    const auto* d = dynamic_cast<const DistrictGraph*>(graph.get());
    if (!d || !d->district) return;
    const std::vector<glm::vec3>& pos = d->district->node_positions;
    for (size_t i = 0; i < pos.size(); ++i)
        cells_[cell_key(cell_of(pos[i].x), cell_of(pos[i].z))].push_back(int32_t(i));
    // Stamps and counter restart together. Zero means not yet collected, because collect_edges_
    // raises the counter before it compares.
    edge_stamp_.assign(size_t(std::max<int64_t>(d->district->edge_count(), 0)), 0u);
    stamp_ = 0;
}

void Minimap::build_water_() {
    water_.clear();
    if (!district_) return;
    for (const WaterRecord& w : district_->water) {
        if (!MapStyle::is_fillable(w.ring)) continue;
        WaterShape s;
        s.ring = w.ring;
        for (const GroundRing& h : w.holes)
            if (MapStyle::is_fillable(h)) s.holes.push_back(h);
        // The box starts from a point of the ring; starting from zero would stretch it to the
        // world origin.
        s.lo = s.hi = s.ring.front();
        for (const glm::vec2& p : s.ring) {
            s.lo = glm::min(s.lo, p);
            s.hi = glm::max(s.hi, p);
        }
        water_.push_back(std::move(s));
    }
}

// Gathers the edges of the nodes within r of o, in a circle or a square, each edge once and in
// ascending order. An edge is found only through a node inside the area, so one that merely
// crosses it is left out.
std::vector<int32_t> Minimap::collect_edges_(glm::vec2 o, double r, bool square) {
    std::vector<int32_t> out;
    adopt_graph_();
    const auto* d = dynamic_cast<const DistrictGraph*>(graph.get());
    if (!d || !d->district || !(r > 0.0)) return out;
    // A new stamp per call marks edges as seen without clearing the array. When the counter wraps
    // to 0, old stamps could match again, so the array is cleared once and counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(edge_stamp_.begin(), edge_stamp_.end(), 0u);
        stamp_ = 1;
    }
    const std::vector<glm::vec3>& pos = d->district->node_positions;
    const double r2 = r * r;
    // With 100 m cells, o.x = 250 and r = 300 cover -50 to 550, thus cells -1 to 5. Cells on the
    // rim reach beyond the area, which is why each node is still tested.
    for (int64_t cx = cell_of(o.x - r); cx <= cell_of(o.x + r); ++cx)
        for (int64_t cz = cell_of(o.y - r); cz <= cell_of(o.y + r); ++cz) {
            auto it = cells_.find(cell_key(cx, cz));
            if (it == cells_.end()) continue;
            for (int32_t n : it->second) {
                // o is a ground point, so its y holds the world z.
                const double dx = pos[size_t(n)].x - o.x, dz = pos[size_t(n)].z - o.y;
                const bool inside = square ? std::abs(dx) <= r && std::abs(dz) <= r : dx * dx + dz * dz <= r2;
                if (!inside) continue;
                for (int32_t e : d->node_edges(n)) {
                    if (e < 0 || size_t(e) >= edge_stamp_.size() || edge_stamp_[size_t(e)] == stamp_) continue;
                    edge_stamp_[size_t(e)] = stamp_;
                    out.push_back(e);
                }
            }
        }
    // Cells are visited in an order that depends on the centre; sorting makes the result depend
    // only on which edges were found.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> Minimap::water_in_square_(glm::vec2 o, double r) const {
    std::vector<int> out;
    const glm::vec2 lo = o - glm::vec2(float(r)), hi = o + glm::vec2(float(r));
    for (size_t i = 0; i < water_.size(); ++i) {
        const WaterShape& s = water_[i];
        // Compares bounding boxes only, touching ones included, so a shape may be listed although
        // its outline stays outside. The results index water_ and go stale when build_water_ runs.
        if (s.hi.x >= lo.x && s.lo.x <= hi.x && s.hi.y >= lo.y && s.lo.y <= hi.y) out.push_back(int(i));
    }
    return out;
}

std::vector<MapStyle::DemandDisc> Minimap::demand_discs_(const glm::vec3& origin, const glm::vec3& heading,
                                                         double radius, double scale,
                                                         std::vector<double>* multipliers) {
    GameState* game = GameState::instance();
    if (!game || game->mode() == GameState::Mode::FREE) return {};
    std::shared_ptr<const DemandZones> zones = game->demand_zones();
    if (!zones) return {};
    // The session's schedule is this thread's; it fills its periods as they are asked for.
    auto* schedule = const_cast<DemandZones*>(zones.get());
    const double t = game->session_elapsed_s();
    std::vector<MapStyle::DemandDisc> discs =
        MapStyle::select_demand_discs(schedule->active(t), origin, heading, radius, scale);
    if (multipliers) {
        multipliers->clear();
        // One multiplier per disc in the same order, read at the disc's centre and at the same
        // time t that selected it.
        for (const MapStyle::DemandDisc& d : discs)
            multipliers->push_back(schedule->multiplier_at(glm::vec3(float(d.x), 0.f, float(d.z)), t));
    }
    return discs;
}

// --- checks ---

bool Minimap::in_window(const glm::vec3& world) {
    const glm::vec3 o = car_position_();
    const double dx = world.x - o.x, dz = world.z - o.z;
    const double r = window_radius_m();
    // Comparing squares avoids a root; the rim counts as inside and height is ignored.
    return dx * dx + dz * dz <= r * r;
}

std::vector<int32_t> Minimap::visible_edges() {
    const glm::vec3 o = car_position_();
    return collect_edges_({o.x, o.z}, window_radius_m(), false);
}

int Minimap::visible_water() {
    // The water shapes may still belong to an earlier graph, so the current one is adopted before
    // counting.
    adopt_graph_();
    const glm::vec3 o = car_position_();
    // The test area is the square around the window circle, so water near its corners counts too.
    return int(water_in_square_({o.x, o.z}, window_radius_m()).size());
}

std::vector<MapStyle::LandmarkLabel> Minimap::visible_labels() {
    adopt_graph_();
    if (!district_) return {};
    return MapStyle::select_labels(district_->landmarks, car_position_(), car_heading_(), window_radius_m(),
                                   LABEL_MIN_GAP_PX, px_per_m());
}

MapStyle::CongestionLabel Minimap::visible_congestion_label() {
    adopt_graph_();
    GameState* game = GameState::instance();
    if (!district_ || !game) return {};
    return MapStyle::select_congestion_label(district_->bottlenecks, game->congestion().get(), game->evening_fraction(),
                                             car_position_(), car_heading_(), window_radius_m(), px_per_m());
}

std::vector<MapStyle::DemandDisc> Minimap::visible_demand_zones() {
    return demand_discs_(car_position_(), car_heading_(), window_radius_m(), px_per_m(), nullptr);
}

std::vector<std::vector<glm::vec3>> Minimap::route_segments_in_window() {
    if (!route_guide) return {};
    return MapStyle::clip_polyline_to_disc(route_guide->route_points(), car_position_(), window_radius_m());
}

} // namespace korvane
