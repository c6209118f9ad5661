// FacadeLayout: code packing, floors and bays, windows, balconies, shop fronts, lit share
// and the material with its table parameters.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/shader_material.h"
#include "src/world/district/facade_layout.h"

namespace korvane {
namespace {

using F = FacadeLayout;

TEST(FacadeLayout, CodesPackUnpackAndMapOutOfRangeValues) {
    EXPECT_EQ(F::character_id(""), 0);
    EXPECT_EQ(F::character_id("market"), 0);
    EXPECT_EQ(F::character_id("business"), 1);
    EXPECT_EQ(F::character_id("nightlife"), 5);

    // The result shows the layout: kind in the low three bits, character in the next three, roof
    // above them, so 5 + 5 * 8 + 2 * 64 = 173. Each field out of its range falls back by itself
    // instead of spilling into its neighbour's bits.
    EXPECT_EQ(F::pack_code(5, 5, 2), 173);
    EXPECT_EQ(F::pack_code(9, 7, 3), 2); // block, no character, flat
    EXPECT_EQ(F::pack_code(-1, -1, -1), 2);
    const F::Code c = F::unpack_code(173);
    EXPECT_EQ(c.kind, 5);
    EXPECT_EQ(c.character, 5);
    EXPECT_EQ(c.roof, 2);
    // Three bits hold 0 to 7 but only 0 to 5 are valid kinds and characters, so the range has
    // gaps. Code 6, for example, unpacks to kind 6 and packing it would not give 6 back; the guard
    // leaves such codes out of the round trip.
    for (int code = 0; code <= 173; ++code) {
        const F::Code u = F::unpack_code(code);
        if (u.kind < 6 && u.character < 6 && u.roof < 3) {
            EXPECT_EQ(F::pack_code(u.kind, u.character, u.roof), code);
        }
    }
}

TEST(FacadeLayout, FloorsAndBaysRoundToTheNominalSize) {
    struct Case {
        double size;
        int floors;
        double floor_h;
    };
    // Floors are the height over 3.2 m, rounded, and at least 1: 90 / 3.2 = 28.1 gives 28. The
    // pair 4.81 and 4.79 stands on either side of the 4.8 m step (1.5 floors). Zero, negative and
    // NaN heights give one floor of the nominal 3.2 m, while a valid 1 m height keeps its own
    // size.
    for (const Case& c : {Case{1.0, 1, 1.0}, Case{90.0, 28, 90.0 / 28}, Case{6.4, 2, 3.2}, Case{4.81, 2, 2.405},
                          Case{4.79, 1, 4.79}, Case{0.0, 1, 3.2}, Case{NAN, 1, 3.2}, Case{-5.0, 1, 3.2}}) {
        EXPECT_EQ(F::floors(c.size), c.floors) << c.size;
        EXPECT_NEAR(F::floor_height(c.size), c.floor_h, 1e-9) << c.size;
    }
    EXPECT_EQ(F::bays(10.0), 3);
    EXPECT_NEAR(F::bay_width(10.0), 10.0 / 3, 1e-9);
    // 1.4 m is under half a 3 m bay and would round to 0; the minimum of one bay also keeps the
    // width's division valid.
    EXPECT_EQ(F::bays(1.4), 1);
    EXPECT_NEAR(F::bay_width(INFINITY), 3.0, 1e-12);
}

TEST(FacadeLayout, WindowsNeedALongEnoughWallAndHighEnoughFloors) {
    EXPECT_FALSE(F::has_windows(1.39, 6.4));
    EXPECT_TRUE(F::has_windows(1.4, 6.4));
    EXPECT_FALSE(F::has_windows(9.0, 1.9)); // one floor of 1.9 m
    EXPECT_TRUE(F::has_windows(9.0, 2.0));
    EXPECT_FALSE(F::has_windows(NAN, 6.4));

    // No character, block kind, a 9 m wall of a 6.4 m building: bay 0 of floor 1.
    const F::WallRect r = F::window_rect(9.0, 6.4, 1, 0, 0, F::KIND_BLOCK);
    // The 9 m wall has three 3 m bays, so a 1.2 m window centred in bay 0 starts at (3 - 1.2) / 2
    // = 0.9. Heights count from the foot of the wall: floor 1 starts at 3.2 and the sill is 0.9
    // above it, hence 4.1.
    EXPECT_NEAR(r.u, 0.9, 1e-9);
    EXPECT_NEAR(r.v, 4.1, 1e-9);
    EXPECT_NEAR(r.width, 1.2, 1e-9);
    EXPECT_NEAR(r.height, 1.4, 1e-9);
    // A low floor squeezes the window between its sill and the margin under the next floor.
    const F::WallRect low = F::window_rect(9.0, 2.0, 0, 0, 2, F::KIND_PUBLIC);
    EXPECT_GE(low.height, F::MIN_WINDOW_M);
    EXPECT_LE(low.v + low.height, 2.0 - F::WINDOW_MARGIN_M + 1e-9);
}

TEST(FacadeLayout, WindowCellsFollowTheDensityOfCharacterAndKind) {
    // Over many cells the share of windows comes near density x density factor.
    int popular_industrial = 0, business_block = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        // The integer division moves the length on by 1 m after every 256 seeds, so the 4000 walls
        // differ in seed or length and the share is not taken from one repeated key.
        const uint32_t key = F::wall_key(i % 256, 3.0 + i / 256);
        popular_industrial += F::has_window(key, i % 7, i % 5, 4, F::KIND_INDUSTRIAL);
        business_block += F::has_window(key, i % 7, i % 5, 1, F::KIND_BLOCK);
    }
    EXPECT_NEAR(popular_industrial / double(n), 0.45 * 0.3, 0.03);
    EXPECT_NEAR(business_block / double(n), 0.96, 0.02);
    // The wall key counts whole eighths of a metre.
    EXPECT_EQ(F::wall_key(3, 9.01), F::wall_key(3, 9.1));
    // 9.01 and 9.1 m are 72.08 and 72.8 eighths, both cut down to 72; 9.125 m is exactly 73.
    // Rounding to the nearest would part the first two.
    EXPECT_NE(F::wall_key(3, 9.0), F::wall_key(3, 9.125));
    EXPECT_EQ(F::wall_key(3 + 256, 9.0), F::wall_key(3, 9.0));
    EXPECT_EQ(F::wall_key(3, NAN), F::wall_key(3, 0.0));
}

TEST(FacadeLayout, BalconiesOnlyOnUpperFloorsOfKindsThatAllowThem) {
    for (int seed = 0; seed < 256; ++seed) {
        EXPECT_EQ(F::balcony_floors(seed, 9.0, 9.6, 5, F::KIND_HOUSE), 0u);       // 3 floors, house
        EXPECT_EQ(F::balcony_floors(seed, 9.0, 3.2, 5, F::KIND_BLOCK), 0u);       // 1 floor
        // The result is a bit mask with bit n for floor n, so 2 means a balcony row on floor 1,
        // and the ground floor's bit 0 must stay clear.
        const uint32_t two = F::balcony_floors(seed, 9.0, 6.4, 5, F::KIND_BLOCK); // 2 floors
        EXPECT_TRUE(two == 0u || two == 2u) << seed;
        const uint32_t many = F::balcony_floors(seed, 9.0, 19.2, 5, F::KIND_SHOP_HOUSE); // 6 floors
        EXPECT_EQ(many & ~0x3Eu, 0u) << seed;                                            // floors 1 to 5 only
    }
}

TEST(FacadeLayout, ShopFrontsAndAwnings) {
    for (int k = -1; k <= 7; ++k)
        EXPECT_EQ(F::has_shop_front(k), k == F::KIND_SHOP_HOUSE) << k;
    // The opening is 0.8 of the floor height up to a limit of 2.6 m: 3.2 gives 2.56, while 4.0
    // would give 3.2 and is held at 2.6. The awning band starts at the top of the opening and is
    // 0.45 m high.
    EXPECT_NEAR(F::shop_open_height(3.2), 2.56, 1e-9);
    EXPECT_NEAR(F::awning_band(3.2).first, 2.56, 1e-9);
    EXPECT_NEAR(F::awning_band(3.2).second, 3.01, 1e-9);
    EXPECT_NEAR(F::shop_open_height(4.0), 2.6, 1e-9);
    const F::WallRect o = F::shop_opening(10.0, 1);
    // Bay 1 of a 10 m wall starts at 10 / 3, and the opening keeps 0.3 m clear on both sides,
    // which takes 0.6 off its width.
    EXPECT_NEAR(o.u, 10.0 / 3 + 0.3, 1e-9);
    EXPECT_NEAR(o.width, 10.0 / 3 - 0.6, 1e-9);
    for (int seed = 0; seed < 300; ++seed) {
        EXPECT_GE(F::awning_index(seed), 0);
        // The bound matches the eight entries of the material's "awning" table, which the last but
        // one test checks.
        EXPECT_LT(F::awning_index(seed), 8);
    }
}

TEST(FacadeLayout, LitShareGrowsWithTheLevelAndIsClamped) {
    // Both loops run one step past each end of the valid 0 to 5, so unknown characters and kinds
    // must obey the same limits.
    for (int cid = -1; cid <= 6; ++cid)
        for (int kind = -1; kind <= 6; ++kind) {
            EXPECT_EQ(F::lit_probability(cid, kind, 0.0), 0.0);
            EXPECT_EQ(F::lit_probability(cid, kind, NAN), 0.0);
            EXPECT_EQ(F::lit_probability(cid, kind, 2.0), F::lit_probability(cid, kind, 1.0));
        }
    EXPECT_DOUBLE_EQ(F::lit_probability(5, F::KIND_SHOP_HOUSE, 1.0), 1.0);
    EXPECT_NEAR(F::lit_probability(1, F::KIND_BLOCK, 0.5), 0.275, 1e-12);
    EXPECT_EQ(F::raw_block(4), 0.85);
    EXPECT_EQ(F::raw_block(42), F::raw_block(0));
}

TEST(FacadeLayout, MaterialCarriesTheTablesAndStartsDarkDryAndDetailed) {
    const std::shared_ptr<kv::ShaderMaterial> m = F::create_material();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "buildings");
    EXPECT_NE(m->code().find("fragment_stage"), std::string::npos);
    const std::pair<const char*, size_t> arrays[] = {{"char_a", 6}, {"char_b", 6}, {"kind_a", 6},
                                                     {"kind_b", 6}, {"awning", 8}, {"trim", 6}};
    for (const auto& [name, size] : arrays) {
        // The ASSERT ends the test when a table is absent or of another type, so the unchecked
        // std::get calls after the loop cannot throw or dereference null.
        const auto* v = std::get_if<std::vector<glm::vec4>>(m->param(name));
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->size(), size) << name;
    }
    const auto& char_b = std::get<std::vector<glm::vec4>>(*m->param("char_b"));
    // The same 0.85 that raw_block(4) returns: the table given to the shader and the C++ function
    // have to agree.
    EXPECT_FLOAT_EQ(char_b[4].y, 0.85f); // popular: raw block share
    const auto& awning = std::get<std::vector<glm::vec4>>(*m->param("awning"));
    // In linear light, by the shader's own curve.
    EXPECT_NEAR(awning[0].r, std::pow(0xd9 / 255.f, 2.2f), 1e-6);
    EXPECT_EQ(awning[0].a, 1.f);
    // The -1 fallback is none of the expected values, so a parameter that was never set fails here
    // instead of passing as 0.
    EXPECT_EQ(m->param_float("lights_level", -1.f), 0.f);
    EXPECT_EQ(m->param_float("wetness", -1.f), 0.f);
    EXPECT_EQ(m->param_float("detail", -1.f), 1.f);
}

TEST(FacadeLayout, MissingShaderGivesNoMaterialAndOneWarning) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "korvane_no_facade";
    std::filesystem::create_directories(empty);
    kv::set_resource_root(empty.string());
    kv::LogCapture log;
    EXPECT_FALSE(F::create_material());
    // The root outlives this test's scope, so it is set again straight after the call. The check
    // above is an EXPECT because a failing ASSERT would return before this line.
    kv::set_resource_root("");
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 1);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "FacadeLayout:"));
}

} // namespace
} // namespace korvane
