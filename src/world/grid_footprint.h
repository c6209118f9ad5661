#pragma once
// The ground footprint of one building or market stall of the grid town, written by the
// grid builder in placement order and read by the roadside crowd.

#include <string>

#include <glm/vec2.hpp>

namespace korvane {

struct GridFootprint {
    std::string model;     // model name ("building_a", "market_stall", ...)
    glm::vec2 center{0.f}; // world x and z of the footprint's centre, metres
    glm::vec2 half{0.f};   // half the footprint's size along x and along z
    int lot = -1;          // index of the lot in WorldBuilder::lots
};

} // namespace korvane
