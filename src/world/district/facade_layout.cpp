// FacadeLayout: the facade tables, the code packing, the material and the layout rules.

#include "src/world/district/facade_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/hex_color.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/shader_material.h"

namespace korvane {

namespace {

// A colour code that does not parse gives opaque white.
glm::vec4 code_colour(const char* code) {
    const std::optional<kv::HexColor> c = kv::HexColor::parse(code);
    if (!c) return glm::vec4(1.f);
    return glm::vec4(c->r / 255.f, c->g / 255.f, c->b / 255.f, 1.f);
}

glm::vec4 linear_colour(const char* code) { return FacadeLayout::linear(code_colour(code)); }

// Rounds to the nearest whole number of cells, never below one: a 7.5 m height over 3.2 m floors
// is 2.34, so 2 floors. Zero, negative and non-finite sizes count as one cell.
int nominal_count(double size, double nominal) {
    if (!std::isfinite(size) || size <= 0.0) return 1;
    return std::max(1, int(std::round(size / nominal)));
}

// Stretches or shrinks the cells to fill the size exactly: 7.5 m in 2 floors gives 3.75 m each. An
// unusable size returns the nominal one, which agrees with a count of one.
double nominal_size(double size, double nominal) {
    if (!std::isfinite(size) || size <= 0.0) return nominal;
    return size / nominal_count(size, nominal);
}

} // namespace

std::shared_ptr<kv::ShaderMaterial> FacadeLayout::create_material() {
    std::string why;
    const std::optional<std::string> code =
        kv::read_file(kv::resource_path(SHADER_PATH), kv::READ_FILE_MAX_BYTES, &why);
    // An empty shader file is treated like an unreadable one. Callers have to handle the null
    // result.
    if (!code || code->empty()) {
        kv::log_warning(
            kv::str_format("FacadeLayout: could not load %s, buildings keep the default material", SHADER_PATH));
        return nullptr;
    }
    auto m = std::make_shared<kv::ShaderMaterial>(*code);
    m->name = MATERIAL_NAME;
    // The returned map lives until the loop ends, so its vectors can be moved out instead of
    // copied.
    for (auto& [name, values] : shader_arrays())
        m->set_param(name, std::move(values));
    m->set_param("lights_level", 0.0f);
    m->set_param("wetness", 0.0f);
    m->set_param("detail", 1.0f);
    return m;
}

glm::vec4 FacadeLayout::linear(const glm::vec4& srgb) {
    // Negative channels are raised to 0 first, since a negative base with a fractional exponent
    // gives NaN.
    auto lin = [](float v) { return std::pow(std::max(v, 0.f), 2.2f); };
    return glm::vec4(lin(srgb.r), lin(srgb.g), lin(srgb.b), srgb.a);
}

std::map<std::string, std::vector<glm::vec4>> FacadeLayout::shader_arrays() {
    std::map<std::string, std::vector<glm::vec4>> out;
    // Each table row has eight numbers, so it is split into two vec4 arrays: columns 0 to 3 for
    // the "_a" names and 4 to 7 for the "_b" names.
    auto columns = [](const double(*table)[8], int rows, int first) {
        std::vector<glm::vec4> v;
        for (int r = 0; r < rows; ++r)
            v.emplace_back(float(table[r][first]), float(table[r][first + 1]), float(table[r][first + 2]),
                           float(table[r][first + 3]));
        return v;
    };
    out["char_a"] = columns(CHARACTER_TABLE, CHARACTER_COUNT, 0);
    out["char_b"] = columns(CHARACTER_TABLE, CHARACTER_COUNT, 4);
    out["kind_a"] = columns(KIND_TABLE, KIND_COUNT, 0);
    out["kind_b"] = columns(KIND_TABLE, KIND_COUNT, 4);
    for (const char* c : AWNING_COLOURS)
        out["awning"].push_back(linear_colour(c));
    for (const char* c : TRIM_COLOURS)
        out["trim"].push_back(linear_colour(c));
    return out;
}

// Kind takes bits 0 to 2, character bits 3 to 5 and roof bits 6 to 7. Kind 1, character 3 and roof
// 2 give 1 + 24 + 128 = 153. Values out of range are replaced, so the largest code is 173 and fits
// the byte-sized alpha.
int FacadeLayout::pack_code(int kind, int character, int roof) {
    if (kind < 0 || kind >= KIND_COUNT) kind = KIND_BLOCK;
    if (character < 0 || character >= CHARACTER_COUNT) character = 0;
    if (roof < 0 || roof > 2) roof = 0;
    return kind | (character << CODE_CHARACTER_SHIFT) | (roof << CODE_ROOF_SHIFT);
}

// Reverses pack_code: 153 gives kind 1, character 19 & 7 = 3 and roof 2. The masks can let through
// a kind or character of 6 or 7, which the table row lookups replace with their defaults.
FacadeLayout::Code FacadeLayout::unpack_code(int code) {
    return Code{code & 7, (code >> CODE_CHARACTER_SHIFT) & 7, (code >> CODE_ROOF_SHIFT) & 3};
}

int FacadeLayout::character_id(const std::string& character) {
    if (character.empty()) return 0;
    for (int i = 1; i < CHARACTER_COUNT; ++i)
        if (character == CHARACTER_NAMES[size_t(i)]) return i;
    return 0;
}

int FacadeLayout::floors(double height_m) { return nominal_count(height_m, FLOOR_HEIGHT_M); }
double FacadeLayout::floor_height(double height_m) { return nominal_size(height_m, FLOOR_HEIGHT_M); }
int FacadeLayout::bays(double length_m) { return nominal_count(length_m, BAY_WIDTH_M); }
double FacadeLayout::bay_width(double length_m) { return nominal_size(length_m, BAY_WIDTH_M); }

// The arithmetic relies on unsigned wrap-around. Window, balcony and awning choices all come from
// this hash, so changing a constant rearranges existing facades.
uint32_t FacadeLayout::hash_u32(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 2654435761u + b * 2246822507u + c * 3266489909u + 668265263u;
    h ^= h >> 16;
    h *= 2146121005u;
    h ^= h >> 15;
    h *= 2221713035u;
    return h ^ (h >> 16);
}

// Uses the low 24 bits, so the result runs from 0 up to but not including 1. A "less than" test
// against probability 1 therefore always passes, and against 0 never does.
double FacadeLayout::hash01(uint32_t a, uint32_t b, uint32_t c) {
    return double(hash_u32(a, b, c) & 0xFFFFFFu) / 16777216.0;
}

// Lengths are cut to eighths of a metre, so small differences usually keep the same key: 7.3 m
// gives floor(58.4) = 58, as does 7.25 m. The cap at 4.0e9 keeps the cast within 32 bits, and only
// the seed's low 8 bits count.
uint32_t FacadeLayout::wall_key(int color_seed, double length_m) {
    const uint32_t eighths =
        std::isfinite(length_m) && length_m > 0.0 ? uint32_t(std::floor(std::min(length_m * 8.0, 4.0e9))) : 0u;
    return hash_u32(uint32_t(color_seed) & 255u, eighths, 77u);
}

const double* FacadeLayout::char_row_(int cid) { return CHARACTER_TABLE[cid >= 0 && cid < CHARACTER_COUNT ? cid : 0]; }

const double* FacadeLayout::kind_row_(int kind) {
    return KIND_TABLE[kind >= 0 && kind < KIND_COUNT ? kind : KIND_BLOCK];
}

// The finite checks matter because floor_height would turn a NaN height into a normal 3.2 m floor.
// Rounding gives two floors only from about 4.8 m, so the floor limit rules out just walls lower
// than 2 m.
bool FacadeLayout::has_windows(double length_m, double height_m) {
    return std::isfinite(length_m) && std::isfinite(height_m) && floor_height(height_m) >= MIN_FLOOR_FOR_WINDOWS_M &&
           length_m >= MIN_WALL_FOR_WINDOWS_M;
}

// Gives the window's rectangle in wall metres, centred in its bay. For a 9 m by 6.4 m wall,
// character 1, kind 2, floor 1 and bay 1, the window is 2.1 by 1.7, u = 1.5 * 3 - 1.05 = 3.45 and
// v = 3.2 + 0.8 = 4.0.
FacadeLayout::WallRect FacadeLayout::window_rect(double length_m, double height_m, int floor_i, int bay_i, int cid,
                                                 int kind) {
    const double* c = char_row_(cid);
    const double* k = kind_row_(kind);
    const double fh = floor_height(height_m);
    const double bw = bay_width(length_m);
    WallRect r;
    // The inner max keeps the upper bound from dropping below the lower one in a narrow bay, where
    // std::clamp would be undefined.
    r.width = std::clamp(c[1] * k[1], MIN_WINDOW_M, std::max(bw - 2.0 * WINDOW_MARGIN_M, MIN_WINDOW_M));
    // The 0.7 is the top margin plus the smallest window, 0.3 + 0.4, so on a floor of at least 1 m
    // a high sill still leaves room for a window.
    const double sill = std::clamp(c[3] + k[3], WINDOW_MARGIN_M, std::max(fh - 0.7, WINDOW_MARGIN_M));
    r.height = std::clamp(c[2] * k[2], MIN_WINDOW_M, std::max(fh - sill - WINDOW_MARGIN_M, MIN_WINDOW_M));
    r.u = (bay_i + 0.5) * bw - r.width / 2.0;
    r.v = floor_i * fh + sill;
    return r;
}

bool FacadeLayout::has_window(uint32_t key, int floor_i, int bay_i, int cid, int kind) {
    // The density and its kind factor multiply into a probability: character 4 on kind 4 has 0.45
    // * 0.3 = 0.135, so about one cell in seven gets a window.
    return hash01(key, uint32_t(floor_i), uint32_t(bay_i)) < char_row_(cid)[0] * kind_row_(kind)[0];
}

// Balconies need a kind that allows them, at least two floors and a winning draw against the
// character's share. The draw depends only on seed and length, so a wall gets the same answer each
// time.
uint32_t FacadeLayout::balcony_floors(int color_seed, double length_m, double height_m, int cid, int kind) {
    const int n = floors(height_m);
    if (kind_row_(kind)[4] < 0.5 || n < 2) return 0;
    const uint32_t key = wall_key(color_seed, length_m);
    if (hash01(key, 901, 0) >= char_row_(cid)[6]) return 0;
    // Splits the draw into equal thirds: 0 puts balconies on every upper floor, 1 on odd floors
    // and 2 on even ones.
    const int pattern = std::min(int(std::floor(hash01(key, 902, 0) * 3.0)), 2);
    uint32_t mask = 0;
    // Starts at 1 because the ground floor has no balconies, and stops below 32 because the mask
    // has 32 bits.
    for (int f = 1; f <= n - 1 && f < 32; ++f)
        if (pattern == 0 || (pattern == 1 && f % 2 == 1) || (pattern == 2 && f % 2 == 0)) mask |= 1u << f;
    // With two floors the even pattern finds none, as floor 1 is the only upper one; bit 1 is then
    // set so that a wall that won the draw still has a balcony.
    return mask == 0 ? 2u : mask;
}

bool FacadeLayout::has_shop_front(int kind) { return kind_row_(kind)[5] > 0.5; }

double FacadeLayout::shop_open_height(double height_m) {
    // A 3.2 m floor opens to 2.56 m, while a 4 m floor would reach 3.2 m and is held at 2.6 m.
    return std::min(SHOP_OPEN_MAX_M, 0.8 * floor_height(height_m));
}

std::pair<double, double> FacadeLayout::awning_band(double height_m) {
    const double bottom = shop_open_height(height_m);
    return {bottom, bottom + AWNING_THICKNESS_M};
}

// Leaves a pier on both sides of the bay: with 3 m bays, bay 1 starts at 3.3 m and is 2.4 m wide.
// The height stays 0 here; shop_open_height gives it.
FacadeLayout::WallRect FacadeLayout::shop_opening(double length_m, int bay_i) {
    const double bw = bay_width(length_m);
    return WallRect{bay_i * bw + SHOP_PIER_M, 0.0, bw - 2.0 * SHOP_PIER_M, 0.0};
}

int FacadeLayout::awning_index(int color_seed) {
    return int(hash_u32(uint32_t(color_seed) & 255u, 31, 5) % uint32_t(AWNING_COLOURS.size()));
}

double FacadeLayout::lit_probability(int cid, int kind, double level) {
    // Checked before the clamp, which would pass a NaN through.
    if (!std::isfinite(level)) level = 0.0;
    level = std::clamp(level, 0.0, 1.0);
    // The product can exceed 1, hence the outer clamp: character 5 on kind 1 at full level is 0.85
    // * 1.7 = 1.445, so every window is lit.
    return std::clamp(level * char_row_(cid)[4] * kind_row_(kind)[6], 0.0, 1.0);
}

double FacadeLayout::raw_block(int cid) { return char_row_(cid)[5]; }

} // namespace korvane
