/*
 * Places people with a seeded random generator, sorts them into ground squares and creates two
 * instanced nodes per square, one seen and one that only casts shadows. build works in two passes:
 * the first fills a flat list of spots, the second draws each person's look and fills the groups.
 * Both passes share one generator, so adding, removing or reordering a random draw changes
 * everyone after it. The phase stored in the instance alpha is the link to the shader, which
 * derives each person's motion and skin tone from it.
 */
#include "src/world/crowd.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/pcg32.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "src/world/ground_cells.h"
#include "src/world/model_library.h"

namespace korvane {

// Taking fract of the phase times different factors gives several unlike values from one number.
// For p = 0.5, fract(6.85) = 0.85 gives a rate of 0.605 and fract(3.65) = 0.65 a reach of 2.89.
// The abs in the bob keeps people from sinking below their standing height. With wax on, kind 0 is
// striped, 1 dotted and 2 plain; the pattern reaches the shirt only, since the red vertex flag
// mixes in the skin afterwards.
const char* const Crowd::SHADER = R"(
uniform float wax;

void vertex_stage(inout VertexData v) {
    float p = v.instance_color.a;
    float rate = 0.35 + 0.3 * fract(13.7 * p);
    float reach = 1.2 + 2.6 * fract(7.3 * p);
    v.position.x += sin(u_time * rate + 6.2831 * p) * reach;
    v.position.y += abs(sin(6.5 * u_time + 19.0 * p)) * 0.045;
}

void fragment_stage(inout SurfaceData s, FragmentData f) {
    float p = f.instance_color.a;
    float tone = fract(31.7 * p);
    vec3 skin = mix(vec3(0.07, 0.04, 0.025), vec3(0.26, 0.15, 0.09), tone);
    vec3 shirt = f.instance_color.rgb;
    if (wax > 0.5) {
        vec3 q = f.local_position;
        float kind = floor(3.0 * fract(9.13 * p));
        float around = atan(q.z, q.x) / 6.2831853;
        vec2 cell = fract(vec2(10.0 * around, 9.0 * q.y)) - 0.5;
        float dots = 1.0 - smoothstep(0.26, 0.36, length(cell));
        float stripes = fract(7.0 * around) >= 0.5 ? 1.0 : 0.0;
        float m = kind < 0.5 ? stripes : (kind < 1.5 ? dots : 0.0);
        vec3 accent = fract(5.31 * p) < 0.5 ? vec3(0.95, 0.62, 0.02) : vec3(0.004, 0.02, 0.16);
        shirt = mix(shirt, accent, 0.9 * m);
    }
    s.albedo = mix(shirt, skin, clamp(f.color.r, 0.0, 1.0));
    s.roughness = 0.9;
    s.metallic = 0.0;
}
)";

namespace {

// A spot and base heading from the first pass; scale, shirt and phase are drawn later, only for
// people kept by the cap.
struct Placed {
    glm::vec3 position{0.f};
    float yaw = 0.f;
};

// Body first, then head; every vertex carries the head flag in its red channel.
std::shared_ptr<kv::Mesh> person(const char* name, kv::Surface body, float body_y, kv::Surface head, float head_y) {
    body.colors.assign(body.positions.size(), glm::vec4(0.f, 0.f, 0.f, 1.f));
    head.colors.assign(head.positions.size(), glm::vec4(1.f, 0.f, 0.f, 1.f));
    kv::Surface s = std::move(body);
    // The body is lifted before the head is appended, so this offset does not move the head, which
    // brings its own.
    for (glm::vec3& p : s.positions)
        p.y += body_y;
    s.append(head, glm::translate(glm::mat4(1.f), {0.f, head_y, 0.f}));
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->name = name;
    mesh->add_surface(std::move(s));
    return mesh;
}

} // namespace

Crowd::Crowd(std::string name) : kv::Node3D(std::move(name)) {}

Crowd::~Crowd() = default;

std::shared_ptr<kv::Mesh> Crowd::person_mesh() {
    return person("crowd_person", kv::Mesh::capsule_surface(0.23f, 1.2f, 8, 2), 0.62f,
                  kv::Mesh::sphere_surface(0.15f, 0.3f, 8, 4), 1.4f);
}

// The body and head heights, 0.62 and 1.4, match person_mesh; change them together or the shadow
// no longer fits the person.
std::shared_ptr<kv::Mesh> Crowd::shadow_person_mesh() {
    return person("crowd_person_shadow", kv::Mesh::cylinder_surface(0.21f, 0.24f, 1.2f, 6, 1, false, false), 0.62f,
                  kv::Mesh::sphere_surface(0.15f, 0.3f, 4, 2), 1.4f);
}

std::shared_ptr<kv::Mesh> Crowd::district_person_mesh() {
    static std::shared_ptr<kv::Mesh> shared;
    if (!shared)
        shared = person("crowd_person_district", kv::Mesh::cylinder_surface(0.2f, 0.27f, 1.2f, 7, 1, true, false),
                        0.64f, kv::Mesh::sphere_surface(0.14f, 0.28f, 6, 2), 1.42f);
    return shared;
}

// build picks from this list by index, so a new order gives other shirts for the same seed.
std::vector<glm::vec3> Crowd::shirt_colors() {
    std::vector<glm::vec3> out;
    for (const char* key : SHIRT_KEYS)
        out.push_back(kv::StandardMaterial::from_srgb(glm::vec3(ModelLibrary::pal_color(key))));
    out.push_back(kv::StandardMaterial::from_srgb(EXTRA_SHIRT));
    return out;
}

void Crowd::build(const std::vector<GridFootprint>& footprints, int64_t world_seed) {
    while (child_count() > 0)
        remove_child(child(child_count() - 1));
    // These lists hold plain pointers to the nodes just removed, so they are emptied too. With the
    // count at zero, the early return for an empty placement leaves a consistent, empty crowd.
    groups_.clear();
    shadow_groups_.clear();
    count_ = 0;

    kv::Pcg32 rng(uint64_t(world_seed) ^ SEED_SALT);
    auto u = [&rng](double a, double b) { return rng.randf_range(a, b); };
    std::vector<Placed> placed;

    // Market groups: the mean of each lot's stall centres is the middle of its aisle.
    std::map<int, std::pair<glm::dvec2, int>> lots;
    for (const GridFootprint& f : footprints) {
        if (f.model != STALL_MODEL) continue;
        // A lot seen for the first time starts with a zero sum and count. Each entry ends with a
        // count of at least 1, so the mean below never divides by zero.
        auto& [sum, n] = lots[f.lot];
        sum += glm::dvec2(f.center);
        ++n;
    }
    for (const auto& [lot, acc] : lots) {
        // The y of this mean is world z. Stalls at (10, 40) and (20, 40) give (15, 40), so people
        // stand at x 13.2 to 16.8 and z 31.5 to 48.5.
        glm::dvec2 mid = acc.first / double(acc.second);
        for (int i = 0; i < PER_CLUSTER; ++i) {
            double x = mid.x + u(-AISLE_HALF_X_M, AISLE_HALF_X_M);
            double z = mid.y + u(-AISLE_HALF_Z_M, AISLE_HALF_Z_M);
            // The quarter turn lays a person's own x axis, along which the shader strolls, on
            // world z, the long side of the aisle.
            placed.push_back({glm::vec3(float(x), float(LOT_FLOOR_Y), float(z)), glm::half_pi<float>()});
        }
    }

    // Pavements of the market street, clear of the junctions.
    int on_street = 0;
    // Spots near a junction are drawn again; the cap of 36 * 20 = 720 attempts ends the loop even
    // if too few are accepted.
    for (int attempt = 0; on_street < SIDEWALK_PEOPLE && attempt < SIDEWALK_PEOPLE * SIDEWALK_ATTEMPTS_PER_PERSON;
         ++attempt) {
        double x = u(-STREET_X_RANGE_M, STREET_X_RANGE_M);
        double half = JUNCTION_SPACING_M * 0.5;
        // Junctions lie at multiples of 50, and m - half is the signed distance to the nearest.
        // For x = -45, fmod gives -20, raised to 30, and 30 - 25 = 5 is under 9, so the spot is
        // rejected. The raise is needed because fmod keeps the sign of its first argument.
        double m = std::fmod(x + half, JUNCTION_SPACING_M);
        if (m < 0.0) m += JUNCTION_SPACING_M;
        if (std::abs(m - half) < NODE_CLEARANCE_M) continue;
        double side = u(0.0, 1.0) < 0.5 ? 1.0 : -1.0;
        double z = MARKET_STREET_Z + side * (SIDEWALK_OFFSET_M + u(-SIDEWALK_JITTER_M, SIDEWALK_JITTER_M));
        placed.push_back({glm::vec3(float(x), float(SIDEWALK_Y), float(z)), 0.f});
        ++on_street;
    }

    // Cuts from the end, so pedestrians go before market people. With all 36 pedestrians placed,
    // 22 lots make 146 people and fit; 23 make 151 and lose one.
    if (placed.size() > size_t(MAX_PEOPLE)) placed.resize(MAX_PEOPLE);
    if (placed.empty()) return;

    const std::vector<glm::vec3> shirts = shirt_colors();
    const std::shared_ptr<kv::Mesh> mesh = person_mesh(), shadow_mesh = shadow_person_mesh();
    auto material = std::make_shared<kv::ShaderMaterial>(SHADER);
    material->name = "crowd";
    material->set_param("wax", 0.f);
    struct Group {
        glm::vec3 centre;
        std::vector<glm::mat4> transforms;
        std::vector<glm::vec4> colors;
    };
    std::vector<Group> groups;
    std::map<std::pair<int, int>, size_t> group_of;
    std::vector<glm::ivec2> cells;
    for (size_t i = 0; i < placed.size(); ++i) {
        float yaw = placed[i].yaw;
        // A half turn changes the facing but keeps the line of the stroll.
        if (u(0.0, 1.0) < 0.5) yaw += glm::pi<float>();
        float s = float(u(0.92, 1.1));
        const glm::vec3& shirt = shirts[size_t(rng.randi_range(0, int64_t(shirts.size()) - 1))];
        float phase = float(u(0.0, 1.0));
        const glm::vec3& at = placed[i].position;
        const glm::ivec2 cell = GroundCells::of(at, GROUP_CELL_M);
        // The current size is the index the new group will get, so it holds only if the group is
        // pushed at once; for a known cell the stored index stays. cells grows in step with
        // groups.
        auto [found, added] = group_of.try_emplace({cell.x, cell.y}, groups.size());
        if (added) {
            groups.push_back({GroundCells::centre(cell, GROUP_CELL_M), {}, {}});
            cells.push_back(cell);
        }
        Group& g = groups[found->second];
        // Placed relative to the group's node, which stands in the middle of its cell.
        glm::mat4 t = glm::translate(glm::mat4(1.f), at - g.centre);
        // A vertex meets these in reverse: scaled about the person's origin, turned, then moved.
        // Scaling before the translation in this code would also scale the offset from the cell's
        // centre.
        t = glm::rotate(t, yaw, glm::vec3(0.f, 1.f, 0.f));
        t = glm::scale(t, glm::vec3(s));
        g.transforms.push_back(t);
        g.colors.push_back(glm::vec4(shirt, phase));
    }
    for (size_t k = 0; k < groups.size(); ++k) {
        const Group& g = groups[k];
        // Both nodes take the same transforms and colours, hence the same phases, which keeps each
        // shadow in step with its person.
        auto people = [&](const std::shared_ptr<kv::Mesh>& shape) {
            auto mm = std::make_shared<kv::MultiMesh>();
            mm->mesh = shape;
            mm->use_colors = true;
            mm->set_instance_count(g.transforms.size());
            for (size_t i = 0; i < g.transforms.size(); ++i) {
                mm->set_instance_transform(i, g.transforms[i]);
                mm->set_instance_color(i, g.colors[i]);
            }
            return mm;
        };
        auto* node = add_new_child<kv::MultiMeshInstance3D>(kv::str_format("People_%d_%d", cells[k].x, cells[k].y),
                                                            people(mesh), material);
        node->set_position(g.centre);
        // The shader moves people away from their placed spots, by up to 3.8 * 1.1 = 4.18 for the
        // largest, so the margin must stay above that or strollers at the edge could vanish while
        // in view.
        node->extra_cull_margin_m = CULL_MARGIN_M;
        node->cast_shadow = kv::ShadowCasting::OFF;
        groups_.push_back(node);
        auto* shadow = add_new_child<kv::MultiMeshInstance3D>(
            kv::str_format("PeopleShadow_%d_%d", cells[k].x, cells[k].y), people(shadow_mesh), material);
        shadow->set_position(g.centre);
        shadow->extra_cull_margin_m = CULL_MARGIN_M;
        shadow->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
        shadow_groups_.push_back(shadow);
    }
    count_ = int(placed.size());
}

} // namespace korvane
