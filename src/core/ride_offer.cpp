/*
 * Checks an offer against the road graph and lists its problems as text. Offers with a pickup
 * place go through the district checks, the others through the grid checks with fixed limits. Both
 * run in stages: wrong endpoints end the check early, then an unreachable destination does, and
 * only after that are lengths compared. Problems within a stage are collected together, so one
 * call can report several.
 */
#include "src/core/ride_offer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "src/core/road_graph.h"
#include "src/core/service_ranges.h"

namespace korvane {

namespace {

// Tolerance in metres between a stored length and the one measured on the graph: 400.0 against
// 400.4 passes, 400.0 against 400.6 does not.
constexpr double LENGTH_MATCH_M = 0.5;

bool is_offer_node(const std::vector<int32_t>& offer_nodes, int64_t node) {
    // The binary search relies on offer_nodes being in ascending order. Both sides are compared as
    // 64-bit values, so a large node id is not narrowed into a false match.
    return std::binary_search(offer_nodes.begin(), offer_nodes.end(), node, [](int64_t a, int64_t b) { return a < b; });
}

bool is_place_node(const RoadGraph& graph, const std::vector<int32_t>& offer_nodes, int64_t node,
                   const std::string& place) {
    if (is_offer_node(offer_nodes, node)) return true;
    // A node that is not an offer node still counts when the place is named after it: node 42
    // needs the place "s_42". The graph must contain the node too.
    return graph.has_node(node) && place == kv::str_format("s_%lld", (long long)node);
}

std::vector<std::string> grid_errors(const RideOffer& o, const RoadGraph& graph, int64_t car_node) {
    std::vector<std::string> errors;
    const auto offer_nodes = graph.offer_nodes();
    if (o.pickup_node == o.dest_node) errors.push_back("pickup and destination are the same node");
    if (!is_offer_node(offer_nodes, o.pickup_node))
        errors.push_back(kv::str_format("pickup node %lld is not an offer node", (long long)o.pickup_node));
    if (!is_offer_node(offer_nodes, o.dest_node))
        errors.push_back(kv::str_format("destination node %lld is not an offer node", (long long)o.dest_node));
    // Path lookups below make sense only for two distinct, valid endpoints.
    if (!errors.empty()) return errors;

    auto path = graph.shortest_path(o.pickup_node, o.dest_node);
    if (path.empty()) return {"destination is not reachable from the pickup"};
    if (!RideOffer::is_route_len_valid(o.route_len_m))
        errors.push_back(kv::str_format("route_len_m %.1f is outside %.0f..%.0f", o.route_len_m,
                                        RideOffer::MIN_ROUTE_LEN_M, RideOffer::MAX_ROUTE_LEN_M));
    double graph_len = graph.path_length(path);
    // Written as a negated comparison so that a NaN length is reported instead of slipping
    // through; the range checks below use the same form.
    if (!(std::abs(o.route_len_m - graph_len) <= LENGTH_MATCH_M))
        errors.push_back(
            kv::str_format("route_len_m %.1f does not match the graph path length %.1f", o.route_len_m, graph_len));
    if (car_node >= 0) {
        double pickup_m = graph.path_length(graph.shortest_path(car_node, o.pickup_node));
        if (!RideOffer::is_pickup_dist_valid(pickup_m))
            errors.push_back(kv::str_format("pickup is %.1f m away, outside %.0f..%.0f", pickup_m,
                                            RideOffer::MIN_PICKUP_DIST_M, RideOffer::MAX_PICKUP_DIST_M));
    }
    return errors;
}

std::vector<std::string> district_errors(const RideOffer& o, const RoadGraph& graph, int64_t car_node,
                                         const ServiceRanges& ranges) {
    // Widens each window at both ends: minimums are divided by it and maximums multiplied, so with
    // 1.5 a window of 300 to 1000 m would accept 200 to 1500 m.
    const double w = RideOffer::DISTRICT_WIDEN_FACTOR;
    std::vector<std::string> errors;
    const auto offer_nodes = graph.offer_nodes();
    // Places and nodes are compared separately, since two differently named places can share one
    // access node.
    if (o.pickup_place == o.dest_place) errors.push_back("pickup and destination are the same place");
    if (o.pickup_node == o.dest_node) errors.push_back("pickup and destination are the same node");
    if (!is_place_node(graph, offer_nodes, o.pickup_node, o.pickup_place))
        errors.push_back(kv::str_format("pickup node %lld is not a place access node", (long long)o.pickup_node));
    if (!is_place_node(graph, offer_nodes, o.dest_node, o.dest_place))
        errors.push_back(kv::str_format("destination node %lld is not a place access node", (long long)o.dest_node));
    if (!errors.empty()) return errors;

    auto path = graph.shortest_path(o.pickup_node, o.dest_node);
    if (path.empty()) return {"destination is not reachable from the pickup"};

    double lo = ranges.route_min_m / w;
    // Only the upper limit depends on the bridge; the minimum is the same for both kinds of route.
    double hi = (o.uses_bridge ? ranges.route_max_bridge_m : ranges.route_max_m) * w;
    if (!(o.route_len_m >= lo && o.route_len_m <= hi))
        errors.push_back(kv::str_format("route_len_m %.1f is outside %.0f..%.0f", o.route_len_m, lo, hi));

    // A stored route is measured along its own nodes and need not be the shortest one. The
    // shortest path found above then serves only as the reachability test.
    if (!o.route_nodes.empty()) {
        double nodes_len = graph.path_length(o.route_nodes);
        if (!(std::abs(o.route_len_m - nodes_len) <= LENGTH_MATCH_M))
            errors.push_back(kv::str_format("route_len_m %.1f does not match the length of route_nodes %.1f",
                                            o.route_len_m, nodes_len));
        // A matching length alone would not show that the route belongs to this pickup and
        // destination.
        if (o.route_nodes.front() != o.pickup_node || o.route_nodes.back() != o.dest_node)
            errors.push_back("route_nodes do not run from the pickup node to the destination node");
    } else {
        double graph_len = graph.path_length(path);
        if (!(std::abs(o.route_len_m - graph_len) <= LENGTH_MATCH_M))
            errors.push_back(
                kv::str_format("route_len_m %.1f does not match the graph path length %.1f", o.route_len_m, graph_len));
    }

    if (car_node >= 0) {
        double pickup_m = graph.path_length(graph.shortest_path(car_node, o.pickup_node));
        double plo = ranges.pickup_min_m / w;
        double phi = ranges.pickup_max_m * w;
        if (!(pickup_m >= plo && pickup_m <= phi))
            errors.push_back(kv::str_format("pickup is %.1f m away, outside %.0f..%.0f", pickup_m, plo, phi));
        // The stored approach is tied to the car's node at the time, so checking with a different
        // car node can report a mismatch even for an offer that was consistent when made.
        if (!(std::abs(pickup_m - o.approach_m) <= LENGTH_MATCH_M))
            errors.push_back(
                kv::str_format("approach_m %.1f does not match the graph path length %.1f", o.approach_m, pickup_m));
    }
    return errors;
}

} // namespace

bool RideOffer::is_route_len_valid(double len_m) { return len_m >= MIN_ROUTE_LEN_M && len_m <= MAX_ROUTE_LEN_M; }

bool RideOffer::is_pickup_dist_valid(double dist_m) {
    return dist_m >= MIN_PICKUP_DIST_M && dist_m <= MAX_PICKUP_DIST_M;
}

std::vector<std::string> RideOffer::validation_errors(const RoadGraph& graph, int64_t car_node,
                                                      const ServiceRanges* ranges) const {
    if (!is_district()) return grid_errors(*this, graph, car_node);
    // The caller's ranges are only borrowed for the duration of the call.
    return district_errors(*this, graph, car_node, ranges ? *ranges : ServiceRanges::shift_002());
}

} // namespace korvane
