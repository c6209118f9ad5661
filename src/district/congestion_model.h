#pragma once
// How much slower than free flow traffic is at a place and a moment of the evening.
// Each bottleneck slows a disc of roads, most at its centre and not at all at its rim,
// and most at its peak moment, fading before and after along a bell curve.
// Speed factor 1 is free flow; the jam level of a place is 1 minus its speed factor.
//
// Read-only once built: safe to read from several threads at once.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "src/district/district_records.h"

namespace korvane {

class DistrictData;
class RoadGraph;

class CongestionModel {
public:
    static constexpr double BELL_WIDTH = 0.18;
    static constexpr double MIN_FACTOR_FLOOR = 0.05;
    static constexpr double SAMPLE_STEP_M = 25.0;

    struct Item {
        double x = 0.0;
        double z = 0.0;
        double radius = 0.0;
        double peak = 0.5;
        double min_factor = 1.0;
    };

    // A model without bottlenecks: factor 1 everywhere.
    CongestionModel() = default;
    // The bundle's bottlenecks; an empty model without a bundle.
    static std::shared_ptr<CongestionModel> from_data(const std::shared_ptr<const DistrictData>& d);
    // Bottlenecks of radius 0 or less are passed over; min_factor is kept in 0.05 .. 1.
    static std::shared_ptr<CongestionModel> from_bottlenecks(const std::vector<BottleneckRecord>& list);

    // The speed factor at a position (x and z count) and evening fraction, floor .. 1.
    // Allocates nothing.
    double speed_factor(const glm::vec3& pos, double shift_fraction) const;
    // How much longer than par a drive along the node path takes, at least 1. Ids the
    // graph does not hold are passed over; 1 without a graph or bottlenecks.
    double route_factor(const std::vector<int32_t>& path, const RoadGraph* graph, double shift_fraction) const;

    const std::vector<Item>& items() const { return items_; }
    // The smallest min_factor of the items; 1 without items.
    double floor() const { return floor_; }

private:
    double factor_at_(double x, double z, double shift_fraction) const;

    std::vector<Item> items_;
    double floor_ = 1.0;
};

} // namespace korvane
