#pragma once
// What the car tells the session and reads from it. The car reaches the live session
// through GameStateLink by default; a scene run without a session simply reports to no
// one. Tests and harnesses may install their own link.

#include <memory>

#include <glm/vec3.hpp>

#include "src/core/brand_config.h"

namespace korvane {

class RoadGraph;

class CarSessionLink {
public:
    virtual ~CarSessionLink() = default;
    virtual void report_vehicle(const glm::vec3& position, double speed, double delta) = 0;
    virtual void report_impact(double speed_loss) = 0;
    virtual void report_hard_brake() = 0;
    // The world's road graph, or null.
    virtual std::shared_ptr<const RoadGraph> road_graph() const = 0;
    // The road graph is a district graph (recovery then follows the road's height).
    virtual bool is_district() const = 0;
    // The active brand record (the defaults without a session).
    virtual BrandConfig brand() const = 0;
};

} // namespace korvane
