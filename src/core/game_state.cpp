// GameState: start-up, sessions, the world, the per-frame report, the clock, the
// free-mode marker, the music intensity, pause, impacts and the queries.
// The ride flow is in game_state_rides.cpp.

#include "src/core/game_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/worker_pool.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/district_offer_generator.h"
#include "src/district/district_visits.h"
#include "src/core/evening_timeline.h"
#include "src/core/input_setup.h"
#include "src/core/launch_options.h"
#include "src/core/offer_generator.h"
#include "src/district/place_catalog.h"
#include "src/core/ride_model.h"
#include "src/core/road_graph.h"
#include "src/district/route_planner.h"
#include "src/core/strings.h"

namespace korvane {

namespace {

GameState* g_instance = nullptr;
bool g_headless_display = false;

constexpr float NO_TARGET = std::numeric_limits<float>::infinity();

} // namespace

GameState::GameState() : kv::Node(NODE_NAME), pool_(std::make_unique<kv::WorkerPool>()) {
    brand = BrandConfig::load_game_record();
    int64_t n = 0;
    while (Strings::has_builtin(kv::str_format(_BOARDING_KEY_FORMAT, int(n + 1))))
        ++n;
    boarding_lines_ = n;
    set_process_input(true);
    g_instance = this;
}

GameState::~GameState() {
    discard_offer_job_();
    if (g_instance == this) g_instance = nullptr;
}

GameState* GameState::instance() { return g_instance; }

void GameState::set_headless_display(bool headless) { g_headless_display = headless; }

void GameState::_enter_tree() {
    if (started_up_) return;
    started_up_ = true;
    // Resets the action map; the interface applies the stored key bindings on top later.
    InputSetup::register_actions();
    const LaunchOptions& launch = LaunchOptions::current();
    if (launch.shift_seconds > 0.0) shift_duration_s = launch.shift_seconds;
    async_offers = !g_headless_display && !launch.autopilot && !launch.capture;
}

void GameState::_unhandled_input(const kv::InputEvent& event) {
    const kv::InputMap& map = kv::InputMap::instance();
    for (const char* action : {"secondary", "accept_ride"}) {
        if (!map.event_is_action_pressed(event, action, false)) continue;
        if (handle_action(action)) event.consumed = true;
        return; // the other action is not tried for the same event
    }
}

// --- sessions ---

void GameState::start_shift(int64_t seed) { start_session_(Mode::SHIFT, seed); }

void GameState::start_service(int64_t seed) {
    if (!district_mode_) {
        kv::log_warning("GameState.start_service: the Service mode needs a district world, starting a plain shift");
        start_session_(Mode::SHIFT, seed);
        return;
    }
    start_session_(Mode::SERVICE, seed);
}

void GameState::start_free(int64_t seed) {
    if (!district_mode_) {
        kv::log_warning("GameState.start_free: the Free mode needs a district world, starting a plain shift");
        start_session_(Mode::SHIFT, seed);
        return;
    }
    start_session_(Mode::FREE, seed);
}

void GameState::start_session_(Mode mode, int64_t seed) {
    const int64_t used = seed == 0 ? Tunables::DEFAULT_SEED : seed;
    if (paused_) set_paused(false);
    reset_run_state_();
    const uint64_t run = run_;
    if (!road_graph_) {
        road_graph_ = RoadGraph::build();
        district_mode_ = false;
    }
    mode_ = mode;
    const bool rides = has_rides_();
    shift_ = mode == Mode::SHIFT ? std::make_shared<ShiftModel>(shift_duration_s, false)
                                 : std::make_shared<ShiftModel>(0.0, true);
    shift_->offers_enabled = rides;
    generator_.reset();
    district_generator_.reset();
    demand_zones_.reset();
    visits_.reset();
    if (district_mode_) {
        tariff_ = mode == Mode::SERVICE ? service_tariff_ : shift_tariff_;
        if (mode != Mode::SHIFT) {
            visits_ = std::make_shared<DistrictVisits>();
            visits_->setup(place_catalog_);
        }
        if (rides) build_district_generator_(used);
    } else if (rides) {
        generator_ = std::make_unique<OfferGenerator>(road_graph_, used);
    }
    rng_.seed(uint64_t(used) ^ BOARDING_SEED_SALT);
    offer_timer_ = rides ? Tunables::FIRST_OFFER_DELAY_S : -1.0;

    shift_started.emit(used);
    if (run != run_) return;
    if (rides) {
        earnings_changed.emit(0);
        if (run != run_) return;
    }
    if (mode == Mode::SHIFT) {
        time_changed.emit(shift_->time_left);
        if (run != run_) return;
    }
    elapsed_changed.emit(0.0);
}

void GameState::reset_run_state_() {
    ++run_;
    discard_offer_job_();
    free_marker_ = FreeMarker{};
    ride_model_.reset();
    ride_.reset();
    offer_.reset();
    offer_timer_ = -1.0;
    result_pending_ = false;
    result_hold_s_ = 0.0;
    end_emitted_ = false;
    stop_.reset();
    if (music_high_) {
        music_high_ = false;
        music_intensity_changed.emit(false);
    }
}

void GameState::return_to_menu() {
    if (paused_) set_paused(false);
    reset_run_state_();
    shift_.reset();
    mode_ = Mode::SHIFT;
    visits_.reset();
    tariff_ = shift_tariff_;
}

void GameState::set_world(std::shared_ptr<RoadGraph> graph) {
    discard_offer_task();
    road_graph_ = std::move(graph);
    const auto district_graph = std::dynamic_pointer_cast<DistrictGraph>(road_graph_);
    district_mode_ = district_graph != nullptr;
    visits_.reset();
    free_marker_ = FreeMarker{};
    place_catalog_.reset();
    congestion_.reset();
    demand_zones_.reset();
    if (!district_mode_) {
        district_.reset();
        tariff_.reset();
        shift_tariff_.reset();
        service_tariff_.reset();
        return;
    }
    district_ = district_graph->district;
    place_catalog_ = PlaceCatalog::from_graph(district_graph);
    congestion_ = CongestionModel::from_data(district_);
    shift_tariff_ = TariffConfig::load_or_defaults(TariffConfig::SHIFT_PATH);
    service_tariff_ = TariffConfig::load_or_defaults(TariffConfig::SERVICE_PATH);
    tariff_ = shift_tariff_;
    // Builds the planner's tables for this graph here, on the main thread, so that offer
    // tasks only ever read them.
    const std::vector<int32_t> ids = district_graph->node_ids();
    if (ids.size() >= 2) RoutePlanner::plan(road_graph_, ids[0], ids[1]);
}

void GameState::set_paused(bool p) {
    if (p == paused_) return;
    paused_ = p;
    if (kv::SceneTree* t = tree()) t->set_paused(p);
    paused_changed.emit(p);
}

// --- reports ---

void GameState::report_vehicle(const glm::vec3& pos, double speed, double delta) {
    car_pos_ = pos;
    if (!shift_) return;
    const uint64_t run = run_;
    step_clock_(delta);
    if (run != run_ || !shift_) return;
    if (visits_ && shift_->phase != ShiftModel::Phase::ENDED) visits_->update(pos, delta);
    step_free_marker_(pos);
    if (run != run_ || !shift_) return;
    step_ride_(pos, speed, delta);
    if (run != run_ || !shift_) return;
    step_music_(pos);
}

void GameState::step_clock_(double delta) {
    const bool runs = shift_->phase == ShiftModel::Phase::RUNNING ||
                      (shift_->open_ended && shift_->phase == ShiftModel::Phase::OVERTIME);
    if (!runs) return;
    const uint64_t run = run_;
    const ShiftModel::Event event = shift_->tick(delta, ride_model_.get());
    if (!shift_->open_ended) {
        time_changed.emit(shift_->time_left);
        if (run != run_) return;
    }
    elapsed_changed.emit(session_elapsed_s());
    if (run != run_) return;
    handle_shift_event_(event);
}

void GameState::report_impact(double speed_loss) {
    const RideModel::Impact impact = RideModel::classify_impact(speed_loss);
    if (impact == RideModel::Impact::NONE) return;
    if (ride_model_) ride_model_->register_impact(speed_loss);
    collision.emit(speed_loss, impact == RideModel::Impact::HEAVY);
}

void GameState::report_hard_brake() {
    if (ride_model_ && ride_model_->register_hard_brake()) hard_braked.emit();
}

// --- free-mode marker ---

bool GameState::markers_allowed_() const {
    return mode_ == Mode::FREE && shift_ && district_mode_ && road_graph_ && district_;
}

bool GameState::set_free_marker_at(const glm::vec3& pos) {
    if (!markers_allowed_()) return false;
    const auto& graph = static_cast<const DistrictGraph&>(*road_graph_);
    const int64_t edge = graph.nearest_edge(pos, Tunables::MARKER_SNAP_M);
    if (edge < 0 || edge >= district_->edge_count()) return false;
    const int64_t a = district_->edge_a[size_t(edge)];
    const int64_t b = district_->edge_b[size_t(edge)];
    const int64_t node = distance_to_node_(pos, b) < distance_to_node_(pos, a) ? b : a;
    if (!graph.has_node(node)) return false;
    std::string label = district_->edge_name_text(edge);
    if (label.empty()) label = graph.edge_name_at(graph.positions[size_t(node)]);
    set_marker_(node, std::move(label));
    return true;
}

bool GameState::set_free_marker_place(const std::string& place_id) {
    if (!markers_allowed_() || !place_catalog_) return false;
    const PlacePtr place = place_catalog_->get_place(place_id);
    if (!place || !road_graph_->has_node(place->access_node)) return false;
    set_marker_(place->access_node, place_catalog_->name_of(place_id));
    return true;
}

void GameState::set_marker_(int64_t node, std::string label) {
    if (!road_graph_ || !road_graph_->has_node(node)) return;
    free_marker_ = FreeMarker{node, road_graph_->positions[size_t(node)], std::move(label)};
    free_marker_changed.emit(free_marker_);
}

void GameState::clear_free_marker() {
    if (free_marker_.empty()) return;
    free_marker_ = FreeMarker{};
    free_marker_changed.emit(FreeMarker{});
}

void GameState::step_free_marker_(const glm::vec3& pos) {
    if (mode_ != Mode::FREE || free_marker_.empty()) return;
    const double dx = double(pos.x) - double(free_marker_.position.x);
    const double dz = double(pos.z) - double(free_marker_.position.z);
    if (std::hypot(dx, dz) > Tunables::MARKER_REACH_M) return;
    const FreeMarker reached = free_marker_;
    free_marker_ = FreeMarker{};
    const uint64_t run = run_;
    free_marker_reached.emit(reached);
    if (run != run_) return;
    free_marker_changed.emit(FreeMarker{});
}

// --- music ---

void GameState::step_music_(const glm::vec3& pos) {
    bool want = false;
    if (ride_model_ && ride_model_->state() == Ride::State::ON_BOARD) {
        const double d = distance_to_node_(pos, ride_->offer->dest_node);
        want = music_high_;
        if (!music_high_ && d < Tunables::MUSIC_NEAR_M) want = true;
        if (music_high_ && d > Tunables::MUSIC_FAR_M) want = false;
    }
    if (want == music_high_) return;
    music_high_ = want;
    music_intensity_changed.emit(want);
}

// --- queries ---

int64_t GameState::earnings() const { return shift_ ? shift_->total_earnings() : 0; }

double GameState::distance_to_node_(const glm::vec3& pos, int64_t node) const {
    if (!road_graph_ || !road_graph_->has_node(node)) return std::numeric_limits<double>::infinity();
    const glm::vec3& p = road_graph_->positions[size_t(node)];
    return std::hypot(double(pos.x) - double(p.x), double(pos.z) - double(p.z));
}

double GameState::session_elapsed_s() const {
    if (!shift_) return 0.0;
    if (shift_->open_ended) return shift_->elapsed_s;
    return std::clamp(shift_->duration_s - shift_->time_left, 0.0, shift_->duration_s);
}

double GameState::evening_curve_time() const {
    const bool open = shift_ && shift_->open_ended;
    return EveningTimeline::curve_time(session_elapsed_s(), open, shift_ ? shift_->duration_s : shift_duration_s);
}

double GameState::evening_fraction() const {
    const bool open = shift_ && shift_->open_ended;
    return EveningTimeline::fraction(session_elapsed_s(), open, shift_ ? shift_->duration_s : shift_duration_s);
}

EveningSample GameState::evening_sample() const {
    const bool open = shift_ && shift_->open_ended;
    return EveningTimeline::sample(session_elapsed_s(), open, shift_ ? shift_->duration_s : shift_duration_s);
}

glm::vec3 GameState::target_position() const {
    const glm::vec3 none(NO_TARGET, NO_TARGET, NO_TARGET);
    if (shift_ && mode_ == Mode::FREE) return free_marker_.empty() ? none : free_marker_.position;
    if (!ride_model_ || !road_graph_) return none;
    int64_t node = -1;
    if (ride_model_->state() == Ride::State::TO_PICKUP) node = ride_->offer->pickup_node;
    if (ride_model_->state() == Ride::State::ON_BOARD) node = ride_->offer->dest_node;
    if (!road_graph_->has_node(node)) return none;
    return road_graph_->positions[size_t(node)];
}

std::string GameState::state_name() const {
    if (!ride_model_) return "IDLE";
    return Ride::state_name(ride_model_->state());
}

void GameState::debug_force_time_left(double t) {
    if (!shift_ || shift_->open_ended || shift_->phase != ShiftModel::Phase::RUNNING) return;
    const uint64_t run = run_;
    if (t <= 0.0) {
        dismiss_result();
        if (run != run_ || !shift_ || shift_->phase != ShiftModel::Phase::RUNNING) return;
    }
    shift_->time_left = std::max(t, 0.0);
    shift_->elapsed_s = shift_->duration_s - shift_->time_left;
    time_changed.emit(shift_->time_left);
    if (run != run_) return;
    elapsed_changed.emit(session_elapsed_s());
    if (run != run_) return;
    handle_shift_event_(shift_->tick(0.0, ride_model_.get()));
}

} // namespace korvane
