// GameState: start-up, sessions, the world, the per-frame report, the clock, the
// free-mode marker, the music intensity, pause, impacts and the queries.
// The ride flow is in game_state_rides.cpp.

#include "src/core/game_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "src/core/district_link.h"
#include "src/core/evening_timeline.h"
#include "src/core/input_setup.h"
#include "src/core/launch_options.h"
#include "src/core/offer_generator.h"
#include "src/core/ride_model.h"
#include "src/core/road_graph.h"
#include "src/core/strings.h"

namespace korvane {

namespace {

GameState* g_instance = nullptr;
// Has to be set before _enter_tree reads it; a later change does not alter async_offers.
bool g_headless_display = false;

constexpr float NO_TARGET = std::numeric_limits<float>::infinity();

} // namespace

GameState::GameState() : kv::Node(NODE_NAME) {
    brand = BrandConfig::load_game_record();
    // Counts boarding.01, boarding.02 and so on up to the first missing text, so a gap in the
    // numbering hides the lines after it.
    int64_t n = 0;
    while (Strings::has_builtin(kv::str_format(BOARDING_KEY_FORMAT, int(n + 1))))
        ++n;
    boarding_lines_ = n;
    set_process_input(true);
    g_instance = this;
}

// Waits out a running offer task before the members go, and clears the instance only when no newer
// GameState has taken its place.
GameState::~GameState() {
    drop_offer_task_();
    if (g_instance == this) g_instance = nullptr;
}

GameState* GameState::instance() { return g_instance; }

void GameState::set_headless_display(bool headless) { g_headless_display = headless; }

void GameState::_enter_tree() {
    // Entering the tree a second time must not reset the action map, or the key bindings applied
    // on top of it would be lost.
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
        // An action that handle_action refuses leaves the event unconsumed.
        if (handle_action(action)) event.consumed = true;
        return; // the other action is not tried for the same event
    }
}

// --- sessions ---

void GameState::start_shift(int64_t seed) { start_session_(Mode::SHIFT, seed); }

void GameState::start_service(int64_t seed) {
    if (!district_) {
        kv::log_warning("GameState.start_service: the Service mode needs a district world, starting a plain shift");
        start_session_(Mode::SHIFT, seed);
        return;
    }
    start_session_(Mode::SERVICE, seed);
}

void GameState::start_free(int64_t seed) {
    if (!district_) {
        kv::log_warning("GameState.start_free: the Free mode needs a district world, starting a plain shift");
        start_session_(Mode::SHIFT, seed);
        return;
    }
    start_session_(Mode::FREE, seed);
}

// The order matters: the old run is reset first, then the world, mode, shift and offer source are
// put in place, and the start signals go out last, so their listeners find a complete session.
void GameState::start_session_(Mode mode, int64_t seed) {
    const int64_t used = seed == 0 ? Tunables::DEFAULT_SEED : seed;
    if (paused_) set_paused(false);
    reset_run_state_();
    if (!road_graph_) {
        road_graph_ = RoadGraph::build();
        district_.reset();
    }
    mode_ = mode;
    const bool rides = has_rides_();
    // Only a plain shift is timed; services and free drives are open-ended with a duration of 0.
    shift_ = mode == Mode::SHIFT ? std::make_shared<ShiftModel>(shift_duration_s, false)
                                 : std::make_shared<ShiftModel>(0.0, true);
    shift_->offers_enabled = rides;
    // Offers come either from the district link or from this generator, so the old one is dropped
    // before the choice is made.
    generator_.reset();
    if (district_) {
        tariff_ = mode == Mode::SERVICE ? service_tariff_ : shift_tariff_;
        DistrictLink::SessionStart start;
        start.service = mode == Mode::SERVICE;
        start.visits = mode != Mode::SHIFT;
        start.rides = rides;
        start.seed = used;
        start.shift_duration_s = shift_->duration_s;
        start.tariff = tariff_.value_or(TariffConfig{});
        district_->start_session(start);
    } else if (rides) {
        generator_ = std::make_unique<OfferGenerator>(road_graph_, used);
    }
    // The same seed repeats the same sequence, while the salt keeps this generator's seed apart
    // from the one given to the offers.
    rng_.seed(uint64_t(used) ^ BOARDING_SEED_SALT);
    // A free drive leaves the timer at -1, its unarmed value.
    offer_timer_ = rides ? Tunables::FIRST_OFFER_DELAY_S : -1.0;

    // A listener may end the session at each signal, and shift_ may then be null, so the run is
    // checked before the next value is read from it.
    if (!emit_(shift_started, used)) return;
    if (rides && !emit_(earnings_changed, 0)) return;
    if (mode == Mode::SHIFT && !emit_(time_changed, shift_->time_left)) return;
    elapsed_changed.emit(0.0);
}

void GameState::reset_run_state_() {
    // The number goes up before anything else, so each in_run_ still open on the call stack finds
    // its run over when it returns.
    ++run_;
    drop_offer_task_();
    free_marker_ = FreeMarker{};
    ride_model_.reset();
    ride_.reset();
    offer_.reset();
    offer_timer_ = -1.0;
    result_pending_ = false;
    result_hold_s_ = 0.0;
    end_emitted_ = false;
    stop_.reset();
    // Marker, ride and offer were dropped silently; the music is announced here only when its
    // reset returns true.
    if (music_.reset()) music_intensity_changed.emit(false);
}

void GameState::return_to_menu() {
    if (paused_) set_paused(false);
    reset_run_state_();
    shift_.reset();
    mode_ = Mode::SHIFT;
    if (district_) district_->end_session();
    // Outside district worlds shift_tariff_ is empty, and so tariff_ becomes empty too.
    tariff_ = shift_tariff_;
}

void GameState::set_world(std::shared_ptr<RoadGraph> graph) {
    // The task belongs to the old link, so it is dropped while district_ still points there.
    discard_offer_task();
    road_graph_ = std::move(graph);
    // Holds the old link alive until the new one has taken over its offers.
    std::shared_ptr<DistrictLink> previous = std::move(district_);
    district_ = DistrictLink::open(road_graph_);
    free_marker_ = FreeMarker{};
    if (!district_) {
        tariff_.reset();
        shift_tariff_.reset();
        service_tariff_.reset();
        return;
    }
    // A running session keeps its offers (the visit log and demand schedule start over).
    if (previous) district_->keep_offers_of(*previous);
    shift_tariff_ = TariffConfig::load_or_defaults(TariffConfig::SHIFT_PATH);
    service_tariff_ = TariffConfig::load_or_defaults(TariffConfig::SERVICE_PATH);
    tariff_ = shift_tariff_;
}

// The timer is armed only when a task was really dropped and the session still has room for an
// offer, with no ride and no offer present.
void GameState::discard_offer_task() {
    // The offer the dropped task was computing is asked for again, or the session would
    // wait for it for good.
    if (drop_offer_task_() && shift_ && shift_->can_offer() && !ride_model_ && !offer_)
        offer_timer_ = Tunables::NEXT_OFFER_DELAY_S;
}

bool GameState::offer_task_running() const { return district_ && district_->offer_task_running(); }

bool GameState::drop_offer_task_() { return district_ && district_->discard_offer_task(); }

void GameState::set_paused(bool p) {
    // Setting the current state again emits nothing, so paused_changed marks real changes only.
    if (p == paused_) return;
    paused_ = p;
    if (kv::SceneTree* t = tree()) t->set_paused(p);
    paused_changed.emit(p);
}

// --- reports ---

void GameState::report_vehicle(const glm::vec3& pos, double speed, double delta) {
    car_pos_ = pos;
    if (!shift_) return;
    // Clock, visits, marker, ride and music run in this order. The steps inside in_run_ can emit,
    // so the rest of the report is dropped once a listener has changed the run or shift_ is gone.
    if (!in_run_([&] { step_clock_(delta); }) || !shift_) return;
    // The phase is read after the clock step, so visits stop with the same report whose clock step
    // ended the session.
    if (district_ && shift_->phase != ShiftModel::Phase::ENDED) district_->update_visits(pos, delta);
    if (!in_run_([&] { step_free_marker_(pos); }) || !shift_) return;
    if (!in_run_([&] { step_ride_(pos, speed, delta); }) || !shift_) return;
    step_music_(pos);
}

void GameState::step_clock_(double delta) {
    // A timed shift's clock stands still in overtime, while an open-ended session counts on
    // through it.
    const bool runs = shift_->phase == ShiftModel::Phase::RUNNING ||
                      (shift_->open_ended && shift_->phase == ShiftModel::Phase::OVERTIME);
    if (!runs) return;
    // The event is held back until the clock signals are out, so listeners know the new time
    // before its consequences follow.
    const ShiftModel::Event event = shift_->tick(delta, ride_model_.get());
    if (!shift_->open_ended && !emit_(time_changed, shift_->time_left)) return;
    if (!emit_(elapsed_changed, session_elapsed_s())) return;
    handle_shift_event_(event);
}

void GameState::report_impact(double speed_loss) {
    const RideModel::Impact impact = RideModel::classify_impact(speed_loss);
    if (impact == RideModel::Impact::NONE) return;
    // The ride takes the hit before the signal goes out. Without a ride, or even a session,
    // collision is still emitted.
    if (ride_model_) ride_model_->register_impact(speed_loss);
    collision.emit(speed_loss, impact == RideModel::Impact::HEAVY);
}

void GameState::report_hard_brake() {
    // The signal needs a ride whose model accepts the brake by returning true.
    if (ride_model_ && ride_model_->register_hard_brake()) hard_braked.emit();
}

// --- free-mode marker ---

bool GameState::markers_allowed_() const {
    // A true answer lets the callers use district_ and road_graph_ without checking them again.
    return mode_ == Mode::FREE && shift_ && district_ && road_graph_ && district_->district();
}

bool GameState::set_free_marker_at(const glm::vec3& pos) {
    if (!markers_allowed_()) return false;
    std::optional<DistrictLink::Spot> spot = district_->marker_at(pos);
    if (!spot) return false;
    set_marker_(spot->node, std::move(spot->label));
    return true;
}

bool GameState::set_free_marker_place(const std::string& place_id) {
    if (!markers_allowed_() || !district_->place_catalog()) return false;
    std::optional<DistrictLink::Spot> spot = district_->marker_at_place(place_id);
    // set_marker_ ignores an unknown node without telling, so the node is checked here to answer
    // false.
    if (!spot || !road_graph_->has_node(spot->node)) return false;
    set_marker_(spot->node, std::move(spot->label));
    return true;
}

void GameState::set_marker_(int64_t node, std::string label) {
    // Keeps the index into positions valid.
    if (!road_graph_ || !road_graph_->has_node(node)) return;
    free_marker_ = FreeMarker{node, road_graph_->positions[size_t(node)], std::move(label)};
    free_marker_changed.emit(free_marker_);
}

void GameState::clear_free_marker() {
    // Clearing an empty marker emits nothing.
    if (free_marker_.empty()) return;
    free_marker_ = FreeMarker{};
    free_marker_changed.emit(FreeMarker{});
}

void GameState::step_free_marker_(const glm::vec3& pos) {
    if (mode_ != Mode::FREE || free_marker_.empty()) return;
    // Only x and z count, so a height difference between car and marker does not delay the
    // arrival.
    const double dx = double(pos.x) - double(free_marker_.position.x);
    const double dz = double(pos.z) - double(free_marker_.position.z);
    if (std::hypot(dx, dz) > Tunables::MARKER_REACH_M) return;
    // The marker is cleared before the signals go out, so listeners are handed this copy of the
    // one reached.
    const FreeMarker reached = free_marker_;
    free_marker_ = FreeMarker{};
    if (!emit_(free_marker_reached, reached)) return;
    free_marker_changed.emit(FreeMarker{});
}

// --- music ---

void GameState::step_music_(const glm::vec3& pos) {
    std::optional<double> dest_m;
    // Without a passenger on board the music gets no distance. ride_ is read on the strength of
    // ride_model_ alone, so the two must be set and cleared together.
    if (ride_model_ && ride_model_->state() == Ride::State::ON_BOARD)
        dest_m = distance_to_node_(pos, ride_->offer->dest_node);
    if (music_.update(dest_m)) music_intensity_changed.emit(music_.high());
}

// --- queries ---

int64_t GameState::earnings() const { return shift_ ? shift_->total_earnings() : 0; }

std::shared_ptr<const DistrictData> GameState::district() const { return district_ ? district_->district() : nullptr; }

std::shared_ptr<const PlaceCatalog> GameState::place_catalog() const {
    return district_ ? district_->place_catalog() : nullptr;
}

std::shared_ptr<const CongestionModel> GameState::congestion() const {
    return district_ ? district_->congestion() : nullptr;
}

std::shared_ptr<const DemandZones> GameState::demand_zones() const {
    return district_ ? district_->demand_zones() : nullptr;
}

std::shared_ptr<const DistrictVisits> GameState::visits() const { return district_ ? district_->visits() : nullptr; }

double GameState::distance_to_node_(const glm::vec3& pos, int64_t node) const {
    // Infinity lies beyond every distance limit, so a missing node never counts as reached.
    if (!road_graph_ || !road_graph_->has_node(node)) return std::numeric_limits<double>::infinity();
    const glm::vec3& p = road_graph_->positions[size_t(node)];
    return std::hypot(double(pos.x) - double(p.x), double(pos.z) - double(p.z));
}

double GameState::session_elapsed_s() const {
    if (!shift_) return 0.0;
    if (shift_->open_ended) return shift_->elapsed_s;
    // A timed shift works back from the time left: 300 s long with 120 s left gives 180. The clamp
    // keeps the result within the shift.
    return std::clamp(shift_->duration_s - shift_->time_left, 0.0, shift_->duration_s);
}

// Without a session the elapsed time is 0, so this and the two queries below give the start of the
// evening.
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
    // In a free drive the marker alone decides, before any ride is looked at.
    if (shift_ && mode_ == Mode::FREE) return free_marker_.empty() ? none : free_marker_.position;
    if (!ride_model_ || !road_graph_) return none;
    // Ride states other than the two below leave -1 here, which has_node must refuse before
    // positions is indexed.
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
    if (t <= 0.0) {
        // A result on show is dismissed before the end is forced. That may emit, so the run, the
        // shift and its phase are checked again.
        if (!in_run_([this] { dismiss_result(); }) || !shift_ || shift_->phase != ShiftModel::Phase::RUNNING) return;
    }
    shift_->time_left = std::max(t, 0.0);
    // Keeps both clocks in step: a 600 s shift forced to 30 s left has 570 s elapsed.
    shift_->elapsed_s = shift_->duration_s - shift_->time_left;
    if (!emit_(time_changed, shift_->time_left)) return;
    if (!emit_(elapsed_changed, session_elapsed_s())) return;
    // A tick of 0 s adds no time but lets the shift model react to the forced clock, through the
    // same event handling as step_clock_.
    handle_shift_event_(shift_->tick(0.0, ride_model_.get()));
}

} // namespace korvane
