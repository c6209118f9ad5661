#pragma once
// Builds the district "douala_b" from the map data: the mapped arteries and bridges, the
// water, the landmarks, the procedural local streets, the places, the buildings and the
// traffic records. The same map data and seed always give the same district.

#include <cstdint>
#include <optional>
#include <string>

#include "tools/bundlegen/district_model.h"
#include "tools/bundlegen/map_data.h"

namespace korvane::bundlegen {

class DistrictGenerator {
public:
    static constexpr uint64_t DEFAULT_SEED = 20261106;
    // Central Douala on both banks of the Wouri.
    static constexpr double LON_MIN = 9.655, LON_MAX = 9.745, LAT_MIN = 4.020, LAT_MAX = 4.090;

    static std::optional<DistrictModel> generate(const MapData& map, uint64_t seed, std::string& error);

    // A street name as the game shows it: a trailing road number in brackets dropped.
    static std::string clean_street_name(const std::string& raw);
};

} // namespace korvane::bundlegen
