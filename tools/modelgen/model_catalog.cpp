/*
 * Binds each library name to the function that builds the model and to its triangle budget, in one
 * constant table. A row holds only a function pointer, so reading the table builds no geometry;
 * that happens when a caller runs `make`. The name also gives the output path: "street/kiosk"
 * stands for street/kiosk.glb, while "palm" has no folder although its recipe is in the street
 * family.
 */
#include "tools/modelgen/model_catalog.h"

namespace korvane::modelgen {

// Rows are filled by position: name, recipe, budget. The street and vehicle recipes write the same
// name into the Model they return, so a rename has to change both places.
const std::vector<ModelRecipe>& ModelCatalog::all() {
    static const std::vector<ModelRecipe> recipes = {
        // Vehicles of both worlds (forward is -z).
        {"car_player", &vehicles::car_player, 700},
        {"car_taxi", &vehicles::car_taxi, 600},
        {"car_traffic_a", &vehicles::car_traffic_a, 600},
        {"car_traffic_b", &vehicles::car_traffic_b, 600},
        {"car_traffic_c", &vehicles::car_traffic_c, 600},
        {"car_traffic_loaded", &vehicles::car_traffic_loaded, 700},
        {"truck_flatbed", &vehicles::truck_flatbed, 900},
        {"moto_taxi", &vehicles::moto_taxi, 500},
        {"moto_taxi_duo", &vehicles::moto_taxi_duo, 600},
        {"moto_taxi_load", &vehicles::moto_taxi_load, 600},
        // The grid town's lots, dressing and roundabout.
        {"building_a", &buildings::building_a, 500},
        {"building_b", &buildings::building_b, 500},
        {"building_c", &buildings::building_c, 400},
        {"house_tin_a", &buildings::house_tin_a, 300},
        {"house_tin_b", &buildings::house_tin_b, 300},
        {"market_stall", &buildings::market_stall, 300},
        {"billboard", &buildings::billboard, 200},
        {"monument_roundabout", &buildings::monument_roundabout, 1200},
        {"barrier", &buildings::barrier, 150},
        // Street furniture of both worlds, most of it instanced per district chunk.
        {"palm", &street::palm, 150},
        {"streetlight", &street::streetlight, 150},
        {"street/parasol", &street::parasol, 60},
        {"street/handcart", &street::handcart, 250},
        {"street/utility_pole", &street::utility_pole, 160},
        {"street/tree_broadleaf", &street::tree_broadleaf, 200},
        {"street/kiosk", &street::kiosk, 300},
        {"street/billboard_gantry", &street::billboard_gantry, 300},
        // District landmarks: the port's crane and containers, the model landmarks of douala_b.
        {"landmarks/quay_crane", &landmarks::quay_crane, 1200},
        {"landmarks/container", &landmarks::container, 300},
        {"landmarks/stade", &landmarks::stade, 4000},
        {"landmarks/pagode", &landmarks::pagode, 2000},
        {"landmarks/cathedrale", &landmarks::cathedrale, 2000},
    };
    // The static table is built once, on the first call, and lasts until program exit, so callers
    // may keep this reference or pointers to its rows.
    return recipes;
}

} // namespace korvane::modelgen
