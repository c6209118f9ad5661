/*
 * Keeps a changing number of traffic agents driving around the player car. Set-up turns the
 * district graph into a network of allowed directions, and agents are then placed at nodes in a
 * ring around the car and sent along shortest paths to random targets. Each physics step sets
 * their speed from the congestion, lengthens routes that run short, recycles agents that are too
 * far away or stuck, and moves the count towards a target. Agents live in a fixed set of slots and
 * are reused; the shared agent list holds the active ones, so both must change together. Set-up
 * must come before stepping or route planning.
 */
#include "src/world/district_traffic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "engine/core/format.h"
#include "src/core/tunables.h"
#include "src/district/congestion_model.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"

namespace korvane {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double KEEP_RADIUS_M = Tunables::D_AGENT_RADIUS_M;
// Agents start this margin inside the keep radius, so a new one is not recycled at once for being
// too far away.
constexpr double RING_OUTER_M = KEEP_RADIUS_M - DistrictTraffic::RING_MARGIN_M;
constexpr int SLOT_COUNT = int(Tunables::D_AGENTS_MAX);

double ground_distance(const glm::vec3& a, const glm::vec3& b) {
    const double dx = double(a.x) - double(b.x), dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dz * dz);
}

// Packs both cell numbers into one key; the mask stops a negative cz from overwriting the cx half.
std::int64_t cell_key(std::int64_t cx, std::int64_t cz) { return (cx << 32) ^ (cz & 0xffffffffLL); }

// Floor and not truncation, so -0.5 falls in cell -1 and the cells around zero are no wider than
// the rest.
std::int64_t cell_of(double v) { return std::int64_t(std::floor(v / DistrictTraffic::GRID_CELL_M)); }

// outgoing returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<std::int32_t> NO_NODES;

} // namespace

DistrictTraffic::DistrictTraffic() : kv::Node3D("DistrictTraffic") {}

DistrictTraffic::~DistrictTraffic() = default;

// The token expires with the node, so the raw pointer is never handed out after the player is
// gone. With no player set the token is empty and the answer is null too.
kv::Node3D* DistrictTraffic::player() const { return player_alive_.expired() ? nullptr : player_; }

// A source function takes precedence over the stored value. NaN would pass through clamp, so any
// non-finite value becomes 0.
double DistrictTraffic::fraction_() const {
    const double f = shift_fraction_source ? shift_fraction_source() : shift_fraction;
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

double DistrictTraffic::ground_distance_to_player_(const glm::vec3& p) const {
    kv::Node3D* car = player();
    // Without a player everything counts as infinitely far away.
    return car ? ground_distance(p, car->global_position()) : INF;
}

bool DistrictTraffic::agent_within_(const glm::vec3& p, double radius_m) const {
    // Goes through the active agents only, as parked ones have left the list; handles that yield
    // null are skipped.
    for (const AgentHandle& h : *agents)
        if (const TrafficAgent* a = h.get(); a && ground_distance(p, a->global_position()) < radius_m) return true;
    return false;
}

const std::vector<std::int32_t>& DistrictTraffic::outgoing(std::int32_t node) const {
    if (node < 0 || size_t(node) >= network_.size()) return NO_NODES;
    return network_[size_t(node)];
}

// --- set-up ---

void DistrictTraffic::clear() {
    // Agents belong to this node as children and the slots hold plain pointers, so the slots must
    // be emptied right after the removal.
    for (Slot& slot : slots_)
        if (slot.agent && slot.agent->parent() == this) remove_child(slot.agent); // freed here
    slots_.clear();
    agents->clear();
    network_.clear();
    start_nodes_.clear();
    cells_.clear();
    dist_.clear();
    parent_.clear();
    settled_.clear();
    touched_.clear();
}

void DistrictTraffic::setup(std::shared_ptr<const DistrictGraph> new_graph,
                            std::shared_ptr<const CongestionModel> new_congestion, std::uint64_t seed,
                            kv::Node3D* new_player) {
    // Must come first: it removes the old agents while the slots still know them.
    clear();
    graph = std::move(new_graph);
    // A default model stands in for a missing one, because later code uses the pointer without a
    // check.
    congestion = new_congestion ? std::move(new_congestion) : std::make_shared<CongestionModel>();
    player_ = new_player;
    player_alive_ = new_player ? new_player->lifetime().token() : std::weak_ptr<void>();
    rng_.seed(seed ^ SEED_SALT);
    market_points = TrafficMix::market_points(graph ? graph->district.get() : nullptr);
    mix_ = std::make_unique<TrafficMix>(seed);
    clock_ = balance_timer_ = spawn_retry_at_ = 0.0;
    spawn_count_ = 0;
    build_network_();
    slots_.resize(size_t(SLOT_COUNT));
    for (int i = 0; i < SLOT_COUNT; ++i)
        slots_[size_t(i)].index = i;
    // Without a graph or player the target stays at the minimum and nothing is spawned; the
    // physics step returns early as well.
    target_ = int(Tunables::D_AGENTS_MIN);
    set_physics_process(true);
    if (!graph || !player()) return;

    const double fraction = fraction_();
    target_ = target_count(fraction);
    // The first fill is not bound by the limit per step; the next physics step sets the normal
    // budget.
    spawns_left_ = std::numeric_limits<int>::max();
    // Stops at the first failure, since the other slots would search the same ring; the physics
    // step fills up the rest later.
    for (int i = 0; i < std::min(target_, SLOT_COUNT); ++i)
        if (!spawn_into_(slots_[size_t(i)], SpawnKind::INITIAL, fraction)) break;
}

void DistrictTraffic::build_network_() {
    if (!graph || !graph->district) return;
    const DistrictData& d = *graph->district;
    network_.assign(size_t(d.node_count()), {});
    for (std::int64_t e = 0; e < d.edge_count(); ++e) {
        if (d.edge_class[size_t(e)] > DEFAULT_MAX_ROAD_CLASS) continue;
        const std::int32_t a = d.edge_a[size_t(e)], b = d.edge_b[size_t(e)];
        if (a < 0 || b < 0 || a >= d.node_count() || b >= d.node_count()) continue;
        // Each direction is asked for separately, so a one-way street appears only in the list of
        // its entry node.
        if (graph->allows_traffic(a, b)) network_[size_t(a)].push_back(b);
        if (graph->allows_traffic(b, a)) network_[size_t(b)].push_back(a);
    }
    for (std::int32_t n = 0; n < std::int32_t(network_.size()); ++n) {
        // Nodes without a way out are left out of both the start list and the grid, so no agent is
        // placed where it could not drive on.
        if (network_[size_t(n)].empty()) continue;
        start_nodes_.push_back(n);
        const glm::vec3& p = d.node_positions[size_t(n)];
        cells_[cell_key(cell_of(p.x), cell_of(p.z))].push_back(n);
    }
    // pick_route_ relies on these starting values and afterwards resets only the entries it has
    // changed.
    dist_.assign(network_.size(), INF);
    parent_.assign(network_.size(), -1);
    settled_.assign(network_.size(), 0);
}

void DistrictTraffic::set_density(double scale) {
    density_scale = scale;
    if (!graph || !player()) return;
    target_ = target_count(fraction_());
    // A full timer makes the next physics step rebalance at once instead of after a whole period.
    balance_timer_ = BALANCE_PERIOD_S;
}

// --- counts and shares ---

double DistrictTraffic::busy_level(double fraction) const {
    kv::Node3D* car = player();
    if (!car || !congestion) return 0.0;
    // Free flow, a factor of 1, gives 0; a slowdown of FULL_DENSITY_SLOWDOWN or more gives 1.
    const double factor = congestion->speed_factor(car->global_position(), fraction);
    return std::clamp((1.0 - factor) / FULL_DENSITY_SLOWDOWN, 0.0, 1.0);
}

int DistrictTraffic::target_count(double fraction) const {
    const double span = double(Tunables::D_AGENTS_MAX - Tunables::D_AGENTS_MIN);
    const int base = int(Tunables::D_AGENTS_MIN) + int(std::round(busy_level(fraction) * span));
    // A scale of 1 returns the base as it is, without the lower limit applied further down.
    if (std::abs(density_scale - 1.0) <= 0.00001) return base;
    // Zero, negative and NaN scales all mean no traffic.
    if (!(density_scale > 0.0)) return 0;
    // A base of 20 at scale 1.5 gives 30; a small positive scale still leaves DENSITY_MIN_AGENTS.
    return std::max(DENSITY_MIN_AGENTS, int(std::round(double(base) * density_scale)));
}

double DistrictTraffic::moto_share_now(double fraction) const {
    kv::Node3D* car = player();
    const bool near = car && TrafficMix::near_market(car->global_position(), market_points);
    return TrafficMix::moto_share(near, busy_level(fraction));
}

// --- routes ---

std::vector<std::int32_t> DistrictTraffic::plan_route(std::int32_t start, std::int32_t prev) {
    if (!graph || outgoing(start).empty()) return {};
    // The first try forbids turning straight back to prev. Only when that finds no route, as at a
    // dead end, is the U-turn allowed.
    std::vector<std::int32_t> route = pick_route_(start, prev);
    if (route.empty() && prev >= 0) route = pick_route_(start, -1);
    return route;
}

std::vector<std::int32_t> DistrictTraffic::pick_route_(std::int32_t start, std::int32_t banned) {
    const std::vector<glm::vec3>& pos = graph->positions;
    // Resetting just the nodes the last search reached keeps the cost down to the area searched,
    // not the whole network.
    for (std::int32_t n : touched_) {
        dist_[size_t(n)] = INF;
        parent_[size_t(n)] = -1;
        settled_[size_t(n)] = 0;
    }
    touched_.clear();
    using Entry = std::pair<double, std::int32_t>;
    // The smallest distance comes out first, and equal distances go by node number, which keeps
    // the order repeatable.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    std::vector<std::int32_t> order; // settled nodes, in order
    dist_[size_t(start)] = 0.0;
    touched_.push_back(start);
    heap.push({0.0, start});
    while (!heap.empty()) {
        const auto [d, n] = heap.top();
        heap.pop();
        // A node is pushed again whenever a shorter way turns up; its older entries are skipped
        // here.
        if (settled_[size_t(n)]) continue;
        settled_[size_t(n)] = 1;
        order.push_back(n);
        const glm::dvec3 p(pos[size_t(n)]);
        for (std::int32_t m : network_[size_t(n)]) {
            // The ban covers only the first hop, so the banned node may still be reached by a way
            // round.
            if (settled_[size_t(m)] || (n == start && m == banned)) continue;
            const double nd = d + glm::length(glm::dvec3(pos[size_t(m)]) - p);
            // Paths longer than ROUTE_MAX_M are not followed, which bounds the search.
            if (nd > ROUTE_MAX_M || !(nd < dist_[size_t(m)])) continue;
            // Has to be checked before the distance is written, so each node enters the reset list
            // once.
            if (dist_[size_t(m)] == INF) touched_.push_back(m);
            dist_[size_t(m)] = nd;
            parent_[size_t(m)] = n;
            heap.push({nd, m});
        }
    }
    std::vector<std::int32_t> far;
    std::int32_t fallback = -1;
    double fallback_d = -1.0;
    for (std::int32_t n : order) {
        // A target without a way out is refused, as the route could not be extended from there.
        if (n == start || network_[size_t(n)].empty()) continue;
        const double d = dist_[size_t(n)];
        // Every node far enough away has the same chance. Only if there is none does the farthest
        // node of the shorter fallback range serve.
        if (d >= ROUTE_MIN_M)
            far.push_back(n);
        else if (d >= ROUTE_FALLBACK_MIN_M && d > fallback_d) {
            fallback = n;
            fallback_d = d;
        }
    }
    std::int32_t target = -1;
    if (!far.empty())
        target = far[size_t(rng_.randi_range(0, std::int64_t(far.size()) - 1))];
    else
        target = fallback;
    if (target < 0) return {};
    std::vector<std::int32_t> route;
    // Follows the parents from the target back to the start; the reversal then gives the driving
    // order.
    for (std::int32_t n = target; n >= 0; n = n == start ? -1 : parent_[size_t(n)])
        route.push_back(n);
    std::reverse(route.begin(), route.end());
    return route;
}

// --- spawning ---

std::vector<std::int32_t> DistrictTraffic::ring_candidates_(double inner_m, double outer_m) const {
    std::vector<std::int32_t> out;
    kv::Node3D* car = player();
    if (!car || !graph) return out;
    const glm::vec3 p = car->global_position();
    // The cells searched follow RING_OUTER_M, not outer_m, so outer_m must not be larger than
    // that.
    const std::int64_t x0 = cell_of(p.x - RING_OUTER_M), x1 = cell_of(p.x + RING_OUTER_M);
    const std::int64_t z0 = cell_of(p.z - RING_OUTER_M), z1 = cell_of(p.z + RING_OUTER_M);
    for (std::int64_t cx = x0; cx <= x1; ++cx)
        for (std::int64_t cz = z0; cz <= z1; ++cz) {
            auto it = cells_.find(cell_key(cx, cz));
            if (it == cells_.end()) continue;
            for (std::int32_t n : it->second) {
                const double d = ground_distance(graph->positions[size_t(n)], p);
                if (d >= inner_m && d <= outer_m) out.push_back(n);
            }
        }
    return out;
}

// Favours slow roads by drawing again. The candidates must not be empty.
std::int32_t DistrictTraffic::biased_start_(const std::vector<std::int32_t>& candidates, double fraction) {
    std::int32_t chosen = -1;
    for (int k = 0; k < BIAS_TRIES; ++k) {
        chosen = candidates[size_t(rng_.randi_range(0, std::int64_t(candidates.size()) - 1))];
        const double slow = 1.0 - congestion->speed_factor(graph->positions[size_t(chosen)], fraction);
        // A node at full slowdown is kept with probability 1, one in free flow with 1 / (1 +
        // SPAWN_BIAS). After BIAS_TRIES draws the last one stands, so the loop always ends.
        if (rng_.randf() < (1.0 + SPAWN_BIAS * slow) / (1.0 + SPAWN_BIAS)) break;
    }
    return chosen;
}

bool DistrictTraffic::spawn_into_(Slot& slot, SpawnKind kind, double fraction) {
    // Later spawns try the far ring first and come closer only if that fails; the initial fill
    // uses the wide ring directly.
    if (kind == SpawnKind::LATER && try_ring_(slot, FAR_SPAWN_M, kind, fraction)) return true;
    return try_ring_(slot, PLAYER_CLEAR_M, kind, fraction);
}

// Ahead of the car, within the view cone around its heading (the chase camera looks that way).
bool DistrictTraffic::in_view_(const glm::vec3& p) const {
    kv::Node3D* car = player();
    if (!car) return false;
    // The third column is the node's z axis, and forward is its opposite.
    const glm::vec3 z = car->global_transform()[2];
    const glm::vec2 forward = -glm::vec2(z.x, z.z);
    const glm::vec3 at = car->global_position();
    const glm::vec2 to(p.x - at.x, p.z - at.z);
    // Comparing with the product of the lengths avoids dividing by them; a car pointing straight
    // up or a point right at the car counts as not in view.
    const float lf = glm::length(forward), lt = glm::length(to);
    return lf > 1e-4f && lt > 1e-4f && glm::dot(forward, to) > float(VIEW_CONE_COS) * lf * lt;
}

bool DistrictTraffic::try_ring_(Slot& slot, double inner_m, SpawnKind kind, double fraction) {
    const std::vector<std::int32_t> candidates = ring_candidates_(inner_m, RING_OUTER_M);
    if (candidates.empty()) return false;
    for (int attempt = 0; attempt < SPAWN_ATTEMPTS; ++attempt) {
        const std::int32_t start = biased_start_(candidates, fraction);
        // A cheap check at the node with half the gap, made before the costly route search; the
        // full gap is tested at the final place.
        if (agent_within_(graph->positions[size_t(start)], MIN_SPAWN_GAP_M / 2.0)) continue;
        const std::vector<std::int32_t> route = plan_route(start);
        if (route.size() < 2) continue;
        const std::vector<glm::vec3> lanes = graph->lane_offset_path(route, 0.0);
        if (lanes.size() < 2) continue;
        // Places the agent somewhere in the first 60 percent of the first lane segment, so it does
        // not sit exactly on the junction.
        const double t = rng_.randf_range(0.0, 0.6);
        const glm::vec3 at = glm::mix(lanes[0], lanes[1], float(t));
        const double d = ground_distance_to_player_(at);
        // The distances are measured again, because the place has moved away from the node that
        // passed the ring test.
        if (d < PLAYER_CLEAR_M || d > RING_OUTER_M || agent_within_(at, MIN_SPAWN_GAP_M)) continue;
        // A later spawn never pops up in front of the player, where the whole road is in sight.
        if (kind == SpawnKind::LATER && in_view_(at)) continue;
        activate_(slot, lanes, t, route, fraction);
        return true;
    }
    return false;
}

void DistrictTraffic::activate_(Slot& slot, const std::vector<glm::vec3>& lanes, double t,
                                const std::vector<std::int32_t>& nodes, double fraction) {
    const TrafficMix::Vehicle v = mix_->next(moto_share_now(fraction), Tunables::D_TAXI_SHARE);
    slot.kind = v.kind;
    slot.model = v.model;
    slot.tint = v.tint;
    double cruise = 0.0;
    if (v.kind == TrafficAgent::Kind::MOTO)
        cruise = rng_.randf_range(8.0, 13.0);
    else if (v.model == TrafficMix::MODEL_TRUCK)
        cruise = rng_.randf_range(TRUCK_SPEED_MIN, TRUCK_SPEED_MAX);
    else
        cruise = rng_.randf_range(6.0, 11.0);
    const glm::vec4 tint = TrafficManager::tint_color(v.tint);
    // A slot creates its agent on first use and reuses it afterwards. add_child takes ownership,
    // and the slot keeps a plain pointer to the child.
    if (!slot.agent) {
        auto agent = std::make_unique<TrafficAgent>(kv::str_format("Traffic_%d", slot.index));
        agent->open_route = true;
        agent->set_physics_world(physics_world_);
        slot.agent = static_cast<TrafficAgent*>(add_child(std::move(agent)));
        slot.agent->setup(v.kind, v.model, tint, lanes, 0, t, cruise);
    } else {
        slot.agent->set_vehicle(v.kind, v.model, tint);
        slot.agent->respawn(lanes, 0, t, cruise);
    }
    slot.active = true;
    // Timers left by the slot's previous vehicle would otherwise get the new one recycled too
    // early.
    slot.still_s = slot.face_off_s = 0.0;
    slot.extend_retry_at = 0.0;
    // The last two nodes tell extend_ where to go on and which way back to avoid; the route must
    // have at least two, as try_ring_ checks.
    slot.end_node = nodes.back();
    slot.prev_node = nodes[nodes.size() - 2];
    agents->push_back(AgentHandle(slot.agent));
    // Paid here, so a failed attempt costs nothing of the budget.
    --spawns_left_;
    ++spawn_count_;
}

bool DistrictTraffic::extend_(Slot& slot) {
    const std::vector<std::int32_t> route = plan_route(slot.end_node, slot.prev_node);
    if (route.size() < 2) return false;
    std::vector<std::int32_t> path;
    path.reserve(route.size() + 1);
    // The node before the join goes in front so that the lane path knows the direction of arrival.
    // With prev 4, end 7 and route 7, 9, 12, the path is 4, 7, 9, 12; its first point is then
    // dropped, since the agent's route already covers it.
    if (slot.prev_node >= 0) path.push_back(slot.prev_node);
    path.insert(path.end(), route.begin(), route.end());
    std::vector<glm::vec3> lanes = graph->lane_offset_path(path, 0.0);
    if (lanes.size() < 2) return false;
    lanes.erase(lanes.begin());
    slot.agent->extend_route(lanes);
    // Updated only on success, so a failed extension can be tried again from the same end.
    slot.end_node = route.back();
    slot.prev_node = route[route.size() - 2];
    return true;
}

// --- retiring ---

void DistrictTraffic::remove_from_list_(const TrafficAgent* agent) {
    auto it = std::find_if(agents->begin(), agents->end(), [agent](const AgentHandle& h) { return h.agent == agent; });
    if (it != agents->end()) agents->erase(it);
}

void DistrictTraffic::retire_(Slot& slot) {
    // A second call does nothing. The parked agent stays in the slot for the next spawn.
    if (!slot.active) return;
    slot.active = false;
    remove_from_list_(slot.agent);
    if (slot.agent) slot.agent->park();
}

void DistrictTraffic::recycle_(Slot& slot, double fraction) {
    retire_(slot);
    // With the budget used up or no place found, the slot stays free and the fill at the end of a
    // step can take it.
    if (spawns_left_ > 0) spawn_into_(slot, SpawnKind::LATER, fraction);
}

void DistrictTraffic::retire_farthest_() {
    Slot* farthest = nullptr;
    // Starting from this distance protects nearby agents: if none is farther away, none is
    // retired.
    double best = RETIRE_MIN_M;
    for (Slot& slot : slots_) {
        if (!slot.active) continue;
        const double d = ground_distance_to_player_(slot.agent->global_position());
        if (d > best) {
            best = d;
            farthest = &slot;
        }
    }
    if (farthest) retire_(*farthest);
}

// An agent held up by the player car that faces it: each would wait for the other for good
// (the autopilot does). Queueing behind the car is not a face-off.
bool DistrictTraffic::face_off_(const TrafficAgent& agent) const {
    kv::Node3D* car = player();
    if (!car || !agent.has_obstacle_ahead() || agent.obstacle_is_agent()) return false;
    const glm::vec3 at = agent.global_position(), car_at = car->global_position();
    // An obstacle beyond this range from the player car must be something else.
    if (ground_distance(at, car_at) > TrafficAgent::RAY_LENGTH_M + 2.0 * agent.half_length()) return false;
    const glm::vec3 z = car->global_transform()[2];
    const glm::vec2 car_forward = -glm::vec2(z.x, z.z);
    const glm::vec2 agent_forward(agent.flat_forward().x, agent.flat_forward().z);
    const float len = glm::length(car_forward);
    // For unit headings, below -0.5 means more than 120 degrees apart: head-on gives -1, crossing
    // gives 0 and queueing behind gives 1.
    return len > 1e-4f && glm::dot(car_forward / len, agent_forward) < -0.5f;
}

// --- the physics step ---

void DistrictTraffic::_physics_process(double delta) {
    if (!graph || !player()) return;
    clock_ += delta;
    spawns_left_ = SPAWNS_PER_FRAME;
    const double fraction = fraction_();

    // Runs over the slots and not the agent list, because recycling changes that list during the
    // loop.
    for (Slot& slot : slots_) {
        if (!slot.active) continue;
        TrafficAgent* agent = slot.agent;
        agent->speed_scale = congestion->speed_factor(agent->global_position(), fraction);
        if (ground_distance_to_player_(agent->global_position()) > KEEP_RADIUS_M) {
            // The slot may hold a fresh agent now, so the remaining checks wait for the next step.
            recycle_(slot, fraction);
            continue;
        }
        // extend_ runs only when the route is short and the waiting time is over; a failure sets
        // the next time, so the search is not repeated every step.
        if (agent->route_remaining_m(EXTEND_AHEAD_M) < EXTEND_AHEAD_M && clock_ >= slot.extend_retry_at &&
            !extend_(slot))
            slot.extend_retry_at = clock_ + SPAWN_RETRY_S;
        // The lower of the two speeds counts. Waiting behind an obstacle or being paused is not
        // being stuck and resets the timer.
        if (std::min(agent->speed, agent->real_speed) < STUCK_SPEED_MPS && !agent->has_obstacle_ahead() &&
            !agent->is_paused()) {
            slot.still_s += delta;
            if (slot.still_s >= STUCK_LIMIT_S) {
                recycle_(slot, fraction);
                continue;
            }
        } else {
            slot.still_s = 0.0;
        }
        // The car's recovery hops blink the face-off out for a moment: the time only decays then.
        slot.face_off_s = face_off_(*agent) ? slot.face_off_s + delta : std::max(0.0, slot.face_off_s - 2.0 * delta);
        // Time spent face to face drains twice as fast as it builds up: one second of it is gone
        // after half a second apart.
        if (slot.face_off_s >= STUCK_LIMIT_S) recycle_(slot, fraction);
    }

    balance_timer_ += delta;
    if (balance_timer_ >= BALANCE_PERIOD_S) {
        balance_timer_ = 0.0;
        target_ = target_count(fraction);
        // One agent over the target is tolerated, so the count does not flutter. With a target of
        // 20, a count of 22 retires one, and only one per period.
        if (active_count() > target_ + 1) retire_farthest_();
    }

    if (active_count() < target_ && spawns_left_ > 0 && clock_ >= spawn_retry_at_) {
        while (active_count() < target_ && spawns_left_ > 0) {
            auto free_slot = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.active; });
            // A raised density can ask for more agents than there are slots.
            if (free_slot == slots_.end()) break;
            if (!spawn_into_(*free_slot, SpawnKind::LATER, fraction)) {
                // Another slot would search the same surroundings, so all filling pauses for a
                // while after a failure.
                spawn_retry_at_ = clock_ + SPAWN_RETRY_S;
                break;
            }
        }
    }
}

} // namespace korvane
