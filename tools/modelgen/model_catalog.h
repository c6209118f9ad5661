#pragma once
// ModelCatalog: every model the game asks the model library for, by name, with the recipe
// that builds it and its triangle budget. The budgets keep the whole set cheap on the
// software rasteriser: a traffic car stays under 600 triangles, street furniture that is
// instanced by the hundred under 250 (a palm under 150, a parasol under 60), a landmark
// under 4000.

#include <string>
#include <vector>

#include "tools/modelgen/glb_writer.h"

namespace korvane::modelgen {

struct ModelRecipe {
    const char* name;    // library name, the file is <name>.glb
    Model (*make)();     // builds the model
    int triangle_budget; // the most triangles the model may have
};

class ModelCatalog {
public:
    ModelCatalog() = delete;
    static const std::vector<ModelRecipe>& all();
};

// The recipes, by family (vehicle_models.cpp, building_models.cpp, street_models.cpp,
// landmark_models.cpp).
namespace vehicles {
Model car_player();
Model car_taxi();
Model car_traffic_a();
Model car_traffic_b();
Model car_traffic_c();
Model car_traffic_loaded();
Model truck_flatbed();
Model moto_taxi();
Model moto_taxi_duo();
Model moto_taxi_load();
} // namespace vehicles

namespace buildings {
Model building_a();
Model building_b();
Model building_c();
Model house_tin_a();
Model house_tin_b();
Model market_stall();
Model billboard();
Model monument_roundabout();
Model barrier();
} // namespace buildings

namespace street {
Model palm();
Model streetlight();
Model parasol();
Model handcart();
Model utility_pole();
Model tree_broadleaf();
Model kiosk();
Model billboard_gantry();
} // namespace street

namespace landmarks {
Model quay_crane();
Model container();
Model stade();
Model pagode();
Model cathedrale();
} // namespace landmarks

} // namespace korvane::modelgen
