// The district's landmark models: the port's ship-to-shore crane (the water at -z, its boom
// reaching out over it) and the 40-foot container (along x; the frame and the shell are the
// parts `container_frame` and `container`, the shell recoloured per stack), the stadium, the
// palace with its pagoda roofs and the cathedral. A landmark model is built at the size of
// its footprint in the district (the stadium 190 x 150 m), so that it is placed unscaled.

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "tools/modelgen/model_catalog.h"

namespace korvane::modelgen::landmarks {

namespace {

constexpr float PI = glm::pi<float>();
constexpr float TAU = glm::two_pi<float>();
constexpr const char* DARK = "pal_dark";
constexpr const char* GLASS = "pal_glass";
constexpr const char* CONCRETE = "pal_concrete";

// A quad turned so that its face points along `want`.
void facing_quad(MeshBuilder& b, const char* mat, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                 const glm::vec3& p3, const glm::vec3& want, bool two_sided = false) {
    if (glm::dot(glm::cross(p1 - p0, p2 - p0), want) >= 0.f)
        b.quad(mat, p0, p1, p2, p3, two_sided);
    else
        b.quad(mat, p3, p2, p1, p0, two_sided);
}

} // namespace

Model quay_crane() {
    Model m{"landmarks/quay_crane", {}, {}};
    const char* steel = "pal_cloth";
    MeshBuilder& b = m.add_mesh_part("Body");
    // Portal: four legs on rail bogies, sill beams, the portal beams.
    for (float x : {-7.f, 7.f}) {
        for (float z : {-8.f, 8.f}) {
            b.block(DARK, {x, 0.f, z}, {1.4f, 1.2f, 3.0f});
            b.block(steel, {x, 1.2f, z}, {1.0f, 28.8f, 1.0f});
        }
        b.box(steel, {x, 3.0f, 0.f}, {0.9f, 1.4f, 16.f});
        b.box(steel, {x, 29.f, 0.f}, {1.0f, 2.0f, 17.f});
    }
    for (float z : {-8.f, 8.f})
        b.box(steel, {0.f, 29.f, z}, {15.f, 2.0f, 1.2f});
    b.beam(steel, {-7.f, 3.f, -8.f}, {7.f, 28.f, -8.f}, 0.5f);
    b.beam(steel, {7.f, 3.f, 8.f}, {-7.f, 28.f, 8.f}, 0.5f);
    // Boom girders out over the water and back over the quay, with their ties.
    for (float x : {-2.4f, 2.4f})
        b.box(steel, {x, 32.f, -13.f}, {1.0f, 2.2f, 70.f});
    for (float z : {-44.f, -30.f, -16.f, 0.f, 14.f})
        b.box(steel, {0.f, 32.8f, z}, {4.8f, 0.6f, 0.6f});
    // A-frame and stays.
    const glm::vec3 apex_l{-2.4f, 50.f, 4.f}, apex_r{2.4f, 50.f, 4.f};
    for (const glm::vec3& apex : {apex_l, apex_r}) {
        const float x = apex.x > 0.f ? 7.f : -7.f;
        b.beam(steel, {x, 30.f, -8.f}, apex, 0.9f);
        b.beam(steel, {x, 30.f, 8.f}, apex, 0.9f);
        b.beam(DARK, apex, {apex.x, 33.f, -47.f}, 0.25f);
        b.beam(DARK, apex, {apex.x, 33.f, -24.f}, 0.25f);
        b.beam(DARK, apex, {apex.x, 33.f, 21.f}, 0.25f);
    }
    b.box(steel, {0.f, 49.5f, 4.f}, {5.8f, 1.0f, 1.0f});
    // Machinery house on the back of the boom, the trolley with its cab, the spreader.
    b.block("pal_wall_c", {0.f, 33.1f, 15.f}, {7.f, 4.0f, 9.f});
    b.block("pal_awning_b", {0.f, 30.4f, -22.f}, {4.4f, 1.6f, 4.f});
    b.block(GLASS, {1.2f, 28.2f, -22.5f}, {1.8f, 2.2f, 2.2f});
    for (float x : {-1.2f, 1.2f})
        b.beam(DARK, {x, 30.4f, -22.f}, {x, 19.f, -22.f}, 0.12f);
    b.block("pal_awning_b", {0.f, 18.4f, -22.f}, {12.2f, 0.6f, 2.4f});
    return m;
}

Model container() {
    // A 40-foot box, 12.19 m long (x), 2.59 m high, 2.44 m wide, standing on its base.
    Model m{"landmarks/container", {}, {}};
    const float L = 12.19f, H = 2.59f, W = 2.44f, hl = L / 2.f, hw = W / 2.f, post = 0.16f;
    MeshBuilder& f = m.add_mesh_part("container_frame");
    for (float x : {-hl + post / 2.f, hl - post / 2.f})
        for (float z : {-hw + post / 2.f, hw - post / 2.f})
            f.block(CONCRETE, {x, 0.f, z}, {post, H, post});
    for (float z : {-hw + post / 2.f, hw - post / 2.f}) {
        f.block(CONCRETE, {0.f, 0.f, z}, {L, post, post});
        f.block(CONCRETE, {0.f, H - post, z}, {L, post, post});
    }
    MeshBuilder& s = m.add_mesh_part("container");
    const float sl = L - 0.1f, sw = W - 0.12f;
    s.block("pal_awning_a", {0.f, 0.06f, 0.f}, {sl, H - 0.12f, sw});
    // Corrugation: shallow ridges along both long walls, each a pair of slanted strips.
    const int ribs = 14;
    const float y0 = 0.2f, y1 = H - 0.2f, depth = 0.05f, half = 0.18f;
    for (int i = 0; i < ribs; ++i) {
        const float x = -sl / 2.f + (float(i) + 0.5f) * sl / float(ribs);
        for (float side : {-1.f, 1.f}) {
            const float zw = side * sw / 2.f, zr = side * (sw / 2.f + depth);
            const glm::vec3 out(0.f, 0.f, side);
            facing_quad(s, "pal_awning_a", {x - half, y0, zw}, {x, y0, zr}, {x, y1, zr}, {x - half, y1, zw},
                        out + glm::vec3(-1.f, 0.f, 0.f));
            facing_quad(s, "pal_awning_a", {x, y0, zr}, {x + half, y0, zw}, {x + half, y1, zw}, {x, y1, zr},
                        out + glm::vec3(1.f, 0.f, 0.f));
        }
    }
    // Locking bars on the doors at +x.
    for (float z : {-0.8f, -0.3f, 0.3f, 0.8f})
        s.box("pal_awning_a", {sl / 2.f + 0.02f, H / 2.f, z}, {0.04f, H - 0.5f, 0.05f});
    return m;
}

namespace {

glm::vec3 on_ellipse(float a, float b, float y, float theta) { return {a * std::cos(theta), y, b * std::sin(theta)}; }

} // namespace

Model stade() {
    // An oval bowl: a banded outer wall, two tiers of seats in the national colours, a track
    // round a marked pitch, roofs over the long sides on their columns, four floodlight masts.
    Model m{"landmarks/stade", {}, {}};
    const float A = 95.f, B = 75.f, wall_h = 18.f, roof_y = 28.f;
    const int n = 32;
    MeshBuilder& b = m.add_mesh_part("Bowl");
    const char* seats[] = {"pal_leaf", "pal_awning_a", "pal_awning_b"};
    for (int i = 0; i < n; ++i) {
        const float t0 = TAU * float(i) / float(n), t1 = TAU * float(i + 1) / float(n);
        const glm::vec3 mid = on_ellipse(1.f, 1.f, 0.f, (t0 + t1) / 2.f);
        const glm::vec3 out = glm::normalize(glm::vec3(mid.x / A, 0.f, mid.z / B));
        // Outer wall in bands, with a dark gate at each end and each side.
        facing_quad(b, i % 2 ? CONCRETE : "pal_wall_c", on_ellipse(A, B, 0.f, t0), on_ellipse(A, B, 0.f, t1),
                    on_ellipse(A, B, wall_h, t1), on_ellipse(A, B, wall_h, t0), out);
        if (i % 8 == 0) {
            const glm::vec3 g0 = on_ellipse(A + 0.1f, B + 0.1f, 0.f, t0 + 0.04f);
            const glm::vec3 g1 = on_ellipse(A + 0.1f, B + 0.1f, 0.f, t1 - 0.04f);
            facing_quad(b, DARK, g0, g1, g1 + glm::vec3(0.f, 5.f, 0.f), g0 + glm::vec3(0.f, 5.f, 0.f), out);
        }
        // Rim walk, upper and lower tiers (one colour per sector), the concourse between them.
        const char* seat = seats[(i / 4) % 3];
        facing_quad(b, CONCRETE, on_ellipse(A, B, wall_h, t0), on_ellipse(A, B, wall_h, t1),
                    on_ellipse(A - 3.f, B - 3.f, wall_h, t1), on_ellipse(A - 3.f, B - 3.f, wall_h, t0), {0, 1, 0});
        facing_quad(b, seat, on_ellipse(A - 3.f, B - 3.f, wall_h, t0), on_ellipse(A - 3.f, B - 3.f, wall_h, t1),
                    on_ellipse(A - 13.f, B - 13.f, 10.f, t1), on_ellipse(A - 13.f, B - 13.f, 10.f, t0), {0, 1, 0});
        facing_quad(b, CONCRETE, on_ellipse(A - 13.f, B - 13.f, 10.f, t0), on_ellipse(A - 13.f, B - 13.f, 10.f, t1),
                    on_ellipse(A - 16.f, B - 16.f, 10.f, t1), on_ellipse(A - 16.f, B - 16.f, 10.f, t0), {0, 1, 0});
        facing_quad(b, seat, on_ellipse(A - 16.f, B - 16.f, 10.f, t0), on_ellipse(A - 16.f, B - 16.f, 10.f, t1),
                    on_ellipse(A - 27.f, B - 27.f, 2.f, t1), on_ellipse(A - 27.f, B - 27.f, 2.f, t0), {0, 1, 0});
        facing_quad(b, CONCRETE, on_ellipse(A - 27.f, B - 27.f, 2.f, t0), on_ellipse(A - 27.f, B - 27.f, 2.f, t1),
                    on_ellipse(A - 27.f, B - 27.f, 0.f, t1), on_ellipse(A - 27.f, B - 27.f, 0.f, t0), -out);
        // The running track.
        b.triangle("pal_cloth", {0.f, 0.05f, 0.f}, on_ellipse(A - 27.f, B - 27.f, 0.05f, t1),
                   on_ellipse(A - 27.f, B - 27.f, 0.05f, t0));
        // Roofs over the long sides, on columns standing on the outer wall.
        if (std::abs(std::sin((t0 + t1) / 2.f)) > 0.55f) {
            facing_quad(b, "pal_chrome", on_ellipse(A, B, roof_y, t0), on_ellipse(A, B, roof_y, t1),
                        on_ellipse(A - 20.f, B - 20.f, roof_y - 3.f, t1),
                        on_ellipse(A - 20.f, B - 20.f, roof_y - 3.f, t0), {0, 1, 0}, true);
            const glm::vec3 c = on_ellipse(A - 0.6f, B - 0.6f, wall_h, t0);
            b.block(CONCRETE, c, {0.8f, roof_y - wall_h, 0.8f});
        }
    }
    // The pitch and its lines.
    const float px = 52.f, pz = 33.f;
    b.quad("pal_leaf", {-px, 0.08f, pz}, {px, 0.08f, pz}, {px, 0.08f, -pz}, {-px, 0.08f, -pz});
    auto line = [&](float x0, float z0, float x1, float z1) {
        b.quad("pal_wall_c", {x0, 0.1f, z1}, {x1, 0.1f, z1}, {x1, 0.1f, z0}, {x0, 0.1f, z0});
    };
    const float lw = 0.25f, fx = px - 2.f, fz = pz - 2.f;
    line(-fx, -fz, fx, -fz + lw);
    line(-fx, fz - lw, fx, fz);
    line(-fx, -fz, -fx + lw, fz);
    line(fx - lw, -fz, fx, fz);
    line(-lw / 2.f, -fz, lw / 2.f, fz);
    for (float side : {-1.f, 1.f}) {
        const float x_goal = side * fx, x_box = side * (fx - 16.f);
        line(std::min(x_goal, x_box), -20.f, std::max(x_goal, x_box), -20.f + lw);
        line(std::min(x_goal, x_box), 20.f - lw, std::max(x_goal, x_box), 20.f);
        line(x_box - lw / 2.f, -20.f, x_box + lw / 2.f, 20.f);
    }
    for (int i = 0; i < 16; ++i) {
        const float t0 = TAU * float(i) / 16.f, t1 = TAU * float(i + 1) / 16.f;
        facing_quad(b, "pal_wall_c", on_ellipse(9.15f, 9.15f, 0.1f, t0), on_ellipse(9.15f, 9.15f, 0.1f, t1),
                    on_ellipse(9.4f, 9.4f, 0.1f, t1), on_ellipse(9.4f, 9.4f, 0.1f, t0), {0, 1, 0});
    }
    // Floodlight masts on the diagonals.
    MeshBuilder& l = m.add_mesh_part("Floodlights");
    for (float t : {0.7f, PI - 0.7f, PI + 0.7f, TAU - 0.7f}) {
        const glm::vec3 base = on_ellipse(A - 5.f, B - 5.f, wall_h, t);
        l.cylinder(DARK, base, 0.5f, 0.35f, roof_y - wall_h - 1.2f, 6);
        const glm::vec3 in = -glm::normalize(glm::vec3(base.x / A, 0.f, base.z / B));
        const glm::vec3 head = base + glm::vec3(0.f, roof_y - wall_h - 0.6f, 0.f);
        const glm::vec3 side(-in.z, 0.f, in.x);
        facing_quad(l, "pal_lamp", head - side * 3.f - glm::vec3(0, 0.6f, 0), head + side * 3.f - glm::vec3(0, 0.6f, 0),
                    head + side * 3.f + glm::vec3(0, 0.6f, 0), head - side * 3.f + glm::vec3(0, 0.6f, 0), in, true);
    }
    return m;
}

Model pagode() {
    // A colonial palace in ochre: two storeys with a white veranda arcade, layered red roofs
    // with wide eaves, and a central tower under two tiers of pagoda roof.
    Model m{"landmarks/pagode", {}, {}};
    const char* wall = "pal_wall_a";
    const char* roof = "pal_awning_a";
    MeshBuilder& b = m.add_mesh_part("Body");
    b.block(CONCRETE, glm::vec3(0.f), {32.f, 0.6f, 22.f});
    for (float side : {-1.f, 1.f})
        b.block(CONCRETE, {0.f, 0.f, side * 13.5f}, {10.f, 0.35f, 1.0f});
    b.block(wall, {0.f, 0.6f, 0.f}, {28.f, 4.6f, 17.f});
    // Arcades front and back.
    for (float side : {-1.f, 1.f}) {
        for (int i = 0; i < 11; ++i)
            b.block("pal_wall_c", {-14.5f + 2.9f * float(i), 0.6f, side * 10.2f}, {0.5f, 4.4f, 0.5f});
        b.block("pal_wall_c", {0.f, 4.8f, side * 10.2f}, {30.f, 0.5f, 0.7f});
    }
    // Windows of both storeys.
    for (float z : {-1.f, 1.f})
        for (int i = 0; i < 8; ++i) {
            const float x = -12.25f + 3.5f * float(i);
            for (float y : {2.9f, 8.1f}) {
                const float hz = y < 5.f ? 8.5f : 7.5f;
                const glm::vec3 out(0.f, 0.f, z);
                facing_quad(b, DARK, {x - 0.6f, y - 1.1f, z * (hz + 0.03f)}, {x + 0.6f, y - 1.1f, z * (hz + 0.03f)},
                            {x + 0.6f, y + 1.1f, z * (hz + 0.03f)}, {x - 0.6f, y + 1.1f, z * (hz + 0.03f)}, out);
            }
        }
    // The skirt roof between the storeys, the upper storey and its hipped roof.
    b.tapered_box(roof, {0.f, 5.2f, 0.f}, {36.f, 1.0f, 26.f}, 3.f, 3.f);
    b.block(wall, {0.f, 5.4f, 0.f}, {26.f, 4.4f, 15.f});
    b.tapered_box(roof, {0.f, 9.8f, 0.f}, {32.f, 2.4f, 21.f}, 9.f, 5.5f);
    // The tower.
    b.block(wall, {0.f, 11.f, 0.f}, {7.f, 1.8f, 7.f});
    b.tapered_box(roof, {0.f, 12.8f, 0.f}, {10.f, 0.9f, 10.f}, 2.6f, 2.6f);
    b.block(wall, {0.f, 13.7f, 0.f}, {4.f, 1.0f, 4.f});
    b.tapered_box(roof, {0.f, 14.7f, 0.f}, {6.4f, 0.9f, 6.4f}, 3.f, 3.f);
    b.cylinder("pal_awning_b", {0.f, 15.6f, 0.f}, 0.25f, 0.f, 0.4f, 6);
    return m;
}

Model cathedrale() {
    // A cream basilica along x: bell tower and spire at the west end (-x), a nave under a
    // pitched roof with lower aisles, a transept and a rounded apse at the east end.
    Model m{"landmarks/cathedrale", {}, {}};
    const char* wall = "pal_wall_c";
    const char* roof = "pal_roof_tin";
    MeshBuilder& b = m.add_mesh_part("Body");
    auto gable_roof_x = [&](float x0, float x1, float hz, float eave, float ridge) {
        b.quad(roof, {x1, eave, -hz}, {x0, eave, -hz}, {x0, ridge, 0.f}, {x1, ridge, 0.f}, true);
        b.quad(roof, {x0, eave, hz}, {x1, eave, hz}, {x1, ridge, 0.f}, {x0, ridge, 0.f}, true);
    };
    // Nave with its gable ends, aisles under lean-to roofs.
    b.block(wall, {1.f, 0.f, 0.f}, {46.f, 15.f, 13.f});
    gable_roof_x(-22.5f, 24.5f, 7.2f, 14.6f, 20.5f);
    b.triangle(wall, {24.f, 15.f, -6.5f}, {24.f, 15.f, 6.5f}, {24.f, 20.2f, 0.f});
    for (float side : {-1.f, 1.f}) {
        b.block(wall, {0.f, 0.f, side * 9.f}, {40.f, 8.f, 5.f});
        facing_quad(b, roof, {-20.3f, 7.8f, side * 11.8f}, {20.3f, 7.8f, side * 11.8f}, {20.3f, 10.5f, side * 6.5f},
                    {-20.3f, 10.5f, side * 6.5f}, {0.f, 1.f, 0.f}, true);
        // Tall windows of the aisles and the clerestory.
        for (int i = 0; i < 7; ++i) {
            const float x = -16.f + 5.f * float(i);
            if (x > 4.f && x < 16.f) continue;
            const glm::vec3 out(0.f, 0.f, side);
            facing_quad(b, GLASS, {x - 0.8f, 2.f, side * 11.53f}, {x + 0.8f, 2.f, side * 11.53f},
                        {x + 0.8f, 6.5f, side * 11.53f}, {x - 0.8f, 6.5f, side * 11.53f}, out);
            facing_quad(b, GLASS, {x - 0.7f, 11.2f, side * 6.53f}, {x + 0.7f, 11.2f, side * 6.53f},
                        {x + 0.7f, 14.f, side * 6.53f}, {x - 0.7f, 14.f, side * 6.53f}, out);
        }
    }
    // Transept across the nave.
    b.block(wall, {10.f, 0.f, 0.f}, {10.f, 14.f, 27.f});
    b.quad(roof, {4.8f, 13.6f, 13.9f}, {4.8f, 13.6f, -13.9f}, {10.f, 19.f, -13.9f}, {10.f, 19.f, 13.9f}, true);
    b.quad(roof, {15.2f, 13.6f, -13.9f}, {15.2f, 13.6f, 13.9f}, {10.f, 19.f, 13.9f}, {10.f, 19.f, -13.9f}, true);
    for (float side : {-1.f, 1.f}) {
        const float z = side * 13.5f;
        facing_quad(b, wall, {5.f, 14.f, z}, {15.f, 14.f, z}, {10.f, 18.8f, z}, {10.f, 18.8f, z}, {0.f, 0.f, side});
        facing_quad(b, GLASS, {8.f, 3.f, z + side * 0.03f}, {12.f, 3.f, z + side * 0.03f},
                    {12.f, 11.f, z + side * 0.03f}, {8.f, 11.f, z + side * 0.03f}, {0.f, 0.f, side});
    }
    // Apse: half an octagon at the east end under a low cone.
    std::vector<glm::vec2> apse;
    for (int i = 0; i <= 4; ++i) {
        const float a = -PI / 2.f + PI * float(i) / 4.f;
        apse.push_back({24.f + 5.8f * std::cos(a), 6.f * std::sin(a)});
    }
    b.extrude(wall, apse, 0.f, 12.f);
    b.cylinder(roof, {24.f, 12.f, 0.f}, 6.2f, 0.f, 4.f, 8, false, PI / 8.f);
    // Bell tower, belfry, spire and cross.
    b.block(wall, {-26.f, 0.f, 0.f}, {8.f, 24.f, 8.f});
    b.block(CONCRETE, {-26.f, 23.6f, 0.f}, {8.6f, 0.6f, 8.6f});
    for (float side : {-1.f, 1.f}) {
        facing_quad(b, DARK, {-27.2f, 18.f, side * 4.03f}, {-24.8f, 18.f, side * 4.03f}, {-24.8f, 22.f, side * 4.03f},
                    {-27.2f, 22.f, side * 4.03f}, {0.f, 0.f, side});
    }
    facing_quad(b, DARK, {-30.03f, 18.f, -1.2f}, {-30.03f, 18.f, 1.2f}, {-30.03f, 22.f, 1.2f}, {-30.03f, 22.f, -1.2f},
                {-1.f, 0.f, 0.f});
    facing_quad(b, "pal_wood", {-30.03f, 0.f, -1.3f}, {-30.03f, 0.f, 1.3f}, {-30.03f, 4.5f, 1.3f},
                {-30.03f, 4.5f, -1.3f}, {-1.f, 0.f, 0.f});
    b.cylinder_x(GLASS, {-30.05f, 10.f, 0.f}, 1.6f, 0.1f, 12);
    b.cylinder(roof, {-26.f, 24.2f, 0.f}, 4.f, 0.f, 6.8f, 4, false, PI / 4.f);
    b.box(DARK, {-26.f, 31.3f, 0.f}, {0.12f, 1.4f, 0.12f});
    b.box(DARK, {-26.f, 31.5f, 0.f}, {0.12f, 0.12f, 0.8f});
    return m;
}

} // namespace korvane::modelgen::landmarks
