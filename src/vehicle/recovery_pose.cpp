/*
 * Finds the road edge nearest to the car in the flat x-z plane and builds a pose beside it.
 * compute() first fills a fallback pose from the car's own position and heading, then scans the
 * edges for the closest point, keeping its height and the edge's direction. Last it turns that
 * direction to suit the heading and shifts the point to the right.
 */
#include "src/vehicle/recovery_pose.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "src/core/road_graph.h"

namespace korvane {

double RecoveryPose::yaw_of(const glm::vec3& d) { return std::atan2(-double(d.x), -double(d.z)); }

RecoveryPose RecoveryPose::compute(const RoadGraph* graph, bool district, const glm::vec3& position,
                                   const glm::vec3& heading) {
    RecoveryPose pose;
    pose.position = {position.x, float(POSE_HEIGHT_M), position.z};
    pose.yaw = yaw_of(heading);
    if (graph == nullptr) return pose;

    const double px = position.x;
    const double pz = position.z;
    double best_d2 = std::numeric_limits<double>::infinity();
    double qx = 0.0, qz = 0.0, qy = 0.0, dx = 0.0, dz = 0.0;
    bool found = false;

    std::vector<int32_t> ids = graph->node_ids();
    // With sorted ids and the strict comparison below, a tie between edges from different start
    // nodes goes to the lower id, whatever order node_ids() gives.
    std::sort(ids.begin(), ids.end());
    const auto& pos = graph->positions;
    for (int32_t a : ids) {
        if (a < 0 || size_t(a) >= pos.size() || size_t(a) >= graph->neighbors.size()) continue;
        for (int32_t b : graph->neighbors[size_t(a)]) {
            // An edge listed at both ends is measured once, from its lower id; self-loops drop
            // out.
            if (b <= a || size_t(b) >= pos.size()) continue;
            const glm::dvec3 pa(pos[size_t(a)]);
            const glm::dvec3 pb(pos[size_t(b)]);
            const double ex = pb.x - pa.x;
            const double ez = pb.z - pa.z;
            const double len2 = ex * ex + ez * ez;
            // An edge under 1 cm long on the flat has no dependable direction, and a zero length
            // would divide by zero.
            if (len2 < 0.01 * 0.01) continue;
            // The clamp keeps the point on the edge: from x = 0 to x = 10 with the car at x = 14,
            // 1.4 becomes 1, the end node.
            const double t = std::clamp(((px - pa.x) * ex + (pz - pa.z) * ez) / len2, 0.0, 1.0);
            const double cx = pa.x + ex * t;
            const double cz = pa.z + ez * t;
            const double d2 = (cx - px) * (cx - px) + (cz - pz) * (cz - pz);
            if (d2 < best_d2) {
                best_d2 = d2;
                found = true;
                qx = cx;
                qz = cz;
                qy = pa.y + (pb.y - pa.y) * t;
                const double len = std::sqrt(len2);
                dx = ex / len;
                dz = ez / len;
            }
        }
    }
    if (!found) return pose;

    if (dx * heading.x + dz * heading.z < 0.0) {
        dx = -dx;
        dz = -dz;
    }
    // The right of a flat direction d is (-d.z, 0, d.x).
    const double rx = -dz;
    const double rz = dx;
    double y = POSE_HEIGHT_M;
    if (district && std::sqrt(best_d2) <= RECOVER_ROAD_HEIGHT_RADIUS_M) y = qy + POSE_HEIGHT_M;
    // Facing (0, 0, -1), the right is (1, 0, 0), so the car lands 2.5 m towards +x.
    pose.position = {float(qx + rx * RECOVER_LANE_M), float(y), float(qz + rz * RECOVER_LANE_M)};
    pose.yaw = yaw_of(glm::vec3(float(dx), 0.f, float(dz)));
    return pose;
}

} // namespace korvane
