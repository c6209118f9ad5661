// DistrictBuilder: poses for the spawn, for places and for graph nodes, each moved onto the
// right-hand lane of the road it faces along.

#include <cmath>

#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/world/district/district_builder.h"

namespace korvane {

// Finds the neighbour whose edge runs most nearly along `direction` and turns that edge's width
// into the offset. The default lane stands in when there is no graph or node, no usable neighbour,
// or no edge with a positive width.
double DistrictBuilder::lane_offset_(int64_t node, const glm::vec3& direction) const {
    if (!graph || !graph->has_node(node)) return DistrictGraph::DEFAULT_LANE_M;
    const glm::vec3 here = graph->positions[size_t(node)];
    const glm::vec2 dir(direction.x, direction.z);
    int64_t best = -1;
    double best_dot = -1.0;
    for (int32_t n : graph->neighbors[size_t(node)]) {
        const glm::vec3 there = graph->positions[size_t(n)];
        const glm::vec2 g(there.x - here.x, there.z - here.z);
        const double len = glm::length(g);
        // A neighbour at the same horizontal spot gives no direction, and dividing by its length
        // would spoil the comparison.
        if (len < 0.01) continue;
        // The absolute value lets a road running behind count as much as one ahead: facing (0, -1)
        // with a neighbour at (0, 10), the dot is -10 / 10 = -1 and scores 1.
        const double dot = std::abs(double(glm::dot(g, dir)) / len);
        if (dot > best_dot) {
            best_dot = dot;
            best = n;
        }
    }
    if (best < 0) return DistrictGraph::DEFAULT_LANE_M;
    const std::optional<DistrictGraph::EdgeInfo> info = graph->edge_info(node, best);
    // Written as a negated test so that a NaN width also falls back to the default.
    if (!info || !(info->width_m > 0.0)) return DistrictGraph::DEFAULT_LANE_M;
    return DistrictGraph::lane_offset_for_width(info->width_m);
}

DistrictBuilder::Pose DistrictBuilder::spawn_pose() const {
    if (!data) return {};
    const SpawnRecord& s = data->spawn;
    const double yaw = s.yaw_deg * M_PI / 180.0;
    // Yaw 0 faces -Z with +X on the right. At 90 degrees forward is (-1, 0, 0) and right is (0, 0,
    // -1).
    const glm::vec3 forward(float(-std::sin(yaw)), 0.f, float(-std::cos(yaw)));
    const glm::vec3 right(float(std::cos(yaw)), 0.f, float(-std::sin(yaw)));
    const glm::vec3 pos = glm::vec3(float(s.x), SPAWN_Y, float(s.z)) + right * float(lane_offset_(s.node, forward));
    return {pos, yaw};
}

int64_t DistrictBuilder::place_access_node(const std::string& id) const {
    if (!data) return -1;
    // The first match by id or landmark wins. The empty check keeps an empty `id` from matching a
    // place merely because it has no landmark.
    for (const PlaceRecord& p : data->places)
        if (p.id == id || (!p.landmark.empty() && p.landmark == id)) return p.access_node;
    return -1;
}

DistrictBuilder::Pose DistrictBuilder::node_pose(int64_t node) const {
    if (node < 0 || !graph || !graph->has_node(node)) return {};
    const glm::vec3 here = graph->positions[size_t(node)];
    glm::vec2 heading(0.f, -1.f);
    double far = -1.0;
    // The heading follows the horizontally longest edge, and on a tie the earlier neighbour stays.
    // A node without usable neighbours keeps the -Z heading.
    for (int32_t n : graph->neighbors[size_t(node)]) {
        const glm::vec3 there = graph->positions[size_t(n)];
        const glm::vec2 g(there.x - here.x, there.z - here.z);
        const double len = glm::length(g);
        if (len > far && len > 0.0) {
            far = len;
            heading = g / float(len);
        }
    }
    // Inverts forward = (-sin yaw, -cos yaw): a heading of (1, 0) gives -90 degrees, whose
    // right-hand side is +Z.
    const double yaw = std::atan2(-double(heading.x), -double(heading.y));
    const glm::vec3 right(float(std::cos(yaw)), 0.f, float(-std::sin(yaw)));
    const float lane = float(lane_offset_(node, {heading.x, 0.f, heading.y}));
    return {glm::vec3(here.x, here.y + SPAWN_Y, here.z) + right * lane, yaw};
}

DistrictBuilder::Pose DistrictBuilder::place_pose(const std::string& id) const {
    // An unknown id becomes node -1, for which node_pose returns a default pose.
    return node_pose(place_access_node(id));
}

} // namespace korvane
