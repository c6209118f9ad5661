/*
 * Turns bottleneck records into speed factors for points and time factors for routes. The builder
 * drops unusable records, clamps the rest and tracks the lowest factor; the queries then only
 * read. Both go through factor_at_, and route_factor averages its inverse along the path.
 */
#include "src/district/congestion_model.h"

#include <algorithm>
#include <cmath>

#include "src/core/road_graph.h"
#include "src/district/district_data.h"

namespace korvane {

namespace {

double smoothstep01(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

std::shared_ptr<CongestionModel> CongestionModel::from_data(const std::shared_ptr<const DistrictData>& d) {
    if (!d) return std::make_shared<CongestionModel>();
    return from_bottlenecks(d->bottlenecks);
}

std::shared_ptr<CongestionModel> CongestionModel::from_bottlenecks(const std::vector<BottleneckRecord>& list) {
    auto model = std::make_shared<CongestionModel>();
    for (const BottleneckRecord& b : list) {
        // The negated test also drops a NaN radius, and it keeps the division by the radius in
        // factor_at_ valid.
        if (!(b.radius_m > 0.0)) continue;
        Item item;
        item.x = b.x;
        item.z = b.z;
        item.radius = b.radius_m;
        item.peak = b.peak;
        // The lower bound keeps every factor above zero, so 1 / factor stays finite in
        // route_factor.
        item.min_factor = std::clamp(b.min_factor, MIN_FACTOR_FLOOR, 1.0);
        model->floor_ = std::min(model->floor_, item.min_factor);
        model->items_.push_back(item);
    }
    return model;
}

double CongestionModel::factor_at_(double x, double z, double f) const {
    double product = 1.0;
    for (const Item& it : items_) {
        const double d = std::hypot(x - it.x, z - it.z);
        if (!(d < it.radius)) continue;
        const double closeness = 1.0 - smoothstep01(d / it.radius);
        const double u = (f - it.peak) / BELL_WIDTH;
        const double bell = std::exp(-(u * u));
        // At its peak moment, a min_factor of 0.4 gives 0.4 at the centre and 0.7 halfway to the
        // rim.
        product *= 1.0 - (1.0 - it.min_factor) * bell * closeness;
    }
    // Overlapping discs multiply, but never below the worst single one: two factors of 0.5 give
    // 0.25, raised to 0.5.
    return std::clamp(product, floor_, 1.0);
}

double CongestionModel::speed_factor(const glm::vec3& pos, double shift_fraction) const {
    return factor_at_(double(pos.x), double(pos.z), shift_fraction);
}

double CongestionModel::route_factor(const std::vector<int32_t>& path, const RoadGraph* graph,
                                     double shift_fraction) const {
    if (items_.empty() || !graph) return 1.0;
    double weighted = 0.0;
    double total = 0.0;
    bool have_prev = false;
    glm::dvec3 prev(0.0);
    double prev_slow = 1.0;
    for (int32_t id : path) {
        // prev is left alone here, so the known nodes on either side of a skipped id are joined by
        // a straight line.
        if (!graph->has_node(id)) continue;
        const glm::dvec3 p(graph->positions[size_t(id)]);
        const double slow = 1.0 / factor_at_(p.x, p.z, shift_fraction);
        if (have_prev) {
            const glm::dvec3 step = p - prev;
            const double len = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
            // A 60 m link becomes 3 pieces of 20 m. The minimum of 1 keeps a zero-length link from
            // dividing by zero.
            const int n = std::max(1, int(std::ceil(len / SAMPLE_STEP_M)));
            const double piece = len / double(n);
            double a = prev_slow;
            for (int k = 1; k <= n; ++k) {
                double b = slow;
                if (k < n) {
                    const double t = double(k) / double(n);
                    b = 1.0 / factor_at_(prev.x + step.x * t, prev.z + step.z * t, shift_fraction);
                }
                // Trapezoid rule: the mean slowness of the piece's two ends, weighted by its
                // length.
                weighted += piece * 0.5 * (a + b);
                total += piece;
                a = b;
            }
        }
        prev = p;
        prev_slow = slow;
        have_prev = true;
    }
    if (!have_prev) return 1.0;
    // A single node, or nodes all at one spot, leave no length to average over, so the last node's
    // slowness stands.
    if (!(total > 0.0)) return std::max(1.0, prev_slow);
    return std::max(1.0, weighted / total);
}

} // namespace korvane
