/*
 * Forwards each call from the car to the GameState singleton and keeps no pointer to it, so a
 * session may come or go between two calls.
 */
#include "src/vehicle/game_state_link.h"

#include "src/core/game_state.h"
#include "src/core/road_graph.h"

namespace korvane {

void GameStateLink::report_vehicle(const glm::vec3& position, double speed, double delta) {
    if (GameState* gs = GameState::instance()) gs->report_vehicle(position, speed, delta);
}

void GameStateLink::report_impact(double speed_loss) {
    if (GameState* gs = GameState::instance()) gs->report_impact(speed_loss);
}

void GameStateLink::report_hard_brake() {
    if (GameState* gs = GameState::instance()) gs->report_hard_brake();
}

std::shared_ptr<const RoadGraph> GameStateLink::road_graph() const {
    if (GameState* gs = GameState::instance()) return gs->road_graph();
    return nullptr;
}

bool GameStateLink::is_district() const {
    GameState* gs = GameState::instance();
    // False also for a session outside district mode; recovery then uses its fixed pose height.
    return gs != nullptr && gs->district_mode();
}

BrandConfig GameStateLink::brand() const {
    // Returned by value: the caller holds a copy and must ask again to see a later change.
    if (GameState* gs = GameState::instance()) return gs->brand;
    return BrandConfig{};
}

} // namespace korvane
