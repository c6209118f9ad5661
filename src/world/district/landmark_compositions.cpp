// LandmarkCompositions: ids, sizes, the quay search, the per-composition builder, the
// signature and the seven layouts.

#include "src/world/district/landmark_compositions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <typeinfo>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/pcg32.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/crowd.h"
#include "src/world/district/street_props.h"
#include "src/world/model_library.h"
#include "src/world/static_body.h"

namespace korvane {

namespace {

constexpr float PI = glm::pi<float>();
constexpr float TAU = glm::two_pi<float>();

// Hashes the bytes as unsigned char, so text outside ASCII gives the same value whether plain char
// is signed or not. The result seeds a layout, so changing this function rearranges every
// composition.
uint64_t text_hash(const std::string& s) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Scale acts first, then the yaw about the vertical axis, then the move, so scale stays along the
// model's own axes and pos is never scaled.
glm::mat4 turn(const glm::vec3& pos, float yaw, const glm::vec3& scale = glm::vec3(1.f)) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.f), pos), yaw, glm::vec3(0.f, 1.f, 0.f)), scale);
}

// One composition being laid out.
struct Layout {
    // Keeps only a reference to the root, which must outlive the Layout; build() owns both and
    // fills the root in the layout's local frame before placing it.
    Layout(kv::Node3D& r, uint64_t seed) : root(r), rng(seed) {}

    kv::Node3D& root;
    // One stream feeds every random choice of a composition. Adding, removing or reordering a draw
    // shifts all later ones, so the rest of the layout changes for the same landmark.
    kv::Pcg32 rng;
    size_t own_triangles = 0;
    glm::vec2 size{0.f};
    // A box in the layout's frame, with yaw relative to the root. Only pos.x and pos.z count:
    // build() puts the centre at half the height, so each box stands on the ground whatever pos.y
    // says.
    struct Box {
        glm::vec3 pos, size;
        float yaw;
    };
    std::vector<Box> colliders;

    double uniform(double lo, double hi) { return rng.randf_range(lo, hi); }
    double unit() { return rng.randf(); }
    int64_t whole(int64_t lo, int64_t hi) { return rng.randi_range(lo, hi); }
    float jitter(float a) { return float(uniform(-a, a)); }

    kv::Node3D* model(const std::string& name, const glm::vec3& pos, float yaw,
                      const glm::vec3& scale = glm::vec3(1.f)) {
        std::unique_ptr<kv::Node3D> m = ModelLibrary::instantiate(name);
        ModelLibrary::share_materials(*m);
        const size_t slash = name.rfind('/');
        // The folder part is dropped and the current child count added, which tells copies of one
        // model apart: the port's cranes follow its apron and become "quay_crane_1" and
        // "quay_crane_2".
        m->set_name((slash == std::string::npos ? name : name.substr(slash + 1)) + "_" +
                    std::to_string(root.children().size()));
        m->set_transform(turn(pos, yaw, scale));
        return static_cast<kv::Node3D*>(root.add_child(std::move(m)));
    }
    // Draws one part of a model at many places through a single instanced node. Without a material
    // the node gets no override here; the port passes one to colour its container shells.
    void group(const std::string& node, const std::string& model_name, const std::string& part,
               const std::vector<glm::mat4>& at, std::shared_ptr<kv::Material> material = nullptr) {
        auto n = LandmarkCompositions::multimesh_node(node, LandmarkCompositions::model_mesh(model_name, part), at);
        if (material) n->material_override = std::move(material);
        root.add_child(std::move(n));
    }
    kv::MeshInstance3D* own(const std::string& name, std::shared_ptr<kv::Mesh> mesh, std::shared_ptr<kv::Material> mat,
                            const glm::mat4& t, bool shadow = false) {
        own_triangles += LandmarkCompositions::triangles_of(*mesh);
        auto* n = root.add_new_child<kv::MeshInstance3D>(name, std::move(mesh), std::move(mat));
        n->set_transform(t);
        n->cast_shadow = shadow ? kv::ShadowCasting::ON : kv::ShadowCasting::OFF;
        return n;
    }
    // Lays a horizontal quad; centre holds x and z, y is the height. Layers that overlap use
    // different heights, such as 0.03 for ground and 0.05 for markings, because sheets at equal
    // height would flicker against each other.
    void flat(const std::string& name, float w, float d, float y, const std::string& key, const char* colour,
              glm::vec2 centre = glm::vec2(0.f), float yaw = 0.f) {
        own(name, LandmarkCompositions::quad_mesh({w, d}), LandmarkCompositions::flat_material(key, colour),
            turn({centre.x, y, centre.y}, yaw));
    }
    // Lifts the box by half its height so that it rests on y = 0; unlike flat(), it casts a
    // shadow.
    void box(const std::string& name, const glm::vec3& s, glm::vec2 centre, float yaw, const std::string& key,
             const char* colour) {
        own(name, LandmarkCompositions::box_mesh(s), LandmarkCompositions::flat_material(key, colour),
            turn({centre.x, s.y / 2.f, centre.y}, yaw), true);
    }
    void collider(const glm::vec3& pos, const glm::vec3& s, float yaw = 0.f) { colliders.push_back({pos, s, yaw}); }
    // One instanced group of a cached box, drawn in one flat colour (one draw for them all).
    void boxes(const std::string& name, const glm::vec3& s, const std::vector<glm::mat4>& at, const std::string& key,
               const char* colour) {
        own_triangles += LandmarkCompositions::triangles_of(*LandmarkCompositions::box_mesh(s)) * at.size();
        auto n = LandmarkCompositions::multimesh_node(name, LandmarkCompositions::box_mesh(s), at);
        n->material_override = LandmarkCompositions::flat_material(key, colour);
        root.add_child(std::move(n));
    }
};

// An unknown key yields magenta, so a misspelt name shows up in the scene instead of failing.
const char* pal(const char* key) {
    for (const PaletteColor& c : ModelLibrary::PAL)
        if (std::strcmp(c.key, key) == 0) return c.hex;
    return "#ff00ff";
}

// The covered hall over the middle of the stall grid: an open-sided pitched tin roof on posts
// that stand on column boundaries and aisle lines, so none of them meets a stall.
void market_hall(Layout& L, int cols, int rows) {
    // Centred on the grid: as many columns and rows left out on each side.
    int n = std::max(2, cols / 2), m = std::max(1, rows / 2);
    // Cells left out must split evenly between both sides, so the hall grows by one when the
    // remainder is odd. With 10 columns and 5 rows, n goes from 5 to 6 and m from 2 to 3, leaving
    // c0 = 2 and r0 = 1.
    if ((cols - n) % 2 != 0) ++n;
    if ((rows - m) % 2 != 0) ++m;
    const int c0 = (cols - n) / 2, r0 = (rows - m) / 2;
    const float half_cols = float(cols - 1) / 2.f, half_rows = float(rows - 1) / 2.f;
    // The half steps move from stall centres to the boundaries between them. For 10 columns with
    // c0 = 2 and n = 6, xl = (2 - 0.5 - 4.5) * 5.2 = -15.6 and xr = 15.6.
    const float xl = (float(c0) - 0.5f - half_cols) * 5.2f, xr = (float(c0 + n - 1) + 0.5f - half_cols) * 5.2f;
    const float zf = (float(r0) - 0.5f - half_rows) * 8.0f, zb = (float(r0 + m - 1) + 0.5f - half_rows) * 8.0f;
    const float eave = LandmarkCompositions::HALL_EAVE_M, rise = LandmarkCompositions::HALL_RISE_M;
    std::vector<glm::mat4> posts;
    const auto post = [&](float x, float z) { posts.push_back(turn({x, eave / 2.f, z}, 0.f)); };
    // Front and back posts stand at every second column boundary; n = 6 gives c = 0, 2, 4, 6, so
    // four on each line.
    for (int c = 0; c <= n; c += 2)
        for (float z : {zf, zb})
            post(xl + float(c) * 5.2f, z);
    // With an odd n the steps of two stop one boundary short of the right edge, so the corner
    // posts there are added by hand.
    if (n % 2 == 1)
        for (float z : {zf, zb})
            post(xr, z);
    // Starts at 1 and stops before m because the corners already have their posts.
    for (int r = 1; r < m; ++r)
        for (float x : {xl, xr})
            post(x, zf + float(r) * 8.0f);
    L.boxes("HallPosts", {0.35f, eave, 0.35f}, posts, "lm_hall_post", pal("pal_concrete"));
    const float cx = (xl + xr) / 2.f, cz = (zf + zb) / 2.f;
    const float hd = (zb - zf) / 2.f + LandmarkCompositions::HALL_OVERHANG_M;
    // Each roof half is the hypotenuse over half the depth and the rise. Cutting the sheet to run
    // and tilting it by slope makes the halves meet at the ridge and end at eave height beyond the
    // overhang.
    const float slope = std::atan2(rise, hd), run = std::sqrt(hd * hd + rise * rise);
    const glm::vec3 sheet(xr - xl + 2.f * LandmarkCompositions::HALL_OVERHANG_M, 0.22f, run);
    std::vector<glm::mat4> halves;
    for (int side : {-1, 1}) {
        const glm::mat4 at = turn({cx, eave + rise / 2.f, cz + float(side) * hd / 2.f}, 0.f);
        // The sign of side mirrors the tilt, so the outer edge is the low one on both halves.
        halves.push_back(glm::rotate(at, float(side) * slope, glm::vec3(1.f, 0.f, 0.f)));
    }
    // The raised vent along the ridge, a smaller roof of the same sheets over a gap.
    const float vent = std::min(3.f, 0.3f * hd);
    for (int side : {-1, 1}) {
        const glm::mat4 at = turn({cx, eave + rise + 1.1f, cz + float(side) * vent / 2.f}, 0.f);
        // Scaling in the sheet's own frame shortens only its length, from run to 1.1 * vent, so
        // the vent can share the roof's instanced group. For vent = 3 each sheet is 3.3 long.
        halves.push_back(
            glm::scale(glm::rotate(at, float(side) * slope, glm::vec3(1.f, 0.f, 0.f)), {1.f, 1.f, vent / run * 1.1f}));
    }
    L.boxes("HallRoof", sheet, halves, "lm_hall_roof", LandmarkCompositions::HALL_ROOF_COLOR);
}

void market(Layout& L) {
    const float W = L.size.x, D = L.size.y;
    // Two rows are the least that leave an aisle, which the draw of an aisle for each person
    // relies on. The default 56 by 40 plot gives 10 columns and 5 rows.
    const int cols = std::max(2, int(std::floor(W / 5.2f))), rows = std::max(2, int(std::floor(D / 8.0f)));
    const float half_rows = float(rows - 1) / 2.f;
    L.flat("Ground", W + 4.f, D + 4.f, 0.03f, "lm_earth", LandmarkCompositions::EARTH_COLOR);
    std::vector<glm::mat4> stalls;
    for (int r = 0; r < rows; ++r) {
        // Every other row is turned half round, so neighbouring rows face opposite ways.
        const float rz = (float(r) - half_rows) * 8.0f, ryaw = r % 2 == 0 ? 0.f : PI;
        for (int c = 0; c < cols; ++c) {
            // About one stall in eight is left out. A gap uses up this one draw and none of the
            // four below.
            if (L.unit() < 0.12) continue;
            // Each draw goes into its own variable because C++ leaves the evaluation order of
            // function arguments open; drawing inside the turn() call could give other layouts on
            // another compiler.
            const float x = (float(c) - float(cols - 1) / 2.f) * 5.2f + L.jitter(0.25f);
            const float s = float(L.uniform(0.92, 1.08));
            const float z = rz + L.jitter(0.3f);
            const float yaw = ryaw + L.jitter(0.04f);
            stalls.push_back(turn({x, 0.f, z}, yaw, glm::vec3(s)));
        }
    }
    L.group("Stalls", "market_stall", "", stalls);
    std::vector<StreetProps::Parasol> parasols;
    std::vector<StreetProps::Cart> carts;
    const auto cart = [&](float x, float z) {
        StreetProps::Cart c;
        c.pos = {x, 0.f, z};
        c.yaw = float(L.unit() * TAU);
        c.scale = float(L.uniform(0.95, 1.1));
        carts.push_back(c);
    };
    for (int a = 0; a < rows - 1; ++a) {
        // Midway between row a and the next: with 5 rows, a = 0 gives -16 + 4 = -12, between the
        // rows at -16 and -8.
        const float az = (float(a) - half_rows) * 8.0f + 4.0f;
        // Clusters start at a random offset and advance by a random step, so they don't line up
        // from aisle to aisle.
        for (float px = -0.45f * W + float(L.unit()) * 4.f; px < 0.45f * W; px += float(L.uniform(7.5, 10.5))) {
            const int64_t base = L.whole(0, 8), n = L.whole(2, 5);
            for (int64_t i = 0; i < n; ++i) {
                const float x = px + float(L.uniform(-2.2, 2.2)), z = az + float(L.uniform(-0.9, 0.9));
                // Stepping by 4 modulo 9 visits all nine values before repeating, so parasols of
                // one cluster never share an index: base 3 gives 3, 7, 2, 6.
                parasols.push_back(StreetProps::random_parasol({x, 0.f, z}, L.rng, int((base + 4 * i) % 9)));
            }
            if (L.unit() < 0.4) {
                const float x = px + float(L.uniform(-3, 3)), z = az + float(L.uniform(-0.8, 0.8));
                cart(x, z);
            }
        }
    }
    for (int end : {-1, 1}) {
        // A strip beyond the first and the last row, 5.5 past the row's centre line; for 5 rows it
        // lies at z = -21.5 and 21.5.
        const float ez = float(end) * (half_rows * 8.0f + 5.5f);
        for (float ex = -0.42f * W + float(L.unit()) * 3.f; ex < 0.42f * W; ex += float(L.uniform(8, 11))) {
            const int64_t base = L.whole(0, 8), n = L.whole(4, 7);
            for (int64_t i = 0; i < n; ++i) {
                const float x = ex + float(L.uniform(-3, 3)), z = ez + float(L.uniform(-1.6, 1.6));
                parasols.push_back(StreetProps::random_parasol({x, 0.f, z}, L.rng, int((base + 4 * i) % 9)));
            }
            if (L.unit() < 0.5) {
                // Multiplying by end pushes the cart outward on both sides, past the parasols,
                // which stray at most 1.6 from the strip's line.
                const float x = ex + float(L.uniform(-4, 4)), z = ez + float(end) * float(L.uniform(2.2, 3.2));
                cart(x, z);
            }
        }
    }
    StreetProps::add_parasols(L.root, parasols);
    StreetProps::add_carts(L.root, carts);
    // One person per 30 square metres: 56 * 40 / 30 gives 74 before the cap. The clamp needs
    // MARKET_MAX_PEOPLE to be at least 24.
    const int count = std::clamp(int(std::floor(W * D / 30.f)), 24, Crowd::MARKET_MAX_PEOPLE);
    std::vector<StreetProps::Person> people;
    for (int i = 0; i < count; ++i) {
        StreetProps::Person p;
        const int64_t aisle = L.whole(0, rows - 2);
        const float z = (float(aisle) - half_rows) * 8.0f + 4.0f + L.jitter(0.8f);
        const float x = float(L.uniform(-0.45 * W, 0.45 * W));
        p.pos = {x, 0.f, z};
        p.scale = float(L.uniform(0.92, 1.1));
        // A quarter turn or three quarters, so people face along the aisle in one of its two
        // directions.
        p.yaw = PI / 2.f + (L.unit() < 0.5 ? PI : 0.f);
        p.shirt = int(L.whole(0, 9));
        p.phase = float(L.unit());
        people.push_back(p);
    }
    StreetProps::add_people(L.root, people);
    market_hall(L, cols, rows);
}

// The water lies towards -z in this frame, which is the side that build() turns to the shore when
// it finds one.
void port(Layout& L) {
    const float W = L.size.x, D = L.size.y, half = W / 2.f;
    // Shifted so that the near edge sits at z = -4 and the far one at D - 4: the apron reaches a
    // little towards the water and mostly inland.
    L.flat("Apron", W, D, 0.03f, "lm_apron", LandmarkCompositions::APRON_COLOR, {0.f, D / 2.f - 4.f});
    L.model("landmarks/quay_crane", {-0.45f * half, 0.f, 6.f}, 0.f);
    L.model("landmarks/quay_crane", {0.45f * half, 0.f, 6.f}, 0.f);
    std::vector<glm::mat4> frames;
    std::vector<glm::mat4> shells[4];
    for (float bz : {26.f, 40.f})
        for (float bx : {-half / 2.f, half / 2.f}) {
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 2; ++row) {
                    // Columns are 12.6 apart and centred on bx; the two rows lie 1.45 to either
                    // side of bz.
                    const float sx = bx + float(col - 1) * 12.6f, sz = bz + (float(row) - 0.5f) * 2.9f;
                    const int64_t levels = L.whole(1, 3);
                    for (int64_t lv = 0; lv < levels; ++lv) {
                        const glm::mat4 t = turn({sx, 2.6f * float(lv), sz}, 0.f);
                        frames.push_back(t);
                        // Frame and shell share one transform, so they coincide. Frames form a
                        // single group, while shells are sorted by colour because a group has one
                        // material override.
                        shells[L.whole(0, 3)].push_back(t);
                    }
                }
            // Covers three columns of 12.6 and three levels of 2.6 whatever heights were drawn, so
            // a low stack is blocked up to 7.8 as well.
            L.collider({bx, 0.f, bz}, {37.8f, 7.8f, 6.0f});
        }
    L.group("ContainerFrames", "landmarks/container", "container_frame", frames);
    for (int i = 0; i < 4; ++i)
        if (!shells[i].empty())
            L.group("ContainerShells" + std::to_string(i), "landmarks/container", "container", shells[i],
                    LandmarkCompositions::flat_material("lm_shell_" + std::to_string(i),
                                                        LandmarkCompositions::SHELL_COLORS[i]));
}

void square(Layout& L) {
    const float R = std::min(L.size.x, L.size.y) / 2.f;
    L.own("Plaza", LandmarkCompositions::disc_mesh(R, 20),
          LandmarkCompositions::flat_material("lm_plaza", LandmarkCompositions::PLAZA_COLOR),
          turn({0.f, 0.06f, 0.f}, 0.f));
    const int64_t count = L.whole(6, 8);
    // Palms and benches both start from this angle, so the whole square turns together from one
    // landmark to the next.
    const float phase = float(L.unit()) * TAU;
    for (int64_t i = 0; i < count; ++i) {
        const float a = phase + TAU * float(i) / float(count);
        const float r = 0.78f * R + L.jitter(0.8f);
        const float yaw = float(L.unit()) * TAU;
        const float s = float(L.uniform(0.95, 1.15));
        L.model("palm", {std::cos(a) * r, 0.06f, std::sin(a) * r}, yaw, glm::vec3(s));
    }
    for (int i = 0; i < 4; ++i) {
        const float a = phase + PI / 4.f + float(i) * PI / 2.f;
        // With yaw = PI / 2 - a the bench's long side runs along the ring, at right angles to the
        // radius.
        L.box("Bench" + std::to_string(i), {2.0f, 0.5f, 0.6f}, {std::cos(a) * 0.45f * R, std::sin(a) * 0.45f * R},
              PI / 2.f - a, "lm_bench", pal("pal_wood"));
    }
    // The monument in the middle, shrunk to keep clear of the benches' ring.
    const glm::vec3 n = ModelLibrary::nominal_size("monument_roundabout");
    // The room is the benches' radius less 1.2: R = 22 leaves 8.7, so a model 20 wide would get k
    // = 0.87. Below 0.25 the clamp wins over the clearance.
    const float k = std::clamp((0.45f * R - 1.2f) / (n.x / 2.f), 0.25f, 1.f);
    // Height shrinks less than width, so a small monument doesn't look squat: k = 0.5 gives 0.7,
    // and from about 0.72 upwards it keeps its full height.
    const float up = std::min(1.f, 1.4f * k);
    L.model("monument_roundabout", {0.f, 0.06f, 0.f}, 0.f, {k, up, k});
    L.collider(glm::vec3(0.f), {0.7f * n.x * k, n.y * up, 0.7f * n.z * k});
}

// The hospital's white main block between the wings, facing the driveway, with window bands
// on both long faces, a red cross on a sign standing on its front edge and one on its roof.
void hospital_main(Layout& L, float hx, float hz) {
    // Takes the space between the wing centres less 18: the default 64 wide plot has hx = 23.5 and
    // so 29, before the cap.
    const float w = std::clamp(2.f * hx - 18.f, 12.f, LandmarkCompositions::HOSPITAL_MAX_WIDTH_M);
    const float h = LandmarkCompositions::HOSPITAL_HEIGHT_M, d = LandmarkCompositions::HOSPITAL_DEPTH_M;
    const glm::vec2 c(0.f, hz - 15.f);
    const char* white = LandmarkCompositions::HOSPITAL_WHITE;
    L.box("HospitalBlock", {w, h, d}, c, 0.f, "lm_hospital_white", white);
    L.collider({c.x, 0.f, c.y}, {w, h, d});
    // Window bands on both long faces, short of the front's ends, where a cross stands on the wall.
    const float end = LandmarkCompositions::HOSPITAL_SIGN_M + 2.f;
    std::vector<glm::mat4> bands;
    // Four bands per face, centred at 4.2, 7.2, 10.2 and 13.2. They lie 0.04 outside the wall and
    // are 0.12 thick, so the inner side is sunk and no faces coincide with the wall.
    for (int floor = 0; floor < 4; ++floor)
        for (int side : {-1, 1})
            bands.push_back(turn({c.x, 4.2f + 3.0f * float(floor), c.y + float(side) * (d / 2.f + 0.04f)}, 0.f));
    L.boxes("HospitalWindows", {w - 2.f * end, 1.3f, 0.12f}, bands, "lm_hospital_glass", pal("pal_glass"));
    // The sign: a white board on the front edge of the roof, the cross just proud of it.
    const float sign = LandmarkCompositions::HOSPITAL_SIGN_M, front = c.y - d / 2.f + 0.4f;
    L.own("CrossSign", LandmarkCompositions::box_mesh({sign, sign, 0.3f}),
          LandmarkCompositions::flat_material("lm_hospital_white", white), turn({0.f, h + sign / 2.f, front}, 0.f),
          true);
    // The cross is centred 0.2 before the board, whose front is at 0.15, so its back dips 0.01
    // into the board and leaves no gap.
    const float arm = 0.75f * sign, bar = 0.25f * sign, sy = h + sign / 2.f, sz = front - 0.2f;
    const glm::vec3 roof(0.f, h + 0.14f, c.y + 1.f);
    const float big = 2.2f;
    std::vector<glm::mat4> cross;
    // Two copies of one bar, the second turned a quarter about the local z axis, make a cross. Any
    // tilt or scale in at applies to both.
    const auto add_cross = [&](const glm::mat4& at) {
        cross.push_back(at);
        cross.push_back(glm::rotate(at, PI / 2.f, glm::vec3(0.f, 0.f, 1.f)));
    };
    add_cross(turn({0.f, sy, sz}, 0.f));
    // The quarter turn about x lays the cross flat. At scale 2.2 the bar is 0.264 thick, so a
    // centre 0.14 above the roof keeps its underside just clear of it.
    add_cross(glm::scale(glm::rotate(turn(roof, 0.f), PI / 2.f, glm::vec3(1.f, 0.f, 0.f)), glm::vec3(big)));
    // One cross in the middle of each window-free end of the front wall; at 0.06 out, half the
    // bar's thickness, its back touches the wall.
    for (int side : {-1, 1})
        add_cross(turn({float(side) * (w / 2.f - end / 2.f), 0.55f * h, c.y - d / 2.f - 0.06f}, 0.f));
    L.boxes("RedCross", {arm, bar, 0.12f}, cross, "lm_hospital_red", LandmarkCompositions::HOSPITAL_RED);
}

void hospital(Layout& L) {
    // Distances from the middle to the wing centres. A wing's box reaches 7.75 from its centre,
    // leaving 0.75 to the edge of the plot.
    const float W = L.size.x, D = L.size.y, hx = W / 2.f - 8.5f, hz = D / 2.f - 8.5f;
    L.flat("Grounds", W, D, 0.03f, "lm_apron", LandmarkCompositions::APRON_COLOR);
    struct Block {
        glm::vec3 pos;
        float yaw, k;
    };
    std::vector<Block> blocks;
    blocks.push_back({{-hx, 0.f, -0.3f * hz + L.jitter(1.f)}, -PI / 2.f, 1.f});
    blocks.push_back({{hx, 0.f, -0.3f * hz + L.jitter(1.f)}, PI / 2.f, 1.f});
    blocks.push_back({{L.jitter(2.f), 0.f, hz}, 0.f, 1.f});
    // A smaller fourth block on the driveway side, present in about 60 % of layouts and shifted
    // left of the middle.
    if (L.unit() < 0.6) blocks.push_back({{-0.15f * hx + L.jitter(2.f), 0.f, -hz - 6.f}, 0.f, 0.7f});
    for (const Block& b : blocks) {
        L.model("building_c", b.pos, b.yaw, glm::vec3(b.k));
        // The box follows the block's scale: k = 0.7 gives 10.85 by 4.9 by 10.85.
        L.collider(b.pos, glm::vec3(15.5f, 7.0f, 15.5f) * b.k, b.yaw);
    }
    L.model("barrier", {-4.2f, 0.f, -D / 2.f + 0.5f}, 0.f);
    L.model("barrier", {4.2f, 0.f, -D / 2.f + 0.5f}, 0.f);
    // Runs from the front edge at -D / 2 to the middle of the plot, between the two barriers.
    L.flat("Driveway", 5.0f, D / 2.f, 0.05f, "lm_lot", LandmarkCompositions::LOT_COLOR, {0.f, -D / 4.f});
    hospital_main(L, hx, hz);
}

void station(Layout& L) {
    // Bay width, five bays over 80 % of the plot: 8.96 for the default width of 56. Six lines
    // bound them, and a bus stands half a step after its bay's first line.
    const float W = L.size.x, D = L.size.y, p = 0.8f * W / 5.f;
    L.flat("Lot", W, D, 0.03f, "lm_lot", LandmarkCompositions::LOT_COLOR);
    for (int i = 0; i <= 5; ++i)
        L.flat("BayLine" + std::to_string(i), 0.25f, 11.0f, 0.05f, "lm_line", LandmarkCompositions::LINE_COLOR,
               {(float(i) - 2.5f) * p, -0.1f * D});
    int taken = 0;
    for (int bay = 0; bay < 5; ++bay) {
        if (L.unit() >= 0.8) continue;
        const glm::vec2 c((float(bay) + 0.5f - 2.5f) * p, -0.1f * D);
        const glm::vec3 s(2.5f, 3.0f, 10.0f);
        // Counting buses instead of bays keeps names consecutive and lets the two colours
        // alternate across an empty bay.
        L.box("Bus" + std::to_string(taken), s, c, 0.f, "lm_bus_" + std::to_string(taken % 2),
              taken % 2 == 0 ? pal("pal_awning_b") : pal("pal_cloth"));
        L.collider({c.x, 0.f, c.y}, s);
        ++taken;
    }
    L.model("building_b", {0.f, 0.f, D / 2.f - 6.f}, 0.f, {0.8f * W / 18.06f, 0.28f, 0.8f});
    L.collider({0.f, 0.f, D / 2.f - 6.f}, {0.78f * W, 2.8f, 12.5f});
    for (int i = 0; i < 6; ++i)
        L.model("barrier", {(float(i) - 2.5f) * W / 6.5f, 0.f, -D / 2.f + 0.8f}, 0.f);
}

void park(Layout& L) {
    const float R = std::min(L.size.x, L.size.y) / 2.f;
    L.own("Lawn", LandmarkCompositions::disc_mesh(R, 24),
          LandmarkCompositions::flat_material("lm_lawn", LandmarkCompositions::LAWN_COLOR),
          turn({0.f, 0.05f, 0.f}, 0.f));
    // The paths cross at the centre, 0.02 above the lawn, and stop short of its rim at 0.95 R.
    L.flat("PathA", 2.4f, 1.9f * R, 0.07f, "lm_path", LandmarkCompositions::PATH_COLOR);
    L.flat("PathB", 1.9f * R, 2.4f, 0.07f, "lm_path", LandmarkCompositions::PATH_COLOR);
    std::vector<glm::mat4> palms;
    for (int i = 0; i < 12; ++i) {
        const float a = TAU * float(i) / 12.f + L.jitter(0.15f);
        const float r = R * float(L.uniform(0.45, 0.85));
        // The two terms are the distances to the paths' centre lines. Palms nearer than 2.5 are
        // dropped, which clears the 1.2 half width by 1.3; so fewer than 12 may remain, mainly
        // those near the four axis directions going missing.
        if (std::fabs(std::sin(a)) * r < 2.5f || std::fabs(std::cos(a)) * r < 2.5f) continue;
        const float yaw = float(L.unit()) * TAU;
        const float s = float(L.uniform(0.95, 1.2));
        palms.push_back(turn({std::cos(a) * r, 0.05f, std::sin(a) * r}, yaw, glm::vec3(s)));
    }
    L.group("Palms", "palm", "", palms);
}

void museum(Layout& L) {
    const float W = L.size.x, D = L.size.y;
    const glm::vec3 n = ModelLibrary::nominal_size("building_b");
    // Dividing by the nominal size stretches the model to the plot's exact width and depth.
    L.model("building_b", glm::vec3(0.f), 0.f, {W / n.x, 0.8f, D / n.z});
    L.collider(glm::vec3(0.f), {0.95f * W, 8.0f, 0.95f * D});
    for (int side : {-1, 1}) {
        const int i = side < 0 ? 0 : 1;
        const float x = float(side) * std::min(0.3f * W, 9.0f), z = -D / 2.f - 3.f;
        L.own("FlagPole" + std::to_string(i), LandmarkCompositions::cylinder_mesh(0.07f, 8.0f, 6),
              LandmarkCompositions::flat_material("lm_pole", pal("pal_chrome")), turn({x, 4.0f, z}, 0.f));
        // The quad lies flat by default, so a quarter turn about x stands it up. Its near edge is
        // 0.85 - 0.8 = 0.05 from the pole's axis, inside the radius of 0.07, so flag and pole
        // join; its top at 7.7 stays below the pole's 8.
        const glm::mat4 flag = glm::rotate(turn({x + 0.85f, 7.2f, z}, 0.f), PI / 2.f, glm::vec3(1.f, 0.f, 0.f));
        L.own("Flag" + std::to_string(i), LandmarkCompositions::quad_mesh({1.6f, 1.0f}),
              LandmarkCompositions::flat_material("lm_flag_" + std::to_string(i),
                                                  i == 0 ? pal("pal_cloth") : pal("pal_wall_b")),
              flag);
    }
}

} // namespace

// Returns an empty string when the model lacks the prefix, also when it is shorter than the
// prefix.
std::string LandmarkCompositions::id_of(const LandmarkRecord& lm) {
    const size_t n = std::strlen(COMPOSITION_PREFIX);
    return lm.model.compare(0, n, COMPOSITION_PREFIX) == 0 ? lm.model.substr(n) : std::string();
}

bool LandmarkCompositions::has_rule(std::string_view id) {
    for (const char* known : IDS)
        if (id == known) return true;
    return false;
}

// Width along x and depth along z, used by build() when the record has no complete size. An id not
// listed gets zero.
glm::vec2 LandmarkCompositions::default_size(std::string_view id) {
    if (id == "marche") return {56.f, 40.f};
    if (id == "port") return {110.f, 60.f};
    if (id == "place") return {44.f, 44.f};
    if (id == "hopital") return {64.f, 48.f};
    if (id == "gare") return {56.f, 36.f};
    if (id == "parc") return {62.f, 62.f};
    if (id == "musee") return {30.f, 12.f};
    return {0.f, 0.f};
}

// Finds the nearest shore point over all rings by projecting point onto every edge. found stays
// false when nothing lies closer than max_distance, and the other fields are then not set here.
LandmarkCompositions::QuayFrame
LandmarkCompositions::quay_frame(const glm::vec2& point, const std::vector<WaterRecord>& water, float max_distance) {
    QuayFrame out;
    float best = max_distance;
    for (const WaterRecord& w : water) {
        const GroundRing& ring = w.ring;
        if (ring.size() < 3) continue;
        double s = 0.0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const glm::vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
            // Sums twice the signed area; its sign tells which way the ring winds and so on which
            // side of an edge the water lies. The ring (0,0), (4,0), (4,3) gives +12.
            s += double(a.x) * b.y - double(b.x) * a.y;
        }
        // A ring without area has no inside, so no water side could be told.
        if (std::fabs(s) < 0.000001) continue;
        for (size_t i = 0; i < ring.size(); ++i) {
            const glm::vec2 p0 = ring[i], p1 = ring[(i + 1) % ring.size()];
            const glm::vec2 e = p1 - p0;
            const float len = glm::length(e);
            // Clamping keeps the nearest point on the edge instead of its extension; a zero length
            // would divide by zero, so it uses the start point.
            const float t = len > 0.f ? std::clamp(glm::dot(point - p0, e) / (len * len), 0.f, 1.f) : 0.f;
            const glm::vec2 c = p0 + e * t;
            const float d = glm::length(point - c);
            // The negated test also rejects a NaN distance, and on a tie the first edge found
            // stays. Edges under 0.01 are too short for a dependable direction.
            if (!(d < best) || len < 0.01f) continue;
            const glm::vec2 a = e / len;
            // Turns the edge direction a quarter towards the ring's inside: for a positive area
            // the edge (1,0) gives (0,1).
            out.water_dir = s > 0.0 ? glm::vec2(-a.y, a.x) : glm::vec2(a.y, -a.x);
            best = d;
            out.found = true;
            out.shore = c;
            // Chosen so that turn() maps local -z onto water_dir: water towards (1,0) gives -PI /
            // 2.
            out.yaw = std::atan2(-out.water_dir.x, -out.water_dir.y);
            out.distance = d;
        }
    }
    return out;
}

std::unique_ptr<kv::Node3D> LandmarkCompositions::build(const LandmarkRecord& lm, const std::vector<WaterRecord>* water,
                                                        kv::PhysicsWorld* physics) {
    const std::string id = id_of(lm);
    if (!has_rule(id)) return nullptr;
    auto root = std::make_unique<kv::Node3D>("Composition_" + id);
    // Seeded by the landmark's id and its composition, so a landmark gets the same random choices
    // at each build, while two of the same kind differ.
    Layout L(*root, text_hash(lm.id + "|" + id));
    // Both sizes must be positive; a record with only one falls back to the default for both.
    L.size = lm.size_x > 0.0 && lm.size_z > 0.0 ? glm::vec2(float(lm.size_x), float(lm.size_z)) : default_size(id);
    float yaw = float(glm::radians(lm.yaw_deg));
    glm::vec2 origin(float(lm.x), float(lm.z));
    if (id == "port") {
        // Without water records, or with no shore in reach, the port keeps the record's own
        // position and yaw.
        const QuayFrame q = quay_frame(origin, water ? *water : std::vector<WaterRecord>{});
        if (q.found) {
            // Moves inland from the shore by the inset, against the water direction.
            origin = q.shore - q.water_dir * QUAY_INSET_M;
            yaw = q.yaw;
        }
    }
    // Ids without a branch end up as the museum, so a new one needs its own branch here as well as
    // an entry in IDS and in default_size().
    if (id == "marche")
        market(L);
    else if (id == "port")
        port(L);
    else if (id == "place")
        square(L);
    else if (id == "hopital")
        hospital(L);
    else if (id == "gare")
        station(L);
    else if (id == "parc")
        park(L);
    else
        museum(L);
    const glm::mat4 place = turn({origin.x, 0.f, origin.y}, yaw);
    root->set_transform(place);
    // The market and the park add no boxes and so get no body.
    if (!L.colliders.empty()) {
        // Shapes are given in world space: the boxes are carried by the root's placement.
        auto body = std::make_unique<StaticBody>("Collider", physics, BODY_LAYER, 0u);
        for (size_t i = 0; i < L.colliders.size(); ++i) {
            const Layout::Box& b = L.colliders[i];
            const glm::vec3 c = glm::vec3(place * glm::vec4(b.pos.x, b.size.y / 2.f, b.pos.z, 1.f));
            // The placement moves only the centre, so the root's yaw has to be added to the box's
            // own.
            body->add_box(c, b.size, yaw + b.yaw, "Box" + std::to_string(i));
        }
        root->add_child(std::move(body));
    }
    return root;
}

// Hashes names, types and transforms depth first, so child order counts. Meshes, materials and
// colours are not mixed in, and a change in those alone leaves the value as it was.
uint64_t LandmarkCompositions::signature(const kv::Node& root) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    const auto mix_mat = [&](const glm::mat4& m) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                mix(std::to_string(std::lround(double(m[c][r]) * 1000.0)));
    };
    // A std::function, because the lambda has to call itself by name for the children.
    const std::function<void(const kv::Node&)> walk = [&](const kv::Node& n) {
        mix(n.name());
        // The text of a type name depends on the compiler, so values compare only between builds
        // from the same one.
        mix(typeid(n).name());
        if (auto* n3 = dynamic_cast<const kv::Node3D*>(&n)) mix_mat(n3->transform());
        if (auto* mm = dynamic_cast<const kv::MultiMeshInstance3D*>(&n); mm && mm->multimesh())
            for (size_t i = 0; i < mm->multimesh()->instance_count(); ++i)
                mix_mat(mm->multimesh()->instance_transform(i));
        for (const auto& c : n.children())
            walk(*c);
    };
    walk(root);
    return h;
}

} // namespace korvane
