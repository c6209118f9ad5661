#pragma once
// The car's link to the live session singleton, looked up on every call: with no
// GameState nothing is reported, there is no road graph and the brand is the defaults.

#include "src/vehicle/car_session_link.h"

namespace korvane {

class GameStateLink : public CarSessionLink {
public:
    void report_vehicle(const glm::vec3& position, double speed, double delta) override;
    void report_impact(double speed_loss) override;
    void report_hard_brake() override;
    std::shared_ptr<const RoadGraph> road_graph() const override;
    bool is_district() const override;
    BrandConfig brand() const override;
};

} // namespace korvane
