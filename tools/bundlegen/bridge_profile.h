#pragma once
// The heights of the road graph's nodes. Streets lie on the ground (0 m); a bridge rises from
// each of its heads (the nodes where it meets a street, or where it leaves the district) at
// a steady ramp grade until it reaches its deck height, and stays there across the river.
// Heights follow the ground distance along the bridge's own edges from the nearest head.

#include <vector>

#include "tools/bundlegen/road_network.h"

namespace korvane::bundlegen {

class BridgeProfile {
public:
    static constexpr double DECK_HEIGHT_M = 8.0;
    static constexpr double RAMP_GRADE = 0.06; // metres of rise per metre along the bridge

    // One height per node of `roads` (metres).
    static std::vector<double> node_heights(const RoadNetwork& roads);
};

} // namespace korvane::bundlegen
