// DistrictOfferGenerator: construction, one call, the destination draw and the offer.
// The search itself is in district_offer_search.cpp.

#include "src/district/district_offer_generator.h"

#include <algorithm>
#include <cmath>

#include "src/core/strings.h"
#include "src/core/tariff_fare.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_visits.h"
#include "src/district/passenger_profile.h"
#include "src/district/route_planner.h"

namespace korvane {

// Sets up two random streams from one seed, so the zone decision in generate takes nothing from
// rng_. Each catalog place is then paired with its name and district label, which spares later
// offers those lookups.
DistrictOfferGenerator::DistrictOfferGenerator(std::shared_ptr<const DistrictGraph> graph,
                                               std::shared_ptr<const PlaceCatalog> catalog, TariffConfig tariff,
                                               int64_t seed, std::shared_ptr<const CongestionModel> congestion,
                                               std::shared_ptr<DemandZones> demand,
                                               std::optional<ServiceRanges> ranges_in,
                                               std::shared_ptr<const DistrictVisits> visits_in)
    : ranges(ranges_in.value_or(ServiceRanges::shift_002())), visits(std::move(visits_in)), graph_(std::move(graph)),
      road_(graph_), tariff_(std::move(tariff)), congestion_(std::move(congestion)), demand_(std::move(demand)),
      rng_(uint64_t(seed)), zone_rng_(uint64_t(seed) ^ ZONE_SEED_SALT), seed_(seed),
      names_(Strings::passenger_names()) {
    // Without a catalog or graph the entry lists stay empty; generate tests graph_ again for
    // itself.
    if (!catalog || !graph_) return;
    std::unordered_map<std::string, std::string> labels;
    // The label of a district is looked up once and reused for its other places.
    auto entry = [&](const PlacePtr& rec, bool spot) {
        auto it = labels.find(rec->district);
        if (it == labels.end())
            it = labels.emplace(rec->district, DistrictData::label_text(graph_->district.get(), rec->district)).first;
        return Entry{rec, catalog->name_of(rec->id), it->second, spot};
    };
    for (const PlacePtr& p : catalog->all())
        places_.push_back(entry(p, false));
    for (const PlacePtr& p : catalog->spots())
        spots_.push_back(entry(p, true));
}

// Searches from the node nearest the car, widens once if trips are scarce, then draws a
// destination and has build_ fill in the offer. Gives null without a graph, a valid car node or a
// choice.
std::shared_ptr<RideOffer> DistrictOfferGenerator::generate(const glm::vec3& car_pos, double shift_fraction,
                                                            double demand_time_s) {
    // A negative demand time means it is derived from the shift: a fraction of 0.25 gives a
    // quarter of shift_duration_s. The result is kept in a member because build_ reads it for the
    // demand multiplier.
    demand_time_s_ = demand_time_s < 0.0 ? std::clamp(shift_fraction, 0.0, 1.0) * shift_duration_s : demand_time_s;
    if (!graph_) return nullptr;
    const int32_t car_node = graph_->nearest_node(car_pos);
    if (!valid_node_(*graph_, car_node)) return nullptr;
    // Drawn once per call, so the normal and the widened search work with the same decision.
    const bool zone_first = demand_ && zone_rng_.randf() < ZONE_OFFER_SHARE;

    double s = 1.0;
    Search found = search_(car_node, 1.0, zone_first);
    if (found.trips < RideOffer::MIN_DISTRICT_TRIPS) {
        Search wide = search_(car_node, RideOffer::DISTRICT_WIDEN_FACTOR, zone_first);
        // The wide result replaces the first one only if it has a choice. Otherwise a thin first
        // result is still used, and s stays 1 so that its routes are judged by the normal range.
        if (wide.choice) {
            found = std::move(wide);
            s = RideOffer::DISTRICT_WIDEN_FACTOR;
        }
    }
    if (!found.choice) return nullptr;
    Choice& choice = *found.choice;
    const std::string& pickup_district = choice.pickup->rec->district;

    // An empty route tells build_ to take the path from the search tree.
    if (!ranges.priced_by_planner) {
        const Entry* dest = choice.group[draw_index_(choice.group, pickup_district)];
        return build_(choice, *dest, {}, car_node, shift_fraction);
    }
    // A copy, since rejected destinations are erased from it while choice.group stays whole.
    std::vector<const Entry*> pool = choice.group;
    for (int draw = 0;; ++draw) {
        const size_t i = draw_index_(pool, pickup_district);
        const Entry* q = pool[i];
        std::vector<int32_t> route = RoutePlanner::plan(road_, choice.source, q->rec->access_node);
        // A route outside the range costs its destination its place in the pool, and another is
        // drawn. The last destination left, or the one drawn when MAX_REDRAWS is reached, is taken
        // whatever its length, so a found choice still leads to an offer.
        if (draw >= MAX_REDRAWS || pool.size() == 1 || planned_in_range_(route, s))
            return build_(choice, *q, std::move(route), car_node, shift_fraction);
        pool.erase(pool.begin() + std::ptrdiff_t(i));
    }
}

// Picks an index with probability proportional to weight; the pool must not be empty. Say the
// cross-district weight is 0.5 and the unvisited weight 2: a local visited place, a visited one
// elsewhere and an unvisited one elsewhere weigh 1, 0.5 and 1. With u = 1.2 the running sum passes
// it at 1.5, so the second is picked.
size_t DistrictOfferGenerator::draw_index_(const std::vector<const Entry*>& pool, const std::string& pickup_district) {
    const bool use_visits = visits != nullptr;
    const bool weighted = ranges.cross_district_weight != 1.0 || (use_visits && ranges.unvisited_weight != 1.0);
    if (weighted) {
        std::vector<double> weights;
        weights.reserve(pool.size());
        double total = 0.0;
        for (const Entry* q : pool) {
            double w = 1.0;
            if (q->rec->district != pickup_district) w *= ranges.cross_district_weight;
            if (use_visits && !visits->visited(q->rec->district)) w *= ranges.unvisited_weight;
            // Negative and NaN weights count as zero, so they cannot spoil the running sum.
            if (!(w > 0.0)) w = 0.0;
            weights.push_back(w);
            total += w;
        }
        if (total > 0.0) {
            const double u = rng_.randf() * total;
            double running = 0.0;
            for (size_t i = 0; i < weights.size(); ++i) {
                running += weights[i];
                // Strictly greater, so an entry of weight zero is not picked here even when u is
                // 0.
                if (running > u) return i;
            }
            // Reached only if u is not below the final sum, for instance through rounding.
            return pool.size() - 1;
        }
    }
    // Equal chances when no weight applies, and also when every weight came out as zero.
    return size_t(rng_.randi_range(0, int64_t(pool.size()) - 1));
}

// Judges the planned length, both limits included. The scale s loosens both ends: with s = 2, a
// range of 500 to 3000 m becomes 250 to 6000 m. Enough bridge on the route switches to the
// separate upper limit, while the lower one stays the same.
bool DistrictOfferGenerator::planned_in_range_(const std::vector<int32_t>& route, double s) const {
    if (route.empty()) return false;
    const double len = RoutePlanner::length(road_, route);
    const double limit = path_bridge_m_(route) >= ranges.bridge_min_m ? ranges.route_max_bridge_m : ranges.route_max_m;
    return len >= ranges.route_min_m / s && len <= limit * s;
}

std::shared_ptr<RideOffer> DistrictOfferGenerator::build_(Choice& choice, const Entry& dest,
                                                          std::vector<int32_t> planned, int32_t car_node,
                                                          double shift_fraction) {
    const Entry& pickup = *choice.pickup;
    const int32_t dest_node = int32_t(dest.rec->access_node);
    auto offer = std::make_shared<RideOffer>();

    // The planner reaches whatever the search tree reached, so an empty plan would mean
    // a broken graph; the tree's path stands in rather than an empty route.
    if (!planned.empty()) {
        offer->route_nodes = std::move(planned);
        offer->route_len_m = RoutePlanner::length(road_, offer->route_nodes);
        offer->uses_bridge = path_bridge_m_(offer->route_nodes) >= ranges.bridge_min_m;
    } else {
        // This is also the normal branch when priced_by_planner is off. Parents lead from the
        // destination back to the source, hence the reverse afterwards.
        for (int32_t v = dest_node;;) {
            offer->route_nodes.push_back(v);
            if (v == choice.source) break;
            const auto up = choice.tree.parent.find(v);
            if (up == choice.tree.parent.end()) break;
            v = up->second;
        }
        std::reverse(offer->route_nodes.begin(), offer->route_nodes.end());
        // The tree's own distance belongs to the path just walked. at() throws if the search never
        // settled the destination.
        offer->route_len_m = choice.tree.dist.at(dest_node);
        offer->uses_bridge =
            tree_bridge_m_(dest_node, choice.source, choice.tree, choice.bridge_memo) >= ranges.bridge_min_m;
    }
    // Congestion can raise the par factor but not bring it below 1.
    offer->par_factor =
        congestion_ ? std::max(1.0, congestion_->route_factor(offer->route_nodes, graph_.get(), shift_fraction)) : 1.0;
    if (demand_) {
        const glm::vec3 pos(float(pickup.rec->x), 0.f, float(pickup.rec->z));
        // The upper bound is itself kept at 1 or more, because std::clamp is undefined when its
        // bounds cross. A cap of 0.8 therefore gives a multiplier of exactly 1.
        offer->demand_multiplier =
            std::clamp(demand_->multiplier_at(pos, demand_time_s_), 1.0, std::max(tariff_.demand_cap, 1.0));
    }

    // Taken only once an offer is being built, so calls that return null use up no id.
    offer->id = next_id_++;
    offer->passenger_name = names_.next(rng_);
    offer->pickup_node = choice.source;
    offer->dest_node = dest_node;
    offer->pickup_place = pickup.rec->id;
    offer->dest_place = dest.rec->id;
    // Despite the field names, these hold the catalog names of the two places.
    offer->pickup_street = pickup.name;
    offer->dest_street = dest.name;
    offer->pickup_label = pickup.label;
    offer->dest_label = dest.label;
    offer->pickup_district = pickup.rec->district;
    offer->dest_district = dest.rec->district;
    offer->approach_m = choice.approach_m;
    // The fee follows the approach distance of the search, even where the pickup time below uses a
    // planned route.
    offer->approach_fee = TariffFare::approach_fee(tariff_, choice.approach_m);
    // Needs the route length, par factor and demand multiplier, so it must come after the steps
    // that set them.
    offer->est_fare = TariffFare::fare_est(tariff_, offer->route_len_m, offer->par_factor, offer->demand_multiplier);
    offer->est_trip_s = TariffFare::par_time_s(offer->route_len_m, offer->par_factor);
    double pickup_m = choice.approach_m;
    if (ranges.priced_by_planner) {
        // With planner pricing the pickup time follows the planned drive from the car's node. If
        // no plan is found, the distance from the search stands.
        const std::vector<int32_t> approach = RoutePlanner::plan(road_, car_node, choice.source);
        if (!approach.empty()) pickup_m = RoutePlanner::length(road_, approach);
    }
    offer->est_pickup_s = pickup_m / Tunables::PAR_SPEED_MPS;
    offer->ttl = Tunables::OFFER_TTL_S;
    // Drawn from the seed and the offer id instead of rng_, so the id must be set by now.
    const PassengerProfile profile = PassengerProfile::draw(seed_, offer->id);
    offer->profile_badge = profile.badge;
    offer->payment = profile.payment;
    offer->late_delay_s = profile.late_delay_s;

    // Recorded only for an offer that was built; a call that returns null leaves the previous pair
    // as it was.
    has_previous_ = true;
    prev_pickup_id_ = offer->pickup_place;
    prev_dest_id_ = offer->dest_place;
    prev_pickup_name_ = offer->pickup_street;
    prev_dest_name_ = offer->dest_street;
    return offer;
}

} // namespace korvane
