// DistrictOfferGenerator: the search for a pickup and its destinations, the pickup
// order and the bridge metres of trips.

#include <algorithm>
#include <cmath>

#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_offer_generator.h"

namespace korvane {

namespace {

double step_length(const RoadGraph& g, int32_t a, int32_t b) {
    const glm::dvec3 d = glm::dvec3(g.positions[size_t(a)]) - glm::dvec3(g.positions[size_t(b)]);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Null means the search did not reach the node within its distance limit. The pointer leads into
// r.dist, so it is good only while that result is alive and unchanged.
const double* find_dist(const DistrictGraph::SearchResult& r, int64_t node) {
    const auto it = r.dist.find(int32_t(node));
    return it == r.dist.end() ? nullptr : &it->second;
}

} // namespace

// Finds the first pickup in preference order that has a valid destination, and counts valid trips
// over the pickups it examines. An empty choice means no pickup had any. The entry pointers in the
// choice lead into places_ and spots_, so those lists must not change while it is in use.
DistrictOfferGenerator::Search DistrictOfferGenerator::search_(int32_t car_node, double s, bool zone_first) {
    const ServiceRanges& r = ranges;
    const DistrictGraph& g = *graph_;
    const auto from_car = g.dijkstra_within(car_node, r.pickup_max_m * s, false);
    const auto legal_car = g.dijkstra_within(car_node, r.pickup_max_m * s, true);
    // s widens the window at both ends: with s = 1.25, a 100 m minimum becomes 80 m and a 1000 m
    // maximum becomes 1250 m.
    const double lo = r.pickup_min_m / s, hi = r.pickup_max_m * s, near = r.pickup_near_m * s;

    auto candidates = [&](const std::vector<Entry>& list) {
        std::vector<Pickup> out;
        for (const Entry& e : list) {
            const int64_t node = e.rec->access_node;
            if (!valid_node_(g, node)) continue;
            const double* d = find_dist(from_car, node);
            if (!d || *d < lo || *d > hi) continue;
            out.push_back(Pickup{&e, *d, find_dist(legal_car, node) != nullptr, *d <= near});
        }
        return out;
    };
    std::vector<Pickup> places = candidates(places_);
    std::vector<Pickup> spots = candidates(spots_);
    // Shuffling comes before the zone split and the sort, so equal pickups end in random order and
    // rng_ is drawn from in the same way whether or not zones are preferred.
    PassengerNameBag::shuffle(places, rng_);
    PassengerNameBag::shuffle(spots, rng_);

    std::vector<Pickup> order;
    if (zone_first && demand_) {
        auto split = [&](const std::vector<Pickup>& list, std::vector<Pickup>& in, std::vector<Pickup>& out) {
            for (const Pickup& p : list) {
                // Zones are judged at demand_time_s_, which must already hold this call's time.
                const glm::vec3 pos(float(p.entry->rec->x), 0.f, float(p.entry->rec->z));
                (demand_->multiplier_at(pos, demand_time_s_) > 1.0 ? in : out).push_back(p);
            }
        };
        std::vector<Pickup> in_places, out_places, in_spots, out_spots;
        split(places, in_places, out_places);
        split(spots, in_spots, out_spots);
        order = order_pickups_(std::move(in_places), std::move(in_spots));
        const std::vector<Pickup> rest = order_pickups_(std::move(out_places), std::move(out_spots));
        // Zone membership outranks the whole sort key: even the worst pickup inside a zone is
        // tried before the best one outside.
        order.insert(order.end(), rest.begin(), rest.end());
    } else {
        order = order_pickups_(std::move(places), std::move(spots));
    }

    Search out;
    for (const Pickup& p : order) {
        const int32_t source = int32_t(p.entry->rec->access_node);
        auto tree = g.dijkstra_within(source, r.route_max_bridge_m * s, false);
        const auto legal = g.dijkstra_within(source, r.route_max_bridge_m * s, true);
        Memo memo;
        Destinations dests = destinations_(*p.entry, source, tree, legal, memo, s);
        // Adds every valid destination of this pickup, not just those in its best group.
        out.trips += dests.count;
        // Only the first pickup with destinations is kept; later rounds merely raise the trip
        // count. The memo moves along with its tree because its totals hold for that tree alone.
        if (!out.choice && !dests.group.empty()) {
            Choice c;
            c.pickup = p.entry;
            c.approach_m = p.dist_m;
            c.group = std::move(dests.group);
            c.tree = std::move(tree);
            c.bridge_memo = std::move(memo);
            c.source = source;
            out.choice = std::move(c);
        }
        if (out.choice && out.trips >= RideOffer::MIN_DISTRICT_TRIPS) break;
    }
    return out;
}

std::vector<DistrictOfferGenerator::Pickup> DistrictOfferGenerator::order_pickups_(std::vector<Pickup> places,
                                                                                   std::vector<Pickup> spots) const {
    // Places come before spots and each list keeps its shuffled order, so a stable sort
    // on the first three keys leaves the last two as they are.
    std::vector<Pickup> all = std::move(places);
    all.insert(all.end(), spots.begin(), spots.end());
    auto key = [this](const Pickup& p) {
        const bool stale = has_previous_ && p.entry->name == prev_pickup_name_;
        // Each weight exceeds the sum of those below it, so the keys compare in strict priority. A
        // just-seen name that is legal, near and a place scores 8 and still sorts after a fresh,
        // illegal, far spot at 4 + 2 + 1 = 7.
        return int(stale) * 8 + int(!p.legal) * 4 + int(!p.near) * 2 + int(p.entry->spot);
    };
    std::stable_sort(all.begin(), all.end(), [&](const Pickup& a, const Pickup& b) { return key(a) < key(b); });
    return all;
}

DistrictOfferGenerator::Destinations DistrictOfferGenerator::destinations_(const Entry& p, int32_t source,
                                                                           const DistrictGraph::SearchResult& tree,
                                                                           const DistrictGraph::SearchResult& legal,
                                                                           Memo& memo, double s) const {
    const ServiceRanges& r = ranges;
    const DistrictGraph& g = *graph_;
    const std::string& pid = p.rec->id;
    Destinations out;
    // One above the largest possible key, 8 + 4 + 2 + 1 = 15, so the first valid destination
    // always opens the group.
    int best = 16;
    for (const std::vector<Entry>* list : {&places_, &spots_}) {
        for (const Entry& q : *list) {
            const std::string& qid = q.rec->id;
            if (qid == pid) continue;
            // Bars the previous trip and its reverse by id. A repeated name is merely ranked
            // lower, further down.
            if (has_previous_ &&
                ((pid == prev_pickup_id_ && qid == prev_dest_id_) || (pid == prev_dest_id_ && qid == prev_pickup_id_)))
                continue;
            const int64_t node = q.rec->access_node;
            if (!valid_node_(g, node)) continue;
            const double* dp = find_dist(tree, node);
            if (!dp) continue;
            const double d = *dp;
            if (d < r.route_min_m / s) continue;
            // The distance test comes first, so the climb through the tree is spared for near
            // trips, which never count as bridge trips.
            const bool bridge =
                d > r.route_near_m * s && tree_bridge_m_(int32_t(node), source, tree, memo) >= r.bridge_min_m;
            if (d > r.route_max_m * s && !bridge) continue;
            const double limit = (bridge ? r.route_max_bridge_m : r.route_max_m) * s;
            const double* lp = find_dist(legal, node);
            // The one-way route may be longer than d, yet it must fit the same limit; being
            // reached by the legal search is not enough.
            const bool is_legal = lp && *lp <= limit;
            const bool near_or_bridge = d <= r.route_near_m * s || bridge;
            ++out.count;
            const bool stale = q.name == p.name || (has_previous_ && q.name == prev_dest_name_);
            const int key = int(stale) * 8 + int(!is_legal) * 4 + int(!near_or_bridge) * 2 + int(q.spot);
            // A better key discards the group gathered so far, and equal keys join it, so the
            // group ends up holding only the best-ranked destinations.
            if (key < best) {
                best = key;
                out.group.clear();
            }
            if (key == best) out.group.push_back(&q);
        }
    }
    return out;
}

bool DistrictOfferGenerator::is_bridge_step_(int32_t a, int32_t b) const {
    const int64_t e = graph_->edge_between(a, b);
    return e >= 0 && (graph_->district->edge_flags[size_t(e)] & DistrictGraph::FLAG_BRIDGE) != 0;
}

// Bridge metres on the tree path from source to node. Every node passed is stored in memo, so
// later calls on the same tree climb only to the first known node.
double DistrictOfferGenerator::tree_bridge_m_(int32_t node, int32_t source, const DistrictGraph::SearchResult& tree,
                                              Memo& memo) const {
    // Climb to a node whose total is known, then walk back down adding bridge steps.
    std::vector<int32_t> chain;
    int32_t v = node;
    double total = 0.0;
    for (;;) {
        if (const auto m = memo.find(v); m != memo.end()) {
            total = m->second;
            break;
        }
        const auto up = tree.parent.find(v);
        if (v == source || up == tree.parent.end()) {
            memo[v] = 0.0;
            break;
        }
        chain.push_back(v);
        v = up->second;
    }
    // v starts at the node whose total is known. For a path 1-2-3-4 from source 1 with an 80 m
    // bridge between 2 and 3, this stores 0 for 2 and 80 for 3 and 4; a later query for another
    // child of 3 starts from 80.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (is_bridge_step_(v, *it)) total += step_length(*graph_, v, *it);
        memo[*it] = total;
        v = *it;
    }
    return total;
}

// The same sum for an explicit node list, without a memo. Empty and single-node paths give 0.
double DistrictOfferGenerator::path_bridge_m_(const std::vector<int32_t>& path) const {
    double total = 0.0;
    for (size_t i = 1; i < path.size(); ++i)
        if (is_bridge_step_(path[i - 1], path[i])) total += step_length(*graph_, path[i - 1], path[i]);
    return total;
}

} // namespace korvane
