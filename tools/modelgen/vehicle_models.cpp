// The vehicles: the yellow taxis (the player's and the district's), three private cars, the
// loaded estate, the flatbed truck and the moto-taxi with its duo and load variants.
// Forward is -z, the wheels are pivots at their centres (`Wheel_*`, spun about x by the game)
// holding one mesh `Tire`; the paint is `pal_body`, tinted per vehicle.

#include "tools/modelgen/model_catalog.h"

namespace korvane::modelgen::vehicles {

namespace {

constexpr const char* BODY = "pal_body";
constexpr const char* GLASS = "pal_glass";
constexpr const char* DARK = "pal_dark";
constexpr const char* CHROME = "pal_chrome";
constexpr const char* LAMP = "pal_lamp";
constexpr const char* TAIL = "pal_awning_a";

void add_wheel(Model& m, const char* name, const glm::vec3& centre, float radius, float width) {
    const int pivot = m.add_node(name, centre);
    MeshBuilder& t = m.add_mesh_part("Tire", glm::vec3(0.f), pivot);
    t.cylinder_x(DARK, glm::vec3(0.f), radius, width, 12, true);
    t.cylinder_x(CHROME, glm::vec3(0.f), radius * 0.55f, width + 0.03f, 8);
}

// Four wheels on two axles, each pair `half_track` either side of the middle at `z`.
struct Axle {
    float half_track, z, width;
};

void add_wheels(Model& m, float radius, const Axle& front, const Axle& rear) {
    add_wheel(m, "Wheel_FL", {-front.half_track, radius, front.z}, radius, front.width);
    add_wheel(m, "Wheel_FR", {front.half_track, radius, front.z}, radius, front.width);
    add_wheel(m, "Wheel_RL", {-rear.half_track, radius, rear.z}, radius, rear.width);
    add_wheel(m, "Wheel_RR", {rear.half_track, radius, rear.z}, radius, rear.width);
}

// A pair of lamps, the right one centred at `right` and the left one mirrored across x.
struct LampPair {
    glm::vec3 right, size;
};

// The head lamps in their own material and the tail lamps the game lights.
void add_lamps(Model& m, const LampPair& head, const LampPair& tail) {
    const glm::vec3 mirror(-1.f, 1.f, 1.f);
    m.add_mesh_part("Headlight_L", head.right * mirror).box(LAMP, glm::vec3(0.f), head.size);
    m.add_mesh_part("Headlight_R", head.right).box(LAMP, glm::vec3(0.f), head.size);
    m.add_mesh_part("Taillight_L", tail.right * mirror).box(TAIL, glm::vec3(0.f), tail.size);
    m.add_mesh_part("Taillight_R", tail.right).box(TAIL, glm::vec3(0.f), tail.size);
}

struct CarShape {
    float width, length;
    float wheel_r = 0.31f, wheel_w = 0.2f, overhang = 0.85f;
    float clearance = 0.28f, belt = 0.92f;
    float cabin_len = 2.3f, cabin_top_len = 1.3f, cabin_z = 0.15f, cabin_top_shift = 0.1f, cabin_h = 0.4f;
    bool roof_sign = false;
    bool roof_rails = false;
};

// The car's body, cabin, lights and wheels; returns the y of the roof's top.
float add_car(Model& m, const CarShape& s) {
    const float hw = s.width / 2.f, hl = s.length / 2.f;
    const float bw = s.width - 0.04f; // the mirrors reach the full width
    MeshBuilder& b = m.add_mesh_part("Body");
    // Hull from the sills to the belt line, its top edges drawn in a little.
    b.tapered_box(BODY, {0.f, s.clearance, 0.f}, {bw, s.belt - s.clearance, s.length - 0.1f}, 0.05f, 0.12f);
    // Glass house and the roof over it.
    const float ix = 0.14f;
    const float iz = (s.cabin_len - s.cabin_top_len) / 2.f;
    b.tapered_box(GLASS, {0.f, s.belt, s.cabin_z}, {bw - 0.1f, s.cabin_h, s.cabin_len}, ix, iz, s.cabin_top_shift);
    const float roof_y = s.belt + s.cabin_h;
    b.block(BODY, {0.f, roof_y, s.cabin_z + s.cabin_top_shift},
            {bw - 0.1f - 2.f * ix + 0.04f, 0.05f, s.cabin_top_len + 0.06f});
    float top = roof_y + 0.05f;
    if (s.roof_rails) {
        for (float side : {-1.f, 1.f})
            b.block(DARK, {side * (bw / 2.f - 0.2f), top, s.cabin_z + s.cabin_top_shift},
                    {0.05f, 0.05f, s.cabin_top_len - 0.1f});
        top += 0.05f;
    }
    // Bumpers, grille, mirrors.
    for (float end : {-1.f, 1.f})
        b.block(DARK, {0.f, s.clearance + 0.02f, end * (hl - 0.07f)}, {bw, 0.2f, 0.14f});
    b.quad(DARK, {0.3f, s.belt - 0.3f, -hl + 0.049f}, {-0.3f, s.belt - 0.3f, -hl + 0.049f},
           {-0.3f, s.belt - 0.1f, -hl + 0.049f}, {0.3f, s.belt - 0.1f, -hl + 0.049f});
    if (s.roof_sign) {
        // A taxi's dark band along both sides under the windows.
        const float y0 = s.belt - 0.2f, y1 = s.belt - 0.1f, z0 = -hl + 0.45f, z1 = hl - 0.45f, x = bw / 2.f + 0.005f;
        b.quad(DARK, {x, y0, z1}, {x, y0, z0}, {x, y1, z0}, {x, y1, z1});
        b.quad(DARK, {-x, y0, z0}, {-x, y0, z1}, {-x, y1, z1}, {-x, y1, z0});
    }
    const float mirror_z = s.cabin_z - s.cabin_len / 2.f + 0.25f;
    for (float side : {-1.f, 1.f})
        b.box(BODY, {side * (hw - 0.06f), s.belt + 0.06f, mirror_z}, {0.12f, 0.1f, 0.14f});
    // The lamps, and the wheels flush with the sides.
    const float lx = hw - 0.3f, ly = s.belt - 0.16f;
    add_lamps(m, {{lx, ly, -hl + 0.05f}, {0.32f, 0.13f, 0.06f}}, {{lx, ly, hl - 0.05f}, {0.3f, 0.14f, 0.06f}});
    const float wx = hw - 0.02f - s.wheel_w / 2.f, wz = hl - s.overhang;
    add_wheels(m, s.wheel_r, {wx, -wz, s.wheel_w}, {wx, wz, s.wheel_w});
    if (s.roof_sign) {
        // The lit "TAXI" sign across the roof, a little behind its middle.
        MeshBuilder& sign = m.add_mesh_part("RoofSign", {0.f, top, s.cabin_z + s.cabin_top_shift + 0.05f});
        sign.tapered_box(LAMP, glm::vec3(0.f), {0.64f, 0.13f, 0.26f}, 0.03f, 0.05f);
        top += 0.13f;
    }
    return top;
}

} // namespace

Model car_player() {
    Model m{"car_player", {}, {}};
    CarShape s{1.8f, 4.4f};
    s.roof_sign = true;
    add_car(m, s);
    return m;
}

Model car_taxi() {
    Model m{"car_taxi", {}, {}};
    CarShape s{1.66f, 3.77f};
    s.wheel_r = 0.29f;
    s.overhang = 0.72f;
    s.belt = 0.9f;
    s.cabin_len = 2.0f;
    s.cabin_top_len = 1.35f;
    s.cabin_z = 0.22f;
    s.cabin_top_shift = 0.12f;
    s.cabin_h = 0.42f;
    s.roof_sign = true;
    add_car(m, s);
    return m;
}

Model car_traffic_a() {
    // A hatchback: the glass house runs to the tail.
    Model m{"car_traffic_a", {}, {}};
    CarShape s{1.7f, 4.0f};
    s.overhang = 0.75f;
    s.belt = 0.9f;
    s.cabin_len = 2.35f;
    s.cabin_top_len = 1.6f;
    s.cabin_z = 0.5f;
    s.cabin_top_shift = 0.22f;
    s.cabin_h = 0.52f;
    add_car(m, s);
    return m;
}

Model car_traffic_b() {
    // A three-box saloon with a long bonnet and a boot.
    Model m{"car_traffic_b", {}, {}};
    CarShape s{1.8f, 4.6f};
    s.wheel_r = 0.32f;
    s.belt = 0.95f;
    s.cabin_len = 2.4f;
    s.cabin_top_len = 1.4f;
    s.cabin_z = 0.1f;
    s.cabin_top_shift = 0.05f;
    s.cabin_h = 0.58f;
    add_car(m, s);
    return m;
}

Model car_traffic_c() {
    // A tall four-by-four with roof rails.
    Model m{"car_traffic_c", {}, {}};
    CarShape s{1.9f, 4.9f};
    s.wheel_r = 0.38f;
    s.wheel_w = 0.26f;
    s.overhang = 0.95f;
    s.clearance = 0.42f;
    s.belt = 1.12f;
    s.cabin_len = 3.2f;
    s.cabin_top_len = 2.8f;
    s.cabin_z = 0.55f;
    s.cabin_top_shift = 0.15f;
    s.cabin_h = 0.66f;
    s.roof_rails = true;
    add_car(m, s);
    return m;
}

Model car_traffic_loaded() {
    // An estate car under a roped load on its roof rack.
    Model m{"car_traffic_loaded", {}, {}};
    CarShape s{1.89f, 4.62f};
    s.wheel_r = 0.32f;
    s.belt = 0.95f;
    s.cabin_len = 3.0f;
    s.cabin_top_len = 2.6f;
    s.cabin_z = 0.45f;
    s.cabin_top_shift = 0.15f;
    s.cabin_h = 0.56f;
    s.roof_rails = true;
    const float top = add_car(m, s);
    MeshBuilder& load = m.add_mesh_part("Load", {0.f, top, s.cabin_z + s.cabin_top_shift});
    load.tapered_box("pal_cloth", glm::vec3(0.f), {1.8f, 0.62f, 2.7f}, 0.1f, 0.12f);
    load.block("pal_wood", {0.1f, 0.62f, -0.2f}, {1.3f, 0.22f, 1.9f});
    load.block("pal_awning_b", {-0.2f, 0.84f, 0.3f}, {0.9f, 0.2f, 1.0f});
    for (float z : {-0.8f, 0.f, 0.8f})
        load.block(DARK, {0.f, 0.f, z}, {1.84f, 0.66f, 0.05f});
    return m;
}

Model truck_flatbed() {
    Model m{"truck_flatbed", {}, {}};
    const float L = 6.55f, W = 2.36f, hl = L / 2.f;
    const float r = 0.48f;
    MeshBuilder& b = m.add_mesh_part("Body");
    // Chassis rails and the bumper.
    b.block(DARK, {0.f, 0.55f, 0.1f}, {1.0f, 0.3f, L - 0.4f});
    b.block(DARK, {0.f, 0.42f, -hl + 0.09f}, {2.3f, 0.3f, 0.18f});
    // The cab: painted box, windscreen, side windows, roof.
    const float cab_len = 1.75f, cab_z = -hl + 0.12f + cab_len / 2.f;
    b.block(BODY, {0.f, 0.72f, cab_z}, {2.3f, 1.08f, cab_len});
    b.tapered_box(BODY, {0.f, 1.8f, cab_z + 0.05f}, {2.3f, 0.72f, cab_len - 0.1f}, 0.04f, 0.08f, 0.04f);
    const float fz = cab_z - cab_len / 2.f + 0.1f;
    b.quad(GLASS, {1.0f, 1.86f, fz - 0.015f}, {-1.0f, 1.86f, fz - 0.015f}, {-0.98f, 2.42f, fz + 0.06f},
           {0.98f, 2.42f, fz + 0.06f});
    for (float side : {-1.f, 1.f}) {
        const float x = side * 1.151f;
        const glm::vec3 a{x, 1.88f, cab_z - 0.6f}, c{x, 2.38f, cab_z + 0.3f};
        if (side > 0.f)
            b.quad(GLASS, {x, a.y, c.z}, {x, a.y, a.z}, {x, c.y, a.z}, {x, c.y, c.z});
        else
            b.quad(GLASS, {x, a.y, a.z}, {x, a.y, c.z}, {x, c.y, c.z}, {x, c.y, a.z});
    }
    b.block(DARK, {0.f, 2.52f - 0.04f, cab_z}, {1.2f, 0.04f, 0.4f});
    b.quad(DARK, {0.7f, 0.9f, -hl + 0.119f}, {-0.7f, 0.9f, -hl + 0.119f}, {-0.7f, 1.4f, -hl + 0.119f},
           {0.7f, 1.4f, -hl + 0.119f});
    // The flatbed with its wooden drop sides and a load of sacks.
    const float bed_front = cab_z + cab_len / 2.f + 0.1f, bed_back = hl;
    const float bed_len = bed_back - bed_front, bed_z = (bed_front + bed_back) / 2.f;
    b.block("pal_wood", {0.f, 1.0f, bed_z}, {W, 0.16f, bed_len});
    for (float side : {-1.f, 1.f})
        b.block("pal_wood", {side * (W / 2.f - 0.04f), 1.16f, bed_z}, {0.08f, 0.45f, bed_len});
    b.block("pal_wood", {0.f, 1.16f, bed_back - 0.04f}, {W, 0.45f, 0.08f});
    b.block("pal_wood", {0.f, 1.16f, bed_front + 0.04f}, {W, 0.9f, 0.08f});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            b.tapered_box("pal_wall_c", {(float(j) - 0.5f) * 0.95f, 1.16f, bed_front + 0.6f + float(i) * 0.85f},
                          {0.85f, 0.5f, 0.75f}, 0.08f, 0.08f);
    b.tapered_box("pal_wall_c", {0.f, 1.66f, bed_front + 1.0f}, {0.85f, 0.45f, 0.75f}, 0.08f, 0.08f);
    // Lamps and wheels: singles in front, wide doubles at the back.
    add_lamps(m, {{0.85f, 0.85f, -hl + 0.15f}, {0.3f, 0.18f, 0.06f}},
              {{0.95f, 0.85f, hl - 0.02f}, {0.3f, 0.16f, 0.05f}});
    add_wheels(m, r, {0.98f, -hl + 1.15f, 0.3f}, {0.9f, hl - 1.4f, 0.5f});
    return m;
}

namespace {

struct Person {
    const char* shirt;
    glm::vec3 hips;  // where the person sits
    float head_top;  // y of the top of the head
    glm::vec3 hands; // x is the half spread; the grips or the knees
    bool cap = false;
};

void add_person(MeshBuilder& p, const Person& s) {
    const float torso_h = s.head_top - s.hips.y - 0.32f;
    p.tapered_box(s.shirt, s.hips, {0.4f, torso_h, 0.24f}, 0.03f, 0.02f, -0.06f);
    const glm::vec3 head{s.hips.x, s.head_top - 0.12f, s.hips.z - 0.06f};
    p.sphere("pal_skin_a", head, {0.2f, 0.24f, 0.22f}, 4, 6);
    if (s.cap) p.cylinder(DARK, head + glm::vec3(0.f, 0.04f, 0.f), 0.115f, 0.1f, 0.09f, 6);
    const float shoulder_y = s.hips.y + torso_h - 0.06f;
    for (float side : {-1.f, 1.f}) {
        p.beam(s.shirt, {side * 0.2f + s.hips.x, shoulder_y, s.hips.z - 0.04f},
               {side * s.hands.x + s.hips.x, s.hands.y, s.hands.z}, 0.09f);
        const glm::vec3 knee{side * 0.17f + s.hips.x, s.hips.y + 0.05f, s.hips.z - 0.42f};
        p.beam(DARK, {side * 0.11f + s.hips.x, s.hips.y + 0.05f, s.hips.z}, knee, 0.13f);
        p.beam(DARK, knee, {side * 0.17f + s.hips.x, 0.28f, s.hips.z - 0.3f}, 0.11f);
    }
}

// The motorcycle itself; its wheels are 0.3 m, 0.68 m either side of the middle.
void add_moto(Model& m, float rack_len) {
    MeshBuilder& b = m.add_mesh_part("Body");
    b.box(BODY, {0.f, 0.78f, -0.22f}, {0.28f, 0.2f, 0.46f});             // tank
    b.box(DARK, {0.f, 0.42f, 0.0f}, {0.24f, 0.3f, 0.42f});               // engine
    b.box(DARK, {0.f, 0.86f, 0.22f}, {0.28f, 0.1f, 0.62f});              // seat
    b.box(BODY, {0.f, 0.68f, 0.55f}, {0.22f, 0.16f, 0.45f});             // tail
    b.box(BODY, {0.f, 0.62f, -0.7f}, {0.14f, 0.05f, 0.32f});             // front mudguard
    b.box(BODY, {0.f, 0.98f, -0.56f}, {0.26f, 0.24f, 0.14f});            // headlamp fairing
    b.box(LAMP, {0.f, 0.98f, -0.635f}, {0.14f, 0.1f, 0.02f});            // headlamp
    b.beam(CHROME, {-0.3f, 0.3f, 0.05f}, {-0.08f, 0.45f, 0.62f}, 0.07f); // exhaust
    for (float side : {-1.f, 1.f})
        b.beam(CHROME, {side * 0.07f, 0.3f, -0.68f}, {side * 0.07f, 1.0f, -0.5f}, 0.05f); // fork
    b.beam(DARK, {-0.4f, 1.07f, -0.45f}, {0.4f, 1.07f, -0.45f}, 0.04f);                   // handlebar
    b.box(TAIL, {0.f, 0.72f, 0.79f}, {0.1f, 0.06f, 0.03f});                               // tail lamp
    if (rack_len > 0.f) b.block(DARK, {0.f, 0.76f, 0.6f + rack_len / 2.f}, {0.4f, 0.04f, rack_len});
    add_wheel(m, "Wheel_F", {0.f, 0.3f, -0.68f}, 0.3f, 0.1f);
    add_wheel(m, "Wheel_R", {0.f, 0.3f, 0.68f}, 0.3f, 0.1f);
}

Person rider(float head_top) { return Person{"pal_cloth", {0.f, 0.9f, 0.12f}, head_top, {0.36f, 1.07f, -0.43f}, true}; }

} // namespace

Model moto_taxi() {
    Model m{"moto_taxi", {}, {}};
    add_moto(m, 0.f);
    add_person(m.add_mesh_part("Rider"), rider(1.7f));
    return m;
}

Model moto_taxi_duo() {
    // A passenger behind the driver, holding on at the hips.
    Model m{"moto_taxi_duo", {}, {}};
    add_moto(m, 0.f);
    add_person(m.add_mesh_part("Rider"), rider(1.7f));
    add_person(m.add_mesh_part("Passenger"),
               Person{"pal_wall_b", {0.f, 0.96f, 0.58f}, 1.8f, {0.24f, 1.05f, 0.25f}, false});
    return m;
}

Model moto_taxi_load() {
    // Sacks and a crate strapped on a rack wider than the bike.
    Model m{"moto_taxi_load", {}, {}};
    add_moto(m, 0.45f);
    add_person(m.add_mesh_part("Rider"), rider(1.75f));
    MeshBuilder& load = m.add_mesh_part("Load");
    load.block("pal_wood", {0.f, 0.8f, 0.8f}, {0.98f, 0.36f, 0.5f});
    load.tapered_box("pal_wall_c", {0.f, 1.16f, 0.82f}, {0.9f, 0.34f, 0.46f}, 0.1f, 0.08f);
    load.tapered_box("pal_awning_b", {0.15f, 1.5f, 0.84f}, {0.5f, 0.2f, 0.36f}, 0.06f, 0.05f);
    return m;
}

} // namespace korvane::modelgen::vehicles
