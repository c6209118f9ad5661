// The grid town's lot buildings (three concrete blocks and two tin-roofed houses), the market
// stall, the billboard, the roundabout's monument and the road barrier. Each stands on y = 0,
// centred on its footprint; the street side is -z.

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "tools/modelgen/model_catalog.h"

namespace korvane::modelgen::buildings {

namespace {

constexpr const char* DARK = "pal_dark";
constexpr const char* GLASS = "pal_glass";
constexpr const char* CONCRETE = "pal_concrete";
constexpr const char* WOOD = "pal_wood";

enum class Side { FRONT, BACK, LEFT, RIGHT }; // -z, +z, -x, +x

// A rectangle of `w` x `h` centred at (`along`, `y`) on the given wall of a box whose half
// sizes are hx, hz, `out` metres in front of the wall, facing out.
void on_wall(MeshBuilder& b, const char* mat, Side side, float hx, float hz, float along, float y, float w, float h,
             float out = 0.03f) {
    const float y0 = y - h / 2.f, y1 = y + h / 2.f, a0 = along - w / 2.f, a1 = along + w / 2.f;
    switch (side) {
    case Side::FRONT: {
        const float z = -hz - out;
        b.quad(mat, {a1, y0, z}, {a0, y0, z}, {a0, y1, z}, {a1, y1, z});
        break;
    }
    case Side::BACK: {
        const float z = hz + out;
        b.quad(mat, {a0, y0, z}, {a1, y0, z}, {a1, y1, z}, {a0, y1, z});
        break;
    }
    case Side::LEFT: {
        const float x = -hx - out;
        b.quad(mat, {x, y0, a0}, {x, y0, a1}, {x, y1, a1}, {x, y1, a0});
        break;
    }
    case Side::RIGHT: {
        const float x = hx + out;
        b.quad(mat, {x, y0, a1}, {x, y0, a0}, {x, y1, a0}, {x, y1, a1});
        break;
    }
    }
}

struct Block {
    const char* name;
    const char* wall;
    float width, height, depth; // outer bounds
    int floors;
    float ground_h;     // the shop floor
    int bays_x, bays_z; // windows per floor on the long and short walls
    bool balconies;
    const char* awning; // over the shop fronts, or null
};

// A concrete block of flats over shops: body, parapet, window rows, balconies on the street
// and back walls, shop fronts with their awning and sign, a water tank on the roof. Five
// materials in all: each is one draw per building.
Model block(const Block& s) {
    Model m{s.name, {}, {}};
    const float inset = 0.5f; // balconies and awnings reach the outer bounds
    const float hx = s.width / 2.f - 0.1f, hz = s.depth / 2.f - inset;
    const float roof = s.height - 0.8f;
    MeshBuilder& b = m.add_mesh_part("Body");
    b.block(s.wall, glm::vec3(0.f), {2.f * hx, roof, 2.f * hz});
    // Parapet and a roof tank.
    for (float side : {-1.f, 1.f}) {
        b.block(CONCRETE, {0.f, roof, side * (hz - 0.1f)}, {2.f * hx + 0.2f, 0.5f, 0.3f});
        b.block(CONCRETE, {side * (hx - 0.1f), roof, 0.f}, {0.3f, 0.5f, 2.f * hz - 0.4f});
    }
    b.cylinder(DARK, {hx * 0.45f, roof, hz * 0.35f}, 0.75f, 0.75f, 0.8f, 8);
    b.block(CONCRETE, {-hx * 0.4f, roof, -hz * 0.3f}, {2.2f, 0.6f, 2.2f});
    // Upper floors: windows all round, balconies front and back.
    const float floor_h = (roof - s.ground_h) / float(s.floors - 1);
    for (int f = 1; f < s.floors; ++f) {
        const float y0 = s.ground_h + floor_h * float(f - 1);
        for (int i = 0; i < s.bays_x; ++i) {
            const float along = (float(i) + 0.5f) / float(s.bays_x) * 2.f * hx - hx;
            for (Side side : {Side::FRONT, Side::BACK})
                on_wall(b, GLASS, side, hx, hz, along, y0 + floor_h * 0.55f, 2.f * hx / float(s.bays_x) * 0.5f,
                        floor_h * 0.5f);
        }
        for (int i = 0; i < s.bays_z; ++i) {
            const float along = (float(i) + 0.5f) / float(s.bays_z) * 2.f * hz - hz;
            for (Side side : {Side::LEFT, Side::RIGHT})
                on_wall(b, GLASS, side, hx, hz, along, y0 + floor_h * 0.55f, 2.f * hz / float(s.bays_z) * 0.45f,
                        floor_h * 0.5f);
        }
        if (s.balconies) {
            for (float side : {-1.f, 1.f}) {
                b.block(CONCRETE, {0.f, y0, side * (hz + inset / 2.f)}, {2.f * hx * 0.7f, 0.15f, inset});
                b.block(CONCRETE, {0.f, y0 + 0.15f, side * (hz + inset - 0.03f)}, {2.f * hx * 0.7f, 0.9f, 0.06f});
            }
        }
    }
    // The shop floor: dark openings with shutters half down, a sign band and an awning.
    for (Side side : {Side::FRONT, Side::BACK}) {
        for (int i = 0; i < s.bays_x; i += 2) {
            const float along = (float(i) + 1.f) / float(s.bays_x) * 2.f * hx - hx;
            const float w = 2.f * hx / float(s.bays_x) * 1.6f;
            on_wall(b, GLASS, side, hx, hz, along, s.ground_h * 0.4f, w, s.ground_h * 0.8f);
            on_wall(b, CONCRETE, side, hx, hz, along, s.ground_h * 0.68f, w, s.ground_h * 0.24f, 0.05f);
        }
    }
    if (s.awning) {
        for (float side : {-1.f, 1.f})
            b.tapered_box(s.awning, {0.f, s.ground_h - 0.25f, side * (hz + inset / 2.f)},
                          {2.f * hx * 0.9f, 0.2f, inset}, 0.f, 0.f);
    }
    b.quad(s.awning ? s.awning : CONCRETE, {hx * 0.6f, s.ground_h - 0.05f, -hz - 0.04f},
           {-hx * 0.6f, s.ground_h - 0.05f, -hz - 0.04f}, {-hx * 0.6f, s.ground_h + 0.55f, -hz - 0.04f},
           {hx * 0.6f, s.ground_h + 0.55f, -hz - 0.04f});
    return m;
}

} // namespace

Model building_a() {
    return block({"building_a", "pal_wall_a", 18.f, 14.f, 18.f, 4, 3.8f, 4, 4, true, "pal_awning_b"});
}

Model building_b() {
    return block({"building_b", "pal_wall_b", 18.f, 10.f, 16.f, 3, 3.6f, 4, 3, true, "pal_awning_a"});
}

Model building_c() {
    return block({"building_c", "pal_wall_c", 16.f, 7.f, 16.f, 2, 3.2f, 4, 4, false, "pal_awning_b"});
}

namespace {

// Door and shuttered windows of a one-storey house wall.
void house_openings(MeshBuilder& b, float hx, float hz, float door_x) {
    on_wall(b, WOOD, Side::FRONT, hx, hz, door_x, 1.05f, 1.0f, 2.1f);
    for (float x : {-hx * 0.55f, hx * 0.55f})
        if (std::abs(x - door_x) > 1.5f) on_wall(b, WOOD, Side::FRONT, hx, hz, x, 1.6f, 1.1f, 1.0f);
    for (float z : {-hz * 0.4f, hz * 0.4f}) {
        on_wall(b, WOOD, Side::LEFT, hx, hz, z, 1.6f, 1.0f, 1.0f);
        on_wall(b, WOOD, Side::RIGHT, hx, hz, z, 1.6f, 1.0f, 1.0f);
    }
    on_wall(b, WOOD, Side::BACK, hx, hz, 0.f, 1.6f, 1.1f, 1.0f);
}

} // namespace

Model house_tin_a() {
    // Rendered walls under a gabled sheet-metal roof, ridge along x.
    Model m{"house_tin_a", {}, {}};
    const float W = 14.f, H = 5.f, D = 12.f, wall_h = 3.0f;
    const float hx = W / 2.f - 0.6f, hz = D / 2.f - 0.6f;
    MeshBuilder& b = m.add_mesh_part("Body");
    b.block("pal_wall_c", glm::vec3(0.f), {2.f * hx, wall_h, 2.f * hz});
    b.block(CONCRETE, glm::vec3(0.f), {2.f * hx + 0.2f, 0.3f, 2.f * hz + 0.2f});
    const float ridge = H - 0.05f;
    for (float side : {-1.f, 1.f})
        b.triangle("pal_wall_c", {side * hx, wall_h, side * hz}, {side * hx, wall_h, -side * hz},
                   {side * hx, ridge - 0.2f, 0.f});
    house_openings(b, hx, hz, -1.5f);
    MeshBuilder& r = m.add_mesh_part("Roof");
    const float eave = wall_h - 0.15f;
    r.quad("pal_roof_tin", {W / 2.f, eave, -D / 2.f}, {-W / 2.f, eave, -D / 2.f}, {-W / 2.f, ridge, 0.f},
           {W / 2.f, ridge, 0.f}, true);
    r.quad("pal_roof_tin", {-W / 2.f, eave, D / 2.f}, {W / 2.f, eave, D / 2.f}, {W / 2.f, ridge, 0.f},
           {-W / 2.f, ridge, 0.f}, true);
    r.block(DARK, {0.f, ridge - 0.02f, 0.f}, {W, 0.07f, 0.3f});
    return m;
}

Model house_tin_b() {
    // A lean-to roof falling to the back, over a veranda on wooden posts.
    Model m{"house_tin_b", {}, {}};
    const float W = 12.f, H = 4.5f, D = 12.f;
    const float hx = W / 2.f - 0.5f, depth = 8.6f, zc = D / 2.f - 0.4f - depth / 2.f;
    MeshBuilder& b = m.add_mesh_part("Body");
    b.push(glm::mat4(1.f));
    b.translate({0.f, 0.f, zc});
    b.block("pal_wall_a", glm::vec3(0.f), {2.f * hx, 3.1f, depth});
    house_openings(b, hx, depth / 2.f, 1.2f);
    b.pop();
    b.block(CONCRETE, {0.f, 0.f, -0.8f}, {W - 0.6f, 0.25f, D - 1.2f});
    const float front_z = -D / 2.f + 0.3f;
    for (float x : {-hx + 0.2f, 0.f, hx - 0.2f})
        b.block(WOOD, {x, 0.25f, front_z + 0.3f}, {0.18f, 3.9f, 0.18f});
    b.block(WOOD, {0.f, 3.95f, front_z + 0.3f}, {2.f * hx, 0.2f, 0.2f});
    MeshBuilder& r = m.add_mesh_part("Roof");
    r.quad("pal_roof_tin", {W / 2.f, H - 0.05f, -D / 2.f}, {-W / 2.f, H - 0.05f, -D / 2.f}, {-W / 2.f, 3.3f, D / 2.f},
           {W / 2.f, 3.3f, D / 2.f}, true);
    r.block(DARK, {0.f, H - 0.1f, -D / 2.f + 0.05f}, {W, 0.1f, 0.1f});
    return m;
}

Model market_stall() {
    // A wooden counter with produce, four posts and a sloping cloth awning with a valance.
    Model m{"market_stall", {}, {}};
    const float W = 4.f, D = 3.f;
    MeshBuilder& b = m.add_mesh_part("Body");
    b.block(WOOD, {0.f, 0.f, -0.6f}, {3.7f, 0.95f, 1.2f});
    b.block(WOOD, {0.f, 0.f, 1.1f}, {3.7f, 1.5f, 0.5f});
    // Heaps of produce on the counter.
    const char* heaps[] = {"pal_awning_b", "pal_leaf", "pal_awning_a", "pal_wall_a"};
    for (int i = 0; i < 4; ++i)
        b.tapered_box(heaps[i], {-1.35f + float(i) * 0.9f, 0.95f, -0.6f}, {0.75f, 0.28f, 0.9f}, 0.18f, 0.22f);
    b.block("pal_wall_c", {1.1f, 1.5f, 1.1f}, {0.9f, 0.4f, 0.4f});
    b.block("pal_awning_b", {-0.9f, 1.5f, 1.1f}, {0.7f, 0.3f, 0.4f});
    // Posts up to the awning, taller at the front.
    const float front_top = 2.75f, back_top = 2.35f;
    for (float x : {-1.85f, 1.85f}) {
        b.block(WOOD, {x, 0.f, -1.35f}, {0.1f, front_top, 0.1f});
        b.block(WOOD, {x, 0.f, 1.35f}, {0.1f, back_top, 0.1f});
    }
    MeshBuilder& a = m.add_mesh_part("Awning");
    const float hx = W / 2.f, hz = D / 2.f;
    a.quad("pal_awning_a", {hx, front_top, -hz}, {-hx, front_top, -hz}, {-hx, back_top, hz}, {hx, back_top, hz}, true);
    // The valance: alternating strips hanging from the front edge, up to the top at 3 m.
    for (int i = 0; i < 8; ++i) {
        const float x0 = -hx + float(i) * W / 8.f, x1 = x0 + W / 8.f;
        a.quad(i % 2 ? "pal_awning_a" : "pal_wall_c", {x1, front_top - 0.3f, -hz}, {x0, front_top - 0.3f, -hz},
               {x0, 3.0f, -hz}, {x1, 3.0f, -hz}, true);
    }
    return m;
}

Model billboard() {
    // A framed board on two legs with a catwalk; `Face` shows the design, facing -z.
    Model m{"billboard", {}, {}};
    MeshBuilder& f = m.add_mesh_part("Frame");
    f.block("pal_cloth", {0.f, 1.7f, 0.f}, {6.3f, 3.3f, 0.25f});
    f.block(DARK, {0.f, 1.55f, -0.08f}, {6.3f, 0.06f, 0.44f});
    f.block(DARK, {0.f, 1.6f, 0.2f}, {5.2f, 0.1f, 0.1f});
    MeshBuilder& l = m.add_mesh_part("LegL");
    l.block(DARK, {-2.f, 0.f, 0.f}, {0.25f, 1.7f, 0.25f});
    l.beam(DARK, {-2.f, 0.f, 0.28f}, {-2.f, 1.6f, 0.12f}, 0.08f);
    MeshBuilder& r = m.add_mesh_part("LegR");
    r.block(DARK, {2.f, 0.f, 0.f}, {0.25f, 1.7f, 0.25f});
    r.beam(DARK, {2.f, 0.f, 0.28f}, {2.f, 1.6f, 0.12f}, 0.08f);
    MeshBuilder& face = m.add_mesh_part("Face", {0.f, 3.35f, -0.135f});
    face.quad(CONCRETE, {3.f, -1.5f, 0.f}, {-3.f, -1.5f, 0.f}, {-3.f, 1.5f, 0.f}, {3.f, 1.5f, 0.f}, false, true);
    return m;
}

Model monument_roundabout() {
    // Stepped round plinth, a basin of water, a pedestal and a teal obelisk with a gilt tip.
    Model m{"monument_roundabout", {}, {}};
    MeshBuilder& b = m.add_mesh_part("Body");
    b.cylinder(CONCRETE, glm::vec3(0.f), 7.f, 7.f, 0.45f, 16);
    b.cylinder("pal_wall_c", {0.f, 0.45f, 0.f}, 5.8f, 5.8f, 0.4f, 16);
    b.cylinder(CONCRETE, {0.f, 0.85f, 0.f}, 4.8f, 4.8f, 0.7f, 16);
    b.cylinder(GLASS, {0.f, 1.35f, 0.f}, 4.5f, 4.5f, 0.22f, 16);
    b.cylinder("pal_wall_c", {0.f, 1.0f, 0.f}, 1.9f, 1.7f, 1.6f, 8, false, glm::pi<float>() / 8.f);
    for (int i = 0; i < 4; ++i) {
        const float a = glm::half_pi<float>() * float(i) + glm::quarter_pi<float>();
        b.box("pal_awning_b", {std::cos(a) * 3.3f, 1.75f, std::sin(a) * 3.3f}, {0.5f, 0.5f, 0.5f});
    }
    MeshBuilder& s = m.add_mesh_part("Spire");
    s.tapered_box("pal_wall_b", {0.f, 2.6f, 0.f}, {1.7f, 5.6f, 1.7f}, 0.4f, 0.4f);
    s.block("pal_awning_b", {0.f, 8.2f, 0.f}, {1.0f, 0.12f, 1.0f});
    s.tapered_box("pal_awning_b", {0.f, 8.32f, 0.f}, {0.9f, 0.68f, 0.9f}, 0.449f, 0.449f);
    return m;
}

Model barrier() {
    // A steel road barrier: two footed posts and a rail of yellow and black chevrons.
    Model m{"barrier", {}, {}};
    MeshBuilder& b = m.add_mesh_part("Body");
    for (float x : {-1.3f, 1.3f}) {
        b.block(DARK, {x, 0.f, 0.f}, {0.16f, 0.1f, 0.5f});
        b.block(DARK, {x, 0.f, 0.f}, {0.08f, 1.0f, 0.08f});
    }
    b.block(DARK, {0.f, 0.93f, 0.f}, {3.f, 0.07f, 0.08f});
    const int stripes = 8;
    for (int i = 0; i < stripes; ++i) {
        const float x0 = -1.5f + 3.f * float(i) / float(stripes), x1 = x0 + 3.f / float(stripes);
        const char* mat = i % 2 ? DARK : "pal_awning_b";
        // Slanted chevrons, kept inside the rail's ends.
        const float t0 = std::min(x0 + 0.12f, 1.5f), t1 = std::min(x1 + 0.12f, 1.5f);
        b.quad(mat, {x1, 0.5f, -0.045f}, {x0, 0.5f, -0.045f}, {t0, 0.9f, -0.045f}, {t1, 0.9f, -0.045f});
        b.quad(mat, {x0, 0.5f, 0.045f}, {x1, 0.5f, 0.045f}, {t1, 0.9f, 0.045f}, {t0, 0.9f, 0.045f});
    }
    return m;
}

} // namespace korvane::modelgen::buildings
