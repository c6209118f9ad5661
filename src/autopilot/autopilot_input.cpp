/*
 * Drives the car by producing one CarInput per fixed step. read() serves recovery first, then the
 * session's offer and cash prompts, then drive_(), which keeps a route to the session's target,
 * takes the lower of the route speed and the traffic speed, and steers at a point ahead on the
 * route. A turn-around takes the controls when that point lies too far round to the side.
 * Watchdogs notice a car that stands or gains no ground and hold the recover input. traffic_cap()
 * has to run before the turn-around test and the watchdogs, since they read the blocked_gap_ it
 * sets.
 */
#include "src/autopilot/autopilot_input.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/format.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/core/tunables.h"
#include "src/district/district_graph.h"
#include "src/vehicle/car_controller.h"
#include "src/world/traffic_agent.h"
#include "src/world/traffic_manager.h"

namespace korvane {

namespace {

// Stands for "no speed limit" in a cap and for "nothing ahead" in blocked_gap_.
constexpr double INF = std::numeric_limits<double>::infinity();

glm::vec3 flat(const glm::vec3& v) { return {v.x, 0.f, v.z}; }
// Right-hand direction on the ground: a heading of (0, 0, -1) gives (1, 0, 0).
glm::vec3 right_of(const glm::vec3& h) { return {-h.z, 0.f, h.x}; }
// Zero when heading along -Z and growing to the left: a heading of (-1, 0, 0) gives +90 degrees.
double yaw_of(const glm::vec3& h) { return std::atan2(-double(h.x), -double(h.z)); }
// Brings an angle into -pi to pi, so a difference of 350 degrees becomes -10.
double wrap_angle(double a) { return std::remainder(a, 2.0 * M_PI); }
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string vec_text(const glm::vec3& v) { return kv::str_format("(%g, %g, %g)", v.x, v.y, v.z); }
std::string num_text(double v) { return std::isinf(v) ? (v > 0 ? "inf" : "-inf") : kv::str_format("%g", v); }

// Firmer at higher speed: 0.41 at 2 m/s and 0.65 at 5 m/s, as far as MAX_BRAKE allows.
double brake_to_stop(double speed) { return std::clamp(0.25 + 0.08 * speed, 0.0, AutopilotInput::MAX_BRAKE); }

} // namespace

AutopilotInput::AutopilotInput() {
    const std::optional<std::string> env = kv::Platform::current().get_env("AUTOPILOT_LOG");
    // Any non-empty value turns the log on; an empty one counts as unset.
    logging_ = env && !env->empty();
    route_.set_logger([this](const std::string& message) { log_(message); });
    route_.request_replan();
}

AutopilotInput::~AutopilotInput() = default;

// --- the step -----------------------------------------------------------------------------

std::optional<CarInput> AutopilotInput::read(CarController* car) {
    GameState* game = GameState::instance();
    if (!car || !game) return CarInput{};
    const double dt = STEP_S;

    // The car is already being put back, so the recover input is let go and the timers start
    // afresh. It may come to stand elsewhere, hence the new plan.
    if (car->is_recovering()) {
        recovering_ = false;
        recover_hold_t_ = 0.0;
        stuck_t_ = 0.0;
        route_.request_replan();
        return CarInput{};
    }
    // recovering_ keeps the input held from step to step, since one step is shorter than the hold
    // the car asks for. A car that is not upright starts a hold without waiting for a watchdog.
    if (recovering_ || !car->is_upright()) return hold_recover_(dt);

    side_actions_(*game, dt);
    free_drive_ = int(game->mode()) == MODE_FREE;
    return drive_(*car, *game, dt);
}

CarInput AutopilotInput::park_(CarController& car) {
    // Waiting without a route must not count as being stuck. Above 0.7 m/s the foot brake slows
    // the car; below that the handbrake holds it.
    stuck_t_ = 0.0;
    v_wanted_ = 0.0;
    CarInput in;
    if (car.speed > 0.7)
        in.brake = brake_to_stop(car.speed);
    else
        in.handbrake = true;
    return in;
}

CarInput AutopilotInput::hold_recover_(double dt) {
    recovering_ = true;
    CarInput in;
    in.recover = true;
    recover_hold_t_ += dt;
    // Gives up one second after the required hold if the car never reported recovering, so the
    // autopilot drives on. A car that is still not upright begins another hold in the next step.
    if (recover_hold_t_ > Tunables::RECOVER_HOLD_S + 1.0) {
        recovering_ = false;
        recover_hold_t_ = 0.0;
    }
    return in;
}

void AutopilotInput::side_actions_(GameState& game, double dt) {
    if (game.state_name() == "OFFERED") {
        offered_t_ += dt;
        // The small slack absorbs rounding in the summed steps: ten steps of 0.1 add up to
        // slightly less than 1. The timer restarts after the press, so an offer that stays open is
        // accepted again only after another full delay.
        if (offered_t_ >= ACCEPT_DELAY_S - 1e-9) {
            offered_t_ = 0.0;
            game.accept_offer();
        }
    } else {
        offered_t_ = 0.0;
    }
    if (game.is_collecting()) {
        collecting_t_ += dt;
        if (collecting_t_ >= CASH_PRESS_DELAY_S - 1e-9) {
            collecting_t_ = 0.0;
            game.handle_action("accept_ride");
        }
    } else {
        collecting_t_ = 0.0;
    }
}

CarInput AutopilotInput::drive_(CarController& car, GameState& game, double dt) {
    const glm::vec3 target = game.target_position();
    // A target that is not finite means there is nowhere to go; the route is dropped and the car
    // parks until a real one appears.
    if (!finite(target)) {
        route_.forget_target();
        route_.request_replan();
        return park_(car);
    }
    const auto& graph = game.road_graph();
    // The district rules need both the session's district mode and a graph of that type; otherwise
    // the grid rules apply.
    const bool district = graph && game.district_mode() && dynamic_cast<const DistrictGraph*>(graph.get());
    route_.set_graph(graph, district);
    if (!graph) return park_(car);

    const glm::vec3 pos = car.global_position();
    const glm::vec3 h = car.heading();
    const int32_t target_node = graph->nearest_node(target);
    ta_last_age_s_ += dt;
    route_.set_sweep_world(car.is_inside_tree() ? world_of_(car) : nullptr);
    route_.tick(dt);
    if (route_.plan_due(target_node)) {
        // A turn-around under way keeps the controls; only the route changes under it.
        route_.plan(pos, h, target_node);
        // Progress is measured along the route, so a new plan starts the window and its reference
        // again from zero.
        progress_t_ = 0.0;
        progress_ref_ = 0.0;
    }
    if (!route_.has_route()) return park_(car);

    route_.project(pos);
    double xte = route_.cross_track(pos);
    // Too far off the line to steer back to it: plan again from here at once. The projection and
    // the offset belong to the old route and have to be taken anew.
    if (xte > OFF_ROUTE_M) {
        route_.plan(pos, h, target_node);
        progress_t_ = 0.0;
        progress_ref_ = 0.0;
        if (!route_.has_route()) return park_(car);
        route_.project(pos);
        xte = route_.cross_track(pos);
    }
    if (district) wall_watch_(dt);

    const std::vector<glm::vec3>& poly = route_.polyline();
    double d_end = double(glm::length(flat(poly.back() - pos)));
    const double remaining = route_.length() - route_.projected();
    // A winding route can pass close to its own end long before it arrives. The straight distance
    // is therefore used only when less than D_NEAR_END_M of route remains; before that the
    // remaining length counts.
    if (district && remaining >= D_NEAR_END_M) d_end = remaining;

    v_route_ = district ? district_route_speed_(d_end, free_drive_) : grid_route_speed(d_end);
    double v = std::min(v_route_, traffic_cap(car));
    // Slows a car that is off its line: no cut up to 0.4 m, half speed at 1.1 m, and never below
    // 0.45 of the speed.
    v *= std::clamp(1.0 - (xte - 0.4) / 1.4, 0.45, 1.0);

    // Looking further ahead at speed keeps the steering steady; a short distance at low speed
    // keeps the car from cutting corners.
    const double look = std::clamp(LOOKAHEAD_BASE_M + LOOKAHEAD_PER_MPS * car.speed, LOOKAHEAD_MIN_M, LOOKAHEAD_MAX_M);
    const glm::vec3 aim = route_.point_at(route_.projected() + look);
    const glm::vec3 r = right_of(h);
    const glm::vec3 a = flat(aim - pos);
    const double lateral = double(glm::dot(a, r)), longitudinal = double(glm::dot(a, h));
    const double alpha = std::atan2(lateral, longitudinal);
    // The lower limit stops a very near aim point from turning a small sideways offset into full
    // lock.
    const double aim_dist = std::max(double(glm::length(a)), 0.5);

    // Starts only when slow, with route left to drive and nothing ahead; the infinite gap keeps
    // the car from turning round in a queue.
    if (district && !ta_active_ && std::abs(alpha) > TA_TRIGGER_ALPHA && car.speed < TA_TRIGGER_MAX_MPS &&
        d_end > 8.0 && route_.projected() < route_.length() - 0.5 && std::isinf(blocked_gap_)) {
        if (turning_back_again_(pos, target_node)) {
            // The plan made after the last turn-around turns back sharply again, next to it:
            // the road asks for a hairpin the car cannot take (a crossover between two
            // carriageways). The edge it turns onto is closed and the route goes round.
            if (const std::optional<AutopilotRoute::Edge> e = route_.edge_at(route_.projected() + look)) {
                log_(kv::str_format("hairpin again at %s: edge %d-%d closed", vec_text(pos).c_str(), int(e->first),
                                    int(e->second)));
                route_.close_edge(e->first, e->second);
            }
            // Forgotten so that the next plan is not taken for yet another turn back at the same
            // place.
            ta_last_target_ = -1;
            route_.request_replan();
            return park_(car);
        }
        begin_turn_around_(car, alpha);
        ta_last_pos_ = pos;
        ta_last_target_ = target_node;
        // The age grows in drive_(), also during the manoeuvre, so TA_AGAIN_S counts from the
        // start of a turn-around, not from its end.
        ta_last_age_s_ = 0.0;
    }
    // The stuck and progress watchdogs below are skipped meanwhile; the manoeuvre has its own time
    // limit.
    if (ta_active_) return turn_around_step_(car, dt);

    // Pure pursuit: the wheel angle whose arc passes through the aim point, positive to the right
    // like alpha. It is divided by the lock available at this speed below, because the steer input
    // is a share of that lock.
    const double wheel = std::atan2(2.0 * WHEELBASE_M * std::sin(alpha), aim_dist);
    const double lock = glm::mix(Tunables::CAR_STEER_LOCK_STANDSTILL_RAD, Tunables::CAR_STEER_LOCK_MAX_SPEED_RAD,
                                 std::clamp(std::abs(car.forward_speed) / Tunables::CAR_MAX_SPEED_MPS, 0.0, 1.0));
    // An aim point far to the side needs a tight arc: at most 3.5 m/s beyond about 57 degrees and
    // 6 m/s beyond about 34.
    if (std::abs(alpha) > 1.0)
        v = std::min(v, 3.5);
    else if (std::abs(alpha) > 0.6)
        v = std::min(v, 6.0);
    v_wanted_ = v;

    CarInput in = pedals(v, car.forward_speed, car.speed, d_end);
    in.steer = std::clamp(wheel / lock, -1.0, 1.0);
    // Gets the route speed, not v, so a car held down by traffic still counts as wanting to move.
    stuck_watch_(car, game, v_route_, d_end, dt, in);
    if (district) progress_watch_(car, v_route_, d_end, dt, in);
    if (logging_ && !in.recover) trace_(car, in, alpha, xte, d_end);
    return in;
}

// --- speed ----------------------------------------------------------------------------------

double AutopilotInput::grid_route_speed(double d_end) const {
    // Starts at cruise speed and is lowered by each corner ahead and by the stop. sqrt(vc^2 + 2 *
    // a * d) is the highest speed from which braking at a reaches vc within d: with vc 3, a 2 and
    // d 4 it is 5 m/s.
    double v = CRUISE_MPS;
    const std::vector<glm::vec3>& poly = route_.polyline();
    const std::vector<float>& cum = route_.lengths();
    const double s = route_.projected();
    // A corner needs a point before and after it, so the first and last points are left out.
    for (size_t k = size_t(std::max(route_.segment(), 1)); k + 1 < poly.size(); ++k) {
        const double s_to = double(cum[k]) - s;
        if (s_to > 70.0) break;
        // A corner up to 2.5 m behind still limits the speed, so the car does not accelerate while
        // it is turning.
        if (s_to < -2.5) continue;
        const glm::vec3 in = flat(poly[k] - poly[k - 1]), out = flat(poly[k + 1] - poly[k]);
        const float li = glm::length(in), lo = glm::length(out);
        // Points that nearly coincide have no usable direction and would bring the division below
        // close to zero.
        if (li < 0.1f || lo < 0.1f) continue;
        // Rounding can push the cosine just past 1, where acos gives NaN; the clamp prevents it.
        const double turn = std::acos(std::clamp(double(glm::dot(in, out)) / (double(li) * lo), -1.0, 1.0));
        if (turn < 0.2) continue;
        // The speed falls with the angle: a 45 degree bend is taken midway between CRUISE_MPS and
        // CORNER_MPS, 90 degrees or more at CORNER_MPS.
        const double vc = glm::mix(CRUISE_MPS, CORNER_MPS, std::clamp(turn / (M_PI / 2.0), 0.0, 1.0));
        v = std::min(v, std::sqrt(vc * vc + 2.0 * PLAN_DECEL_MPS2 * std::max(s_to - CORNER_LEAD_M, 0.0)));
    }
    v = std::min(v, std::sqrt(2.0 * PLAN_DECEL_MPS2 * std::max(d_end - STOP_MARGIN_M, 0.0)));
    if (d_end <= 0.9) v = 0.0;
    return v;
}

double AutopilotInput::district_route_speed_(double d_end, bool free_drive) const {
    double v = D_CRUISE_MPS;
    const std::vector<float>& cum = route_.lengths();
    const std::vector<float>& limits = route_.curve_limits();
    const double s = route_.projected();
    // The route supplies a speed limit for each point, so no angles are worked out here; the
    // braking formula is the one of the grid.
    for (size_t k = size_t(route_.segment()); k < cum.size() && k < limits.size(); ++k) {
        const double s_to = double(cum[k]) - s;
        if (s_to > D_HORIZON_M) break;
        if (s_to < -2.5) continue;
        const double lim = double(limits[k]);
        v = std::min(v, std::sqrt(lim * lim + 2.0 * PLAN_DECEL_MPS2 * std::max(s_to - D_CORNER_LEAD_M, 0.0)));
    }
    const bool at_end = route_.projected() >= route_.length() - 0.3;
    // In free drive the car does not brake towards the end of the route; it keeps its speed until
    // the last 0.3 m.
    if (free_drive) return at_end ? 0.0 : v;
    v = std::min(v, std::sqrt(2.0 * D_STOP_DECEL_MPS2 * std::max(d_end - STOP_MARGIN_M, 0.0)));
    // at_end also stops a car that has used up its route but stands more than 0.9 m to the side of
    // the last point.
    if (d_end <= 0.9 || at_end) v = 0.0;
    return v;
}

double AutopilotInput::traffic_cap(CarController& car) {
    // Set afresh in each call and left infinite when nothing is in the way.
    blocked_gap_ = INF;
    double cap = INF;
    const glm::vec3 pos = car.global_position();
    const glm::vec3 h = car.heading();
    const glm::vec3 r = right_of(h);
    const double own = std::max(car.forward_speed, 0.0);
    // A standing car judges crossing traffic as if it were already moving; at its true speed of 0
    // the way would look clear until it pulled out.
    const double assumed = std::max(own, CROSSING_REF_SPEED_MPS);

    if (TrafficManager* traffic = traffic_of_(car); traffic && traffic->agents) {
        for (const AgentHandle& handle : *traffic->agents) {
            TrafficAgent* agent = handle.get();
            if (!agent || !agent->is_active()) continue;
            const glm::vec3 o = flat(agent->global_position() - pos);
            const double along = double(glm::dot(o, h)), lat = double(glm::dot(o, r));
            if (along < -2.0 || along > 45.0 || std::abs(lat) > 16.0) continue;
            const glm::vec3 fa = agent->flat_forward();
            const double lead = double(glm::dot(fa, h)) * agent->speed;
            // In the same lane and pointing within 60 degrees of the car's heading: follow it. At
            // FOLLOW_GAP_M or less the cap is the leader's own speed along that heading, and it
            // rises with the spare distance.
            if (std::abs(lat) < LANE_CLEARANCE_M && double(glm::dot(fa, h)) > 0.5 && along > 0.0) {
                const double gap = along - CAR_LENGTH_M;
                blocked_gap_ = std::min(blocked_gap_, gap);
                cap = std::min(cap, std::sqrt(lead * lead + 2.0 * PLAN_DECEL_MPS2 * std::max(gap - FOLLOW_GAP_M, 0.0)));
                continue;
            }
            const glm::vec3 rel_v = fa * float(agent->speed) - h * float(assumed);
            // Other agents are moved ahead in steps of 0.25 s up to 3 s, relative to the car and
            // at constant speed. The first step that puts one inside the box in front sets the
            // cap.
            for (int i = 0; i <= 12; ++i) {
                const double t = 0.25 * i;
                const glm::vec3 p = o + rel_v * float(t);
                const double pl = double(glm::dot(p, r)), ph = double(glm::dot(p, h));
                if (std::abs(pl) < CROSSING_HALF_WIDTH_M && ph > 0.0 &&
                    ph < CROSSING_HALF_LENGTH_M + CAR_LENGTH_M / 2.0) {
                    blocked_gap_ = std::min(blocked_gap_, std::max(along - CAR_LENGTH_M, 0.0));
                    // The room to stop is the car's own travel until then plus the agent's
                    // distance ahead of it. At 5 m/s, t = 2 and ph = 1 that is 11 m, less the car
                    // length and the stop margin.
                    cap = std::min(cap, std::sqrt(2.0 * PLAN_DECEL_MPS2 *
                                                  std::max(assumed * t + ph - CAR_LENGTH_M - CROSSING_STOP_M, 0.0)));
                    break;
                }
            }
        }
    }

    kv::PhysicsWorld* world = world_of_(car);
    if (world && car.is_inside_tree()) {
        std::vector<kv::ColliderId> exclude;
        if (car.body()) exclude.push_back(car.body()->id());
        // Three rays from the front, 0.8 m apart, measure the gap to what is really ahead. A hit
        // that is not a traffic agent counts as standing still.
        for (double side : {-0.8, 0.0, 0.8}) {
            const glm::vec3 from = pos + glm::vec3(0.f, 0.7f, 0.f) + h * 2.3f + r * float(side);
            const std::optional<kv::RayHit> hit =
                world->intersect_ray(from, from + h * float(RAY_LENGTH_M), TRAFFIC_MASK, exclude);
            if (!hit) continue;
            const double g = double(hit->fraction) * RAY_LENGTH_M;
            blocked_gap_ = std::min(blocked_gap_, g);
            double lead = 0.0;
            if (auto* agent = dynamic_cast<TrafficAgent*>(static_cast<kv::Node*>(hit->collider.user)))
                lead = std::max(agent->speed, 0.0);
            cap = std::min(cap, std::sqrt(lead * lead + 2.0 * PLAN_DECEL_MPS2 * std::max(g - FOLLOW_GAP_M, 0.0)));
        }
    }
    return cap;
}

CarInput AutopilotInput::pedals(double v, double forward_speed, double speed, double d_end) {
    CarInput in;
    // So low a wish means stop: brake while rolling, then the handbrake.
    if (v < 0.15) {
        if (speed > 0.7)
            in.brake = brake_to_stop(speed);
        else
            in.handbrake = true;
        return in;
    }
    // Between 0.4 m/s too fast and 0.15 too slow the car coasts, so the pedals do not alternate.
    // An error of 1 gives 0.55 throttle, one of -1.4 gives 0.30 brake.
    const double e = v - forward_speed;
    if (e > 0.15)
        in.throttle = std::clamp(0.55 * e, 0.0, 1.0);
    else if (e < -0.4)
        in.brake = std::clamp(0.22 * (-e - 0.4) + 0.08, 0.0, MAX_BRAKE);
    // Almost there and almost still: hold the car, whatever pedal was chosen above.
    if (d_end < 1.2 && speed < 0.4) {
        in.throttle = 0.0;
        in.brake = 0.0;
        in.handbrake = true;
    }
    return in;
}

// --- watchdogs ------------------------------------------------------------------------------

bool AutopilotInput::stopped_short(double projected, double length, double d_end, double to_target) {
    // The route is used up, yet the car is over 2 m from its last point and too far from the
    // target itself.
    return projected >= length - 0.3 && d_end > 2.0 && to_target > STOPPED_SHORT_M;
}

void AutopilotInput::stuck_watch_(CarController& car, GameState& game, double v_route, double d_end, double dt,
                                  CarInput& in) {
    // A car that has run off the end of its route where the session cannot go on (a corner
    // too tight to follow into the stop) stands there with nothing left to drive: it counts as
    // wanting to move, so the watchdog puts it back on a lane and a new plan follows.
    const glm::vec3 pos = car.global_position();
    const glm::vec3 target = game.target_position();
    // Without a finite target the distance is 0, so stopped_short() cannot hold.
    const double to_target = finite(target) ? double(glm::length(flat(target - pos))) : 0.0;
    const bool wants =
        (v_route > 1.5 && d_end > 2.0) || stopped_short(route_.projected(), route_.length(), d_end, to_target);
    if (wants && car.speed < STUCK_SPEED_MPS) {
        // Close behind an obstacle the time counts half, which gives a queue twice STUCK_S to
        // clear.
        stuck_t_ += blocked_gap_ < FOLLOW_GAP_M + 6.0 ? dt / 2.0 : dt;
    } else {
        // Time drains rather than resets: one second of movement takes back two, so a short jerk
        // does not hide a stuck car.
        stuck_t_ = std::max(0.0, stuck_t_ - 2.0 * dt);
    }
    if (stuck_t_ >= STUCK_S - 1e-9) {
        log_(kv::str_format("stuck at %s heading to node %d (state %s)", vec_text(pos).c_str(),
                            int(route_.planned_target()), game.state_name().c_str()));
        stuck_t_ = 0.0;
        // The recover input replaces this step's pedals at once; read() then keeps holding it.
        recovering_ = true;
        recover_hold_t_ = 0.0;
        in = hold_recover_(dt);
    }
}

void AutopilotInput::progress_watch_(CarController&, double v_route, double d_end, double dt, CarInput& in) {
    progress_t_ += dt;
    if (progress_t_ < D_PROGRESS_WINDOW_S - 1e-9) return;
    progress_t_ = 0.0;
    const double gained = route_.projected() - progress_ref_;
    // Moves on with every window, so each one measures only its own gain. This catches a car that
    // moves, and so escapes the stuck timer, but gets nowhere along its route.
    progress_ref_ = route_.projected();
    if (v_route > 1.5 && d_end > 6.0 && gained < D_PROGRESS_MIN_M && std::isinf(blocked_gap_) && !recovering_) {
        log_(kv::str_format("no progress (%.1f m in %.0f s) towards node %d", gained, D_PROGRESS_WINDOW_S,
                            int(route_.planned_target())));
        stuck_t_ = 0.0;
        recovering_ = true;
        recover_hold_t_ = 0.0;
        in = hold_recover_(dt);
    }
}

void AutopilotInput::wall_watch_(double dt) {
    wall_t_ += dt;
    if (wall_t_ < D_WALL_PERIOD_S - 1e-9 || !route_.has_route()) return;
    wall_t_ = 0.0;
    route_.watch_walls(); // a wall closes its edge and asks for a new plan
}

// --- turn-around ----------------------------------------------------------------------------

bool AutopilotInput::turning_back_again_(const glm::vec3& pos, int32_t target) const {
    // Same target, soon after and close to the last turn-around: the new plan has undone it.
    return ta_last_target_ == target && ta_last_age_s_ <= TA_AGAIN_S &&
           double(glm::length(flat(pos - ta_last_pos_))) <= TA_AGAIN_M;
}

void AutopilotInput::begin_turn_around_(CarController& car, double alpha) {
    ta_active_ = true;
    ta_dir_ = alpha > 0.0 ? 1.0 : -1.0;
    ta_start_heading_ = yaw_of(car.heading());
    ta_forward_ = true;
    ta_phase_t_ = 0.0;
    ta_total_t_ = 0.0;
    log_(kv::str_format("turn-around starts at %s (aim %.0f degrees off, node %d)",
                        vec_text(car.global_position()).c_str(), alpha * 180.0 / M_PI, int(route_.planned_target())));
}

CarInput AutopilotInput::turn_around_step_(CarController& car, double dt) {
    ta_phase_t_ += dt;
    ta_total_t_ += dt;
    // Clockwise seen from above counts positive (to the right); the yaw grows counterclockwise.
    const double turned = -wrap_angle(yaw_of(car.heading()) - ta_start_heading_);
    // ta_dir_ makes either direction count up: 2 rad to the left is -2 times -1. The wrapped angle
    // never exceeds pi, so TA_DONE_RAD has to stay below that.
    const bool done = ta_dir_ * turned >= TA_DONE_RAD;
    if (done || ta_total_t_ > TA_TOTAL_MAX_S) {
        ta_active_ = false;
        route_.request_replan();
        stuck_t_ = 0.0;
        progress_t_ = 0.0;
        log_(kv::str_format("turn-around %s after %.1f s (turned %.0f degrees)", done ? "done" : "GAVE UP", ta_total_t_,
                            std::abs(turned) * 180.0 / M_PI));
        // Both endings ask for a new plan, but only one that ran out of time goes on to recovery.
        if (!done) {
            recovering_ = true;
            recover_hold_t_ = 0.0;
            return hold_recover_(dt);
        }
        return park_(car);
    }
    // Each leg lasts at least 0.4 s, so the car can get away from an obstacle before the clearance
    // is tested again. After that, little room or a long leg reverses the direction.
    if (ta_phase_t_ > 0.4 && (clearance_(car, ta_forward_) < TA_CLEAR_M || ta_phase_t_ > TA_PHASE_MAX_S)) {
        ta_forward_ = !ta_forward_;
        ta_phase_t_ = 0.0;
    }
    CarInput in;
    if (ta_forward_) {
        in.steer = ta_dir_;
        if (car.forward_speed < -0.3)
            in.throttle = 0.6;
        else if (car.forward_speed < TA_SPEED_MPS)
            in.throttle = 0.5;
    } else {
        // Opposite lock in reverse keeps the nose swinging the same way. The brake first stops a
        // car still rolling forward and then drives it backwards, up to TA_SPEED_MPS.
        in.steer = -ta_dir_;
        if (car.forward_speed > 0.3)
            in.brake = 0.6;
        else if (car.forward_speed > -TA_SPEED_MPS)
            in.brake = 0.5;
    }
    v_wanted_ = TA_SPEED_MPS;
    return in;
}

double AutopilotInput::clearance_(CarController& car, bool forward) {
    kv::PhysicsWorld* world = world_of_(car);
    // Without a world to test, the full ray length is reported as if nothing were near, and the
    // legs change by time.
    if (!world || !car.is_inside_tree()) return TA_RAY_M;
    const glm::vec3 h = car.heading() * (forward ? 1.f : -1.f);
    const glm::vec3 r = right_of(h);
    const glm::vec3 pos = car.global_position();
    std::vector<kv::ColliderId> exclude;
    if (car.body()) exclude.push_back(car.body()->id());
    // Three rays from the leading bumper; the nearest hit counts, and no hit leaves the full
    // length.
    double nearest = TA_RAY_M;
    for (double side : {-0.9, 0.0, 0.9}) {
        const glm::vec3 from = pos + glm::vec3(0.f, 0.6f, 0.f) + h * float(TA_BUMPER_M) + r * float(side);
        if (auto hit = world->intersect_ray(from, from + h * float(TA_RAY_M), 1 | 4, exclude))
            nearest = std::min(nearest, double(hit->fraction) * TA_RAY_M);
    }
    return nearest;
}

// --- surroundings and logs --------------------------------------------------------------------

TrafficManager* AutopilotInput::traffic_of_(CarController& car) const {
    // The traffic manager is looked for beside the car, under the same parent.
    kv::Node* parent = car.parent();
    return parent ? dynamic_cast<TrafficManager*>(parent->find_child("TrafficManager")) : nullptr;
}

kv::PhysicsWorld* AutopilotInput::world_of_(CarController& car) const {
    // A world set on the autopilot itself comes before the traffic manager's.
    if (physics_world_) return physics_world_;
    TrafficManager* traffic = traffic_of_(car);
    return traffic ? traffic->physics_world() : nullptr;
}

void AutopilotInput::log_(const std::string& message) const {
    if (logging_) kv::print_line("AUTOPILOT " + message);
}

void AutopilotInput::trace_(CarController& car, const CarInput& in, double alpha, double xte, double d_end) {
    trace_t_ += STEP_S;
    if (trace_t_ < TRACE_PERIOD_S - 1e-9) return;
    trace_t_ = 0.0;
    const glm::vec3 pos = car.global_position();
    // With something closer than 3 m, the agents within 15 m are listed first, so the log shows
    // what may be holding the car.
    if (blocked_gap_ < 3.0) {
        if (TrafficManager* traffic = traffic_of_(car); traffic && traffic->agents) {
            for (const AgentHandle& handle : *traffic->agents) {
                TrafficAgent* agent = handle.get();
                if (!agent || glm::length(flat(agent->global_position() - pos)) > 15.f) continue;
                log_("  traffic at " + vec_text(agent->global_position()) + " speed " + num_text(agent->speed));
            }
        }
    }
    log_(kv::str_format("t pos=(%.1f,%.1f,%.1f) v=%.1f v_des=%.1f v_route=%.1f steer=%.2f alpha=%.2f xte=%.2f "
                        "s=%.0f/%.0f d_end=%.0f thr=%.2f brk=%.2f gap=%.1f",
                        pos.x, pos.y, pos.z, car.forward_speed, v_wanted_, v_route_, in.steer, alpha, xte,
                        route_.projected(), route_.length(), d_end, in.throttle, in.brake, blocked_gap_));
}

} // namespace korvane
