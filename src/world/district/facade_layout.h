#pragma once
// FacadeLayout: what the facade shader draws over the plain building shells, and the
// contract between the two. The shells carry, per vertex, the building's colour with a
// packed facade code in alpha, wall coordinates in metres (uv) and the wall length with the
// eave height and colour seed (uv2); the material hands the shader the per-character and
// per-kind tables. The rule operations below state, in the same units and from the same
// tables, the layout the shader draws: floors and bays, window cells and rectangles,
// balconies, shop openings with their awnings, and the share of lit windows.
//
// Vertex contract:
//   colour rgb   wall or roof colour (sRGB channels, unconverted)
//   colour a     (code + 0.25) / 255
//   uv           walls: (metres along the wall from its start, metres above the ground)
//                roofs: flat (world x, -1), tin (ridge projection, -2), gable (the same, -3)
//   uv2          walls: (whole edge length, H + 256 * seed); roofs: (0, H + 256 * seed)
//
// Static operations only; no state.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

namespace kv {
class ShaderMaterial;
}

namespace korvane {

class FacadeLayout {
public:
    static constexpr double FLOOR_HEIGHT_M = 3.2;
    static constexpr double BAY_WIDTH_M = 3.0;
    static constexpr double WINDOW_MARGIN_M = 0.3;
    static constexpr double MIN_WINDOW_M = 0.4;
    static constexpr double MIN_FLOOR_FOR_WINDOWS_M = 2.0;
    static constexpr double MIN_WALL_FOR_WINDOWS_M = 1.4;
    static constexpr double SHOP_OPEN_MAX_M = 2.6;
    static constexpr double AWNING_THICKNESS_M = 0.45;
    static constexpr double SHOP_PIER_M = 0.3;
    static constexpr double SEED_STRIDE = 256.0;
    static constexpr int CODE_CHARACTER_SHIFT = 3;
    static constexpr int CODE_ROOF_SHIFT = 6;
    static constexpr int KIND_COUNT = 6;
    static constexpr int CHARACTER_COUNT = 6;

    static constexpr int KIND_HOUSE = 0;
    static constexpr int KIND_SHOP_HOUSE = 1;
    static constexpr int KIND_BLOCK = 2;
    static constexpr int KIND_PUBLIC = 3;
    static constexpr int KIND_INDUSTRIAL = 4;
    static constexpr int KIND_LANDMARK_SWAP = 5;

    static constexpr const char* SHADER_PATH = "resources/shaders/facade.glsl";
    static constexpr const char* MATERIAL_NAME = "buildings";

    // By character id; 0 is no character (or one not listed).
    static constexpr std::array<const char*, CHARACTER_COUNT> CHARACTER_NAMES = {
        "", "business", "administrative", "residential", "popular", "nightlife"};
    // density, width, height, sill, lit, raw block, balconies, (shader only)
    static constexpr double CHARACTER_TABLE[CHARACTER_COUNT][8] = {
        {0.78, 1.2, 1.4, 0.9, 0.5, 0.15, 0.35, 0.0},   {0.96, 2.1, 1.7, 0.8, 0.55, 0.0, 0.2, 1.0},
        {0.9, 1.25, 1.9, 0.65, 0.45, 0.0, 0.5, 0.0},   {0.72, 1.1, 1.25, 0.95, 0.55, 0.25, 0.4, 0.0},
        {0.45, 0.85, 0.95, 1.1, 0.4, 0.85, 0.25, 0.0}, {0.82, 1.4, 1.4, 0.9, 0.85, 0.08, 0.5, 0.0}};
    // density factor, width factor, height factor, sill offset, balconies allowed, shop front,
    // lit factor, (shader only)
    static constexpr double KIND_TABLE[KIND_COUNT][8] = {
        {0.85, 0.85, 0.9, 0.0, 0.0, 0.0, 1.0, 0.0}, {1.0, 1.0, 1.0, 0.0, 1.0, 1.0, 1.7, 0.0},
        {1.0, 1.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0},   {0.95, 1.1, 1.15, 0.0, 0.0, 0.0, 1.0, 0.0},
        {0.3, 1.3, 0.45, 0.9, 0.0, 0.0, 0.9, 0.0},  {1.0, 1.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0}};
    static constexpr std::array<const char*, 8> AWNING_COLOURS = {"#d93b30", "#1f8f4e", "#2b6fd6", "#f0a21a",
                                                                  "#16a3a6", "#8a3fc0", "#e0559a", "#8cc83c"};
    static constexpr std::array<const char*, 6> TRIM_COLOURS = {"#eeeae0", "#1d3f86", "#1f6b45",
                                                                "#5a3a22", "#a83a2e", "#5d646b"};

    struct Code {
        int kind = KIND_BLOCK;
        int character = 0;
        int roof = 0;
    };
    // A rectangle on a wall, in wall metres: u along the wall, v above the ground.
    struct WallRect {
        double u = 0.0;
        double v = 0.0;
        double width = 0.0;
        double height = 0.0;
    };

    // The facade material on the shader file, with the tables set, "lights_level" and
    // "wetness" at 0 and "detail" at 1; null (with one warning) when the file cannot be read.
    static std::shared_ptr<kv::ShaderMaterial> create_material();
    // "char_a", "char_b", "kind_a", "kind_b", "awning", "trim" (the last two in linear light).
    static std::map<std::string, std::vector<glm::vec4>> shader_arrays();
    // An sRGB colour in the facade shader's linear light (each channel to the power 2.2, as the
    // shader's own curve), alpha kept: the colours the shader takes, converted once on the CPU.
    static glm::vec4 linear(const glm::vec4& srgb);

    static int pack_code(int kind, int character, int roof);
    static Code unpack_code(int code);
    static int character_id(const std::string& character);

    static int floors(double height_m);
    static double floor_height(double height_m);
    static int bays(double length_m);
    static double bay_width(double length_m);

    static uint32_t hash_u32(uint32_t a, uint32_t b = 0, uint32_t c = 0);
    static double hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0);
    static uint32_t wall_key(int color_seed, double length_m);

    static bool has_windows(double length_m, double height_m);
    static WallRect window_rect(double length_m, double height_m, int floor_i, int bay_i, int cid, int kind);
    static bool has_window(uint32_t key, int floor_i, int bay_i, int cid, int kind);
    // Bit f set for each floor f with balconies.
    static uint32_t balcony_floors(int color_seed, double length_m, double height_m, int cid, int kind);

    static bool has_shop_front(int kind);
    static double shop_open_height(double height_m);
    static std::pair<double, double> awning_band(double height_m); // (bottom, top)
    static WallRect shop_opening(double length_m, int bay_i);
    static int awning_index(int color_seed);

    static double lit_probability(int cid, int kind, double level);
    static double raw_block(int cid);

private:
    static const double* char_row_(int cid);
    static const double* kind_row_(int kind);
};

} // namespace korvane
