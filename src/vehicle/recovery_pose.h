#pragma once
// Where a stuck or overturned car is set down: on the right-hand lane of the nearest
// road edge, facing along it in whichever direction is closer to the car's heading.

#include <glm/vec3.hpp>

namespace korvane {

class RoadGraph;

struct RecoveryPose {
    static constexpr double RECOVER_LANE_M = 2.5;                // offset right of the centre line
    static constexpr double RECOVER_ROAD_HEIGHT_RADIUS_M = 15.0; // district roads: take their height
    static constexpr double POSE_HEIGHT_M = 0.05;                // above the ground or the road

    glm::vec3 position{0.f};
    double yaw = 0.0; // about +y; 0 faces -z

    // heading: the car's flat heading (unit, y = 0). Without a graph (or without any usable
    // edge) the car stays where it is, set down at the pose height, facing its heading.
    static RecoveryPose compute(const RoadGraph* graph, bool district, const glm::vec3& position,
                                const glm::vec3& heading);
    // The yaw that turns -z toward the flat direction d.
    static double yaw_of(const glm::vec3& d);
};

} // namespace korvane
