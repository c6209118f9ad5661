// Street furniture: the palm, the street lamp (`Pole` and its lit `Lamp`, facing -z), the
// market parasol (`Canopy` and `Pole`), the handcart (its length along x), the utility pole
// (its arms carry the wires at the ports the street life links: the top at 9.25 m, the
// cross-arm ends at 8.76 m, 0.7 m either side along z), the broad-leaf street tree, the corner
// kiosk (serving hatch at -z) and the billboard gantry (posts 5.25 m either side of the
// road's middle, the advert on `Face` at -z and `FaceBack` at +z).

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "src/world/palm_frond.h"
#include "tools/modelgen/model_catalog.h"

namespace korvane::modelgen::street {

namespace {

constexpr float PI = glm::pi<float>();
constexpr const char* DARK = "pal_dark";
constexpr const char* WOOD = "pal_wood";
constexpr const char* LEAF = "pal_leaf";
constexpr const char* CONCRETE = "pal_concrete";

} // namespace

Model palm() {
    // A slightly bent ringed trunk and a crown of drooping fronds over a coconut bunch. Palms
    // line whole streets, so each frond is two pieces: a rising blade and its hanging tip.
    Model m{"palm", {}, {}};
    MeshBuilder& t = m.add_mesh_part("Trunk");
    const int pieces = 3;
    const float top = 6.55f;
    glm::vec3 at(0.f);
    for (int i = 0; i < pieces; ++i) {
        const float h = top / float(pieces);
        const float r0 = 0.2f - 0.024f * float(i), r1 = r0 - 0.024f;
        t.cylinder(WOOD, at, r0, r1, h, 6, true, 0.f, false); // the joints hide the caps
        at += glm::vec3(0.09f * float(i), h, 0.03f * float(i));
    }
    MeshBuilder& f = m.add_mesh_part("Fronds", at);
    for (int i = 0; i < PalmFrond::COUNT; ++i) {
        const PalmFrond p = PalmFrond::at(i);
        const glm::vec3 w = p.side * PalmFrond::HALF_WIDTH;
        f.quad(LEAF, p.base - p.side * 0.06f, p.base + p.side * 0.06f, p.bend + w, p.bend - w, true);
        f.triangle(LEAF, p.bend - w, p.bend + w, p.tip, true);
    }
    f.box(WOOD, {0.f, -0.15f, 0.f}, {0.36f, 0.25f, 0.36f});
    return m;
}

Model streetlight() {
    Model m{"streetlight", {}, {}};
    MeshBuilder& p = m.add_mesh_part("Pole");
    p.block(CONCRETE, glm::vec3(0.f), {0.4f, 0.45f, 0.36f});
    p.cylinder(DARK, {0.f, 0.45f, 0.f}, 0.09f, 0.065f, 6.4f, 6, true, 0.f, false);
    p.beam(DARK, {0.f, 6.6f, 0.f}, {0.f, 6.92f, -0.62f}, 0.07f);
    p.tapered_box(DARK, {0.f, 6.92f, -0.76f}, {0.3f, 0.08f, 0.56f}, 0.03f, 0.06f);
    // The lit lens under the housing, 7 m up at its top.
    MeshBuilder& l = m.add_mesh_part("Lamp", {0.f, 6.88f, -0.76f});
    l.box("pal_lamp", glm::vec3(0.f), {0.24f, 0.06f, 0.46f});
    return m;
}

Model parasol() {
    // The canopy's faces run round its axis, so the per-wedge stripes of the parasol material
    // fall on it cleanly.
    Model m{"street/parasol", {}, {}};
    MeshBuilder& c = m.add_mesh_part("Canopy");
    c.cylinder("pal_awning_a", {0.f, 1.95f, 0.f}, 1.25f, 0.f, 0.45f, 16, false, 0.f, false); // seen from both sides
    MeshBuilder& p = m.add_mesh_part("Pole");
    p.cylinder(DARK, glm::vec3(0.f), 0.17f, 0.15f, 0.28f, 5);
    p.cylinder(WOOD, {0.f, 0.28f, 0.f}, 0.03f, 0.03f, 2.15f, 6, false, 0.f, false);
    return m;
}

Model handcart() {
    // A two-wheeled wooden push cart with shafts, loaded with sacks and a jerrycan.
    Model m{"street/handcart", {}, {}};
    MeshBuilder& b = m.add_mesh_part("Cart");
    const float len = 1.9f, wid = 0.95f, deck = 0.62f;
    b.block(WOOD, {0.f, deck, 0.f}, {len, 0.07f, wid});
    for (float side : {-1.f, 1.f})
        b.block(WOOD, {0.f, deck + 0.07f, side * (wid / 2.f - 0.03f)}, {len, 0.24f, 0.05f});
    b.block(WOOD, {len / 2.f - 0.03f, deck + 0.07f, 0.f}, {0.05f, 0.24f, wid});
    for (float side : {-1.f, 1.f}) {
        b.beam(WOOD, {-len / 2.f + 0.1f, deck + 0.03f, side * 0.32f}, {-len / 2.f - 0.75f, 0.9f, side * 0.3f}, 0.06f);
        b.beam(WOOD, {-0.5f, deck, side * 0.3f}, {-0.55f, 0.f, side * 0.3f}, 0.05f);
    }
    b.beam(WOOD, {-len / 2.f - 0.68f, 0.87f, -0.32f}, {-len / 2.f - 0.68f, 0.87f, 0.32f}, 0.05f);
    // Wheels on an axle across the cart.
    b.box(DARK, {0.15f, 0.34f, 0.f}, {0.06f, 0.06f, wid + 0.1f});
    for (float side : {-1.f, 1.f}) {
        b.push(glm::mat4(1.f));
        b.translate({0.15f, 0.34f, side * (wid / 2.f + 0.06f)});
        b.rotate_y(PI / 2.f);
        b.cylinder_x(DARK, glm::vec3(0.f), 0.34f, 0.07f, 8, true);
        b.pop();
    }
    // The load.
    b.tapered_box("pal_wall_c", {-0.4f, deck + 0.07f, -0.18f}, {0.75f, 0.42f, 0.5f}, 0.08f, 0.08f);
    b.tapered_box("pal_wall_c", {0.4f, deck + 0.07f, 0.1f}, {0.8f, 0.45f, 0.55f}, 0.08f, 0.08f);
    b.tapered_box("pal_awning_b", {-0.1f, deck + 0.5f, 0.f}, {0.7f, 0.3f, 0.45f}, 0.06f, 0.06f);
    b.block("pal_wall_b", {0.55f, deck + 0.07f, -0.3f}, {0.25f, 0.4f, 0.18f});
    return m;
}

Model utility_pole() {
    Model m{"street/utility_pole", {}, {}};
    MeshBuilder& p = m.add_mesh_part("Pole");
    p.cylinder(WOOD, glm::vec3(0.f), 0.15f, 0.11f, 9.2f, 6, true);
    // Cross-arm across the road (along z) and the lower arm, with their braces.
    p.box(WOOD, {0.f, 8.7f, 0.f}, {0.1f, 0.1f, 1.6f});
    p.box(WOOD, {0.f, 7.9f, 0.f}, {0.08f, 0.08f, 1.2f});
    for (float side : {-1.f, 1.f})
        p.beam(WOOD, {0.f, 8.25f, 0.f}, {0.f, 8.66f, side * 0.5f}, 0.05f);
    // Insulators at the ports that carry wires.
    for (const glm::vec3& at : {glm::vec3(0.f, 9.2f, 0.f), glm::vec3(0.f, 8.75f, -0.7f), glm::vec3(0.f, 8.75f, 0.7f)})
        p.block("pal_wall_c", at, {0.07f, 0.1f, 0.07f});
    // A transformer can on a bracket, away from the road.
    p.box(DARK, {0.f, 6.5f, 0.22f}, {0.08f, 0.08f, 0.3f});
    p.cylinder(CONCRETE, {0.f, 6.1f, 0.5f}, 0.26f, 0.26f, 0.8f, 6, true);
    return m;
}

Model tree_broadleaf() {
    // A short trunk forking into a rounded crown of leaf clumps.
    Model m{"street/tree_broadleaf", {}, {}};
    MeshBuilder& t = m.add_mesh_part("Trunk");
    t.cylinder(WOOD, glm::vec3(0.f), 0.26f, 0.18f, 3.0f, 6, true, 0.f, false);
    t.beam(WOOD, {0.f, 2.8f, 0.f}, {1.1f, 4.2f, 0.3f}, 0.16f);
    MeshBuilder& c = m.add_mesh_part("Crown");
    c.sphere(LEAF, {0.f, 5.0f, 0.f}, {4.4f, 3.2f, 4.4f}, 4, 7);
    const glm::vec3 clumps[] = {{1.6f, 4.3f, 0.5f}, {-1.4f, 4.5f, -0.9f}, {0.3f, 4.2f, -1.7f}, {-0.4f, 4.4f, 1.6f}};
    for (const glm::vec3& p : clumps)
        c.sphere(LEAF, p, {2.6f, 2.2f, 2.6f}, 3, 6);
    return m;
}

Model kiosk() {
    // A painted corner kiosk: a serving hatch under a propped flap, a counter, a sign band.
    Model m{"street/kiosk", {}, {}};
    const float W = 2.4f, D = 2.1f, H = 2.4f, hz = D / 2.f;
    MeshBuilder& b = m.add_mesh_part("Body");
    b.block(CONCRETE, glm::vec3(0.f), {W + 0.1f, 0.15f, D + 0.1f});
    b.block("pal_awning_b", {0.f, 0.15f, 0.f}, {W, H - 0.15f, D});
    b.quad(DARK, {0.8f, 1.0f, -hz - 0.02f}, {-0.8f, 1.0f, -hz - 0.02f}, {-0.8f, 1.95f, -hz - 0.02f},
           {0.8f, 1.95f, -hz - 0.02f});
    b.block(WOOD, {0.f, 0.95f, -hz - 0.15f}, {1.9f, 0.06f, 0.3f});
    b.quad("pal_awning_a", {1.0f, 2.0f, -hz - 0.01f}, {-1.0f, 2.0f, -hz - 0.01f}, {-1.0f, 2.2f, -hz - 0.65f},
           {1.0f, 2.2f, -hz - 0.65f}, true);
    b.quad(DARK, {-W / 2.f - 0.02f, 1.2f, -0.4f}, {-W / 2.f - 0.02f, 1.2f, 0.4f}, {-W / 2.f - 0.02f, 1.8f, 0.4f},
           {-W / 2.f - 0.02f, 1.8f, -0.4f});
    b.block("pal_roof_tin", {0.f, H, 0.f}, {W + 0.3f, 0.08f, D + 0.3f});
    b.block("pal_cloth", {0.f, H + 0.08f, -hz - 0.05f}, {W + 0.3f, 0.4f, 0.1f});
    b.block("pal_wall_c", {0.f, H + 0.16f, -hz - 0.11f}, {W - 0.5f, 0.24f, 0.02f});
    // Crates of bottles beside it.
    b.block("pal_awning_a", {W / 2.f + 0.3f, 0.f, -0.5f}, {0.4f, 0.3f, 0.3f});
    b.block("pal_awning_a", {W / 2.f + 0.3f, 0.3f, -0.5f}, {0.4f, 0.3f, 0.3f});
    return m;
}

Model billboard_gantry() {
    Model m{"street/billboard_gantry", {}, {}};
    const float post_x = 5.25f, board_w = 8.f, board_h = 4.f, board_y = 6.2f;
    MeshBuilder& s = m.add_mesh_part("Structure");
    for (float side : {-1.f, 1.f}) {
        s.block(CONCRETE, {side * post_x, 0.f, 0.f}, {0.8f, 0.4f, 0.8f});
        s.block("pal_chrome", {side * post_x, 0.4f, 0.f}, {0.36f, board_y + board_h - 0.2f, 0.36f});
    }
    for (float y : {board_y + 0.3f, board_y + board_h - 0.3f})
        s.box("pal_chrome", {0.f, y, 0.f}, {2.f * post_x, 0.24f, 0.24f});
    s.block(DARK, {0.f, board_y - 0.1f, 0.f}, {board_w + 0.3f, board_h + 0.2f, 0.28f});
    // Lamps over each face.
    for (float z : {-1.f, 1.f})
        for (float x : {-2.6f, 0.f, 2.6f}) {
            s.beam(DARK, {x, board_y + board_h + 0.1f, z * 0.14f}, {x, board_y + board_h + 0.3f, z * 0.6f}, 0.05f);
            s.box("pal_lamp", {x, board_y + board_h + 0.3f, z * 0.62f}, {0.3f, 0.06f, 0.14f});
        }
    const float hw = board_w / 2.f, hh = board_h / 2.f, y = board_y + hh;
    MeshBuilder& f = m.add_mesh_part("Face", {0.f, y, -0.15f});
    f.quad(CONCRETE, {hw, -hh, 0.f}, {-hw, -hh, 0.f}, {-hw, hh, 0.f}, {hw, hh, 0.f}, false, true);
    MeshBuilder& back = m.add_mesh_part("FaceBack", {0.f, y, 0.15f});
    back.quad(CONCRETE, {-hw, -hh, 0.f}, {hw, -hh, 0.f}, {hw, hh, 0.f}, {-hw, hh, 0.f}, false, true);
    return m;
}

} // namespace korvane::modelgen::street
