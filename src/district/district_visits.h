#pragma once
// The log of one open session in a district world: the districts the car entered, in
// the order of first entry, and the metres it drove in the ground plane. The car is in
// the district of the place nearest to it; one district sample is taken per second of
// reported time, and a step longer than VISIT_TELEPORT_M (the car was put elsewhere)
// is not counted as driven.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace korvane {

class PlaceCatalog;

class DistrictVisits {
public:
    // District ids, each once, in the order first found.
    std::vector<std::string> order;
    double distance_m = 0.0;

    // Keeps the catalogue and resets the log.
    void setup(std::shared_ptr<const PlaceCatalog> catalog);
    void reset();
    // The district of the place nearest to pos (street spots do not count); empty without
    // a catalogue or without places.
    std::string district_at(const glm::vec3& pos) const;
    // One report of the car's position and of the time step in seconds.
    void update(const glm::vec3& pos, double delta);

    // Whether the district is in `order`.
    bool visited(const std::string& district_id) const;

private:
    std::shared_ptr<const PlaceCatalog> catalog_;
    double accumulator_s_ = 0.0;
    glm::vec3 last_pos_{0.f};
    bool has_last_ = false;
};

} // namespace korvane
