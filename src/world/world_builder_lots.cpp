// What stands on the lots: buildings, market-stall clusters and the awnings of market
// buildings. Draw order per lot: heading (when drawn), model, then a building's two offsets.

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/model_library.h"
#include "src/world/static_body.h"
#include "src/world/static_mesh_cells.h"
#include "src/world/world_builder.h"

namespace korvane {

namespace {

constexpr float PI = glm::pi<float>();
constexpr const char* STALL_MODEL = "market_stall";
constexpr float STALL_COLUMN_X_M = 4.5f;
constexpr float STALL_ROW_Z_M = 6.2f;
constexpr float OFFSET_MAX_M = 1.f;
constexpr float OFFSET_CLEARANCE_M = 0.5f;
constexpr glm::vec3 AWNING_SIZE_M{10.f, 0.12f, 1.9f};
constexpr float AWNING_OUT_M = 8.6f;
constexpr float AWNING_UP_M = 3.1f;
constexpr float AWNING_TILT_DEG = 12.f;

// At yaw 0 a front is -Z, and a positive yaw turns it towards -X, so PI / 2 faces -X and PI faces
// +Z. lot_yaw and add_awning both count on this.
glm::mat4 yaw_matrix(float yaw) { return glm::rotate(glm::mat4(1.f), yaw, glm::vec3(0.f, 1.f, 0.f)); }

} // namespace

// Fills lot_tops_, footprints and tall_candidates_, which build_billboards and build_crowd read,
// so it has to run before them. All three keep lot indices, so the order of lots must not change
// afterwards.
void WorldBuilder::build_lots() {
    lot_layout();
    lot_tops_.assign(lots.size(), 0.f);
    for (int i = 0; i < static_cast<int>(lots.size()); ++i) {
        if (lots[i].empty) continue;
        // Separate statements fix the order of the two draws. Both results are stored before
        // anything is placed, since place_building and add_awning read them from the lot.
        const float yaw = lot_yaw(lots[i]);
        const std::string model = pick_model(lots[i]);
        lots[i].yaw = yaw;
        lots[i].model = model;
        if (model == STALL_MODEL) {
            place_stall_cluster(i);
            continue;
        }
        place_building(i);
        if (lots[i].zone == ZONE_CENTER && (model == "building_a" || model == "building_b"))
            tall_candidates_.push_back(i);
        if (lots[i].zone == ZONE_MARKET && model == "building_c") add_awning(i);
    }
}

// Takes one draw, or none for the market lots on that street, so a change to these conditions
// shifts the draws of the lots after it.
float WorldBuilder::lot_yaw(const GridLot& lot) {
    // The market lots that border the street z = -100 face it, without a draw.
    if (lot.zone == ZONE_MARKET && lot.block.y == 1 && lot.lot.y == 1) return PI;
    if (lot.zone == ZONE_MARKET && lot.block.y == 2 && lot.lot.y == 0) return 0.f;
    // The first 55 percent face along z, the rest along x: r = 0.3 with lot.y = 1 gives PI (+Z), r
    // = 0.7 with lot.x = 0 gives PI / 2 (-X).
    const double r = rng_.randf();
    if (r < 0.55) return lot.lot.y == 0 ? 0.f : PI;
    return lot.lot.x == 0 ? PI / 2.f : -PI / 2.f;
}

// Takes one draw in every zone and compares it with running totals, so a share is the step between
// two limits: 45, 35 and 20 percent in the centre. Outside centre and market, r = 0.85 lies
// between 0.8 and 0.9 and gives building_c.
std::string WorldBuilder::pick_model(const GridLot& lot) {
    const double r = rng_.randf();
    if (lot.zone == ZONE_CENTER) {
        if (r < 0.45) return "building_a";
        if (r < 0.8) return "building_b";
        return "building_c";
    }
    if (lot.zone == ZONE_MARKET) return r < 0.42 ? STALL_MODEL : "building_c";
    if (r < 0.4) return "house_tin_a";
    if (r < 0.8) return "house_tin_b";
    if (r < 0.9) return "building_c";
    return "building_b";
}

void WorldBuilder::place_building(int lot_index) {
    const GridLot& lot = lots[lot_index];
    const kv::Aabb turned = ModelLibrary::local_aabb(lot.model).transformed(yaw_matrix(lot.yaw));
    const glm::vec3 size = turned.size();
    // Shrinks but never enlarges: a side twice MAX_FOOTPRINT_M gives 0.5, for the height as well.
    // The 0.01 keeps a box without width from dividing by zero.
    const float fit =
        std::min({1.f, MAX_FOOTPRINT_M / std::max(size.x, 0.01f), MAX_FOOTPRINT_M / std::max(size.z, 0.01f)});
    const glm::vec2 footprint(size.x * fit, size.z * fit);

    auto offset = [&](float side) {
        // The free space on one side less the clearance, at most 1 m: 3 m to spare in total leaves
        // 1.5 - 0.5 = 1 m, and 1 m or less leaves none.
        const float room = std::min(OFFSET_MAX_M, std::max(0.f, (LOT_SIZE_M - side) / 2.f - OFFSET_CLEARANCE_M));
        // Drawn even when room is 0, so that a building takes two draws whatever its size.
        return static_cast<float>(rng_.randf_range(-1.0, 1.0)) * room;
    };
    const float ox = offset(footprint.x);
    const float oz = offset(footprint.y);

    const glm::vec2 wanted(lot.center.x + ox, lot.center.z + oz);
    const glm::vec3 c = turned.center();
    // A model's box need not be centred on its origin: with c.x = 2 and fit = 0.5 the origin goes
    // 1 m below wanted.x, which puts the middle of the box on it.
    const glm::vec3 origin(wanted.x - c.x * fit, LOT_FLOOR_Y, wanted.y - c.z * fit);
    // Buildings keep their surfaces as modelled (their large faces would pay for a colour per
    // vertex in every pixel) and draw from their cell's mesh, one call per material.
    cells_->add(*place_model(lot.model, *lots_node_, kv::str_format("Lot_%d_%s", lot_index, lot.model.c_str()), origin,
                             lot.yaw, fit, false));
    record_footprint(lot.model, wanted, footprint, size.y * fit, LOT_FLOOR_Y + c.y * fit, lot_index);
    lot_tops_[lot_index] = LOT_FLOOR_Y + turned.max.y * fit;
}

// Six stalls, 4.5 m either side of the middle in x and 6.2 m apart in z, without a draw. Each
// records its own footprint under the same lot index.
void WorldBuilder::place_stall_cluster(int lot_index) {
    const GridLot& lot = lots[lot_index];
    for (int column = 0; column < 2; ++column) {
        // The two columns face each other across the middle of the lot.
        const float yaw = column == 0 ? -PI / 2.f : PI / 2.f;
        const kv::Aabb turned = ModelLibrary::local_aabb(STALL_MODEL).transformed(yaw_matrix(yaw));
        const glm::vec3 size = turned.size(), c = turned.center();
        for (int row = 0; row < 3; ++row) {
            const glm::vec2 p(lot.center.x + (column == 0 ? -STALL_COLUMN_X_M : STALL_COLUMN_X_M),
                              lot.center.z + (row - 1) * STALL_ROW_Z_M);
            place_static(STALL_MODEL, *lots_node_, kv::str_format("Stall_%d_%d_%d", lot_index, column, row),
                         {p.x - c.x, LOT_FLOOR_Y, p.y - c.z}, yaw);
            record_footprint(STALL_MODEL, p, {size.x, size.z}, size.y, LOT_FLOOR_Y + c.y, lot_index);
        }
    }
}

void WorldBuilder::add_awning(int lot_index) {
    const GridLot& lot = lots[lot_index];
    const float h = lot.yaw;
    const glm::vec3 front(-std::sin(h), 0.f, -std::cos(h));
    const glm::vec3 pos = lot.center + AWNING_OUT_M * front + glm::vec3(0.f, AWNING_UP_M, 0.f);
    auto* awning = static_cast<kv::MeshInstance3D*>(lots_node_->add_child(std::make_unique<kv::MeshInstance3D>(
        kv::str_format("Awning_%d", lot_index), ModelLibrary::box_mesh(AWNING_SIZE_M),
        ModelLibrary::pal(lot_index % 2 == 0 ? "pal_awning_a" : "pal_awning_b"))));
    awning->cast_shadow = kv::ShadowCasting::OFF;
    // Turned with the building, then tilted about its width so that its outer edge is higher.
    awning->set_transform(glm::translate(glm::mat4(1.f), pos) * yaw_matrix(h) *
                          glm::rotate(glm::mat4(1.f), glm::radians(AWNING_TILT_DEG), glm::vec3(1.f, 0.f, 0.f)));
    setup_far_cull(*awning);
    cells_->add(*awning);
}

void WorldBuilder::record_footprint(const std::string& model, glm::vec2 center, glm::vec2 size, float box_height,
                                    float box_center_y, int lot_index) {
    // Footprints hold half sizes while the collision box takes full ones: 12 x 8 m is stored as 6
    // x 4. A box without extent still gets its footprint, but no collider.
    footprints.push_back(GridFootprint{model, center, size * 0.5f, lot_index});
    if (size.x > 0.f && size.y > 0.f && box_height > 0.f)
        buildings_->add_box({center.x, box_center_y, center.y}, {size.x, box_height, size.y});
}

} // namespace korvane
