// PropFarMeshes: the far meshes of the palm, the street lamp's pole, the utility pole and the
// markets' stalls, carts and parasol poles. They
// follow the shapes tools/modelgen gives these models (the same sizes, in the models' own
// space), so that a copy looks the same on either side of FAR_FROM_M.

#include "src/world/district/prop_far_meshes.h"

#include <cmath>
#include <map>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/surface_merger.h"
#include "src/world/model_library.h"
#include "src/world/palm_frond.h"

namespace korvane {

namespace {

// A three-sided prism drawn smooth has the mean width of a six-sided one this much narrower.
constexpr float THREE_SIDED_WIDEN = 1.155f;

using Materials = std::map<std::string, std::shared_ptr<kv::Material>>;

// The model's palette materials by name, and the placement of each named part.
struct ModelParts {
    Materials materials;
    std::map<std::string, glm::mat4> parts;
};

void collect(kv::Node& node, const glm::mat4& to_root, ModelParts& out) {
    for (const auto& child : node.children()) {
        glm::mat4 at = to_root;
        if (auto* n3 = dynamic_cast<kv::Node3D*>(child.get())) at = to_root * n3->transform();
        out.parts.emplace(child->name(), at);
        if (auto* mi = dynamic_cast<kv::MeshInstance3D*>(child.get()); mi && mi->mesh())
            for (size_t i = 0; i < mi->mesh()->surface_count(); ++i)
                if (std::shared_ptr<kv::Material> m = mi->active_material(i)) out.materials.emplace(m->name, m);
        collect(*child, at, out);
    }
}

// A prism of three smooth sides from the centre `base` to the centre `top`, its cross-sections
// level (a leaning trunk), radii given as the six-sided shape's they stand for.
kv::Surface prism(const glm::vec3& base, const glm::vec3& top, float r_bottom, float r_top, bool cap_top,
                  bool cap_bottom) {
    const float h = std::max(top.y - base.y, 1e-3f);
    const kv::Surface s = kv::Mesh::cylinder_surface(r_top * THREE_SIDED_WIDEN, r_bottom * THREE_SIDED_WIDEN, h, 3, 1,
                                                     cap_top, cap_bottom);
    glm::mat4 m(1.f);
    m[1] = glm::vec4((top.x - base.x) / h, 1.f, (top.z - base.z) / h, 0.f);
    m[3] = glm::vec4(0.5f * (base.x + top.x), base.y + 0.5f * h, 0.5f * (base.z + top.z), 1.f);
    kv::Surface out;
    out.append(s, m);
    return out;
}

kv::Surface box(const glm::vec3& centre, const glm::vec3& size) {
    kv::Surface out;
    out.append(kv::Mesh::box_surface(size), glm::translate(glm::mat4(1.f), centre));
    return out;
}

// Flat-shaded triangles, each given once: `two_sided` adds its back.
struct Triangles {
    kv::Surface s;
    void add(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, bool two_sided) {
        const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
        auto face = [&](const glm::vec3& p, const glm::vec3& q, const glm::vec3& r, const glm::vec3& normal) {
            const uint32_t at = uint32_t(s.positions.size());
            s.positions.insert(s.positions.end(), {p, q, r});
            s.normals.insert(s.normals.end(), {normal, normal, normal});
            s.indices.insert(s.indices.end(), {at, at + 1, at + 2});
        };
        face(a, b, c, n);
        if (two_sided) face(c, b, a, -n);
    }
};

// A block standing on `base` (the centre of its foot), its top inset by `ix` and `iz` on each
// side (tools/modelgen's tapered box), without the face it stands on: seen from afar, from
// above its foot, that face only ever shows its back.
kv::Surface standing_block(const glm::vec3& base, const glm::vec3& size, float ix = 0.f, float iz = 0.f) {
    const float x0 = base.x - size.x / 2.f, x1 = base.x + size.x / 2.f, z0 = base.z - size.z / 2.f,
                z1 = base.z + size.z / 2.f, y0 = base.y, y1 = base.y + size.y;
    const glm::vec3 b0{x0, y0, z0}, b1{x1, y0, z0}, b2{x1, y0, z1}, b3{x0, y0, z1};
    const glm::vec3 t0{x0 + ix, y1, z0 + iz}, t1{x1 - ix, y1, z0 + iz}, t2{x1 - ix, y1, z1 - iz},
        t3{x0 + ix, y1, z1 - iz};
    const glm::vec3 centre = base + glm::vec3(0.f, size.y / 2.f, 0.f);
    Triangles t;
    auto quad = [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
        // Wound so that the face's normal points away from the block's centre.
        if (glm::dot(glm::cross(b - a, c - a), (a + c) * 0.5f - centre) < 0.f) {
            t.add(a, c, b, false);
            t.add(a, d, c, false);
        } else {
            t.add(a, b, c, false);
            t.add(a, c, d, false);
        }
    };
    quad(t3, t2, t1, t0);
    quad(b1, b0, t0, t1);
    quad(b3, b2, t2, t3);
    quad(b0, b3, t3, t0);
    quad(b2, b1, t1, t2);
    return t.s;
}

// The palm's crown: each frond's rising blade and hanging tip as one bent leaf, seen from
// both sides, around the coconut bunch.
kv::Surface fronds() {
    Triangles t;
    for (int i = 0; i < PalmFrond::COUNT; ++i) {
        const PalmFrond f = PalmFrond::at(i);
        const glm::vec3 w = f.side * PalmFrond::HALF_WIDTH;
        t.add(f.base, f.bend + w, f.bend - w, true);
        t.add(f.bend - w, f.bend + w, f.tip, true);
    }
    return t.s;
}

std::shared_ptr<kv::Mesh> build(std::string_view model, std::string_view part) {
    if (!ModelLibrary::has_model(model)) return nullptr;
    std::unique_ptr<kv::Node3D> instance = ModelLibrary::instantiate(model, false);
    ModelLibrary::share_materials(*instance);
    ModelParts parts;
    collect(*instance, glm::mat4(1.f), parts);
    bool missing = false; // a palette colour the model does not use: not the model this follows
    auto material = [&](const char* name) -> std::shared_ptr<kv::Material> {
        auto it = parts.materials.find(name);
        if (it != parts.materials.end()) return it->second;
        missing = true;
        return nullptr;
    };
    kv::SurfaceMerger merger;
    if (model == "palm") {
        auto crown = parts.parts.find("Fronds");
        if (crown == parts.parts.end()) return nullptr;
        const glm::vec3 top = glm::vec3(crown->second[3]);
        // The trunk leans from its foot to under the crown, where its top piece stands.
        merger.add(prism(glm::vec3(0.f), glm::vec3(top.x - 0.18f, top.y, top.z - 0.06f), 0.2f, 0.128f, false, false),
                   material("pal_wood"));
        merger.add(fronds(), material("pal_leaf"), crown->second);
        merger.add(box({0.f, -0.15f, 0.f}, {0.36f, 0.25f, 0.36f}), material("pal_wood"), crown->second);
    } else if (model == "streetlight") {
        merger.add(box({0.f, 0.225f, 0.f}, {0.4f, 0.45f, 0.36f}), material("pal_concrete"));
        merger.add(prism({0.f, 0.45f, 0.f}, {0.f, 6.85f, 0.f}, 0.09f, 0.065f, false, false), material("pal_dark"));
        merger.add(box({0.f, 6.96f, -0.76f}, {0.3f, 0.08f, 0.56f}), material("pal_dark"));
    } else if (model == "street/utility_pole") {
        merger.add(prism(glm::vec3(0.f), {0.f, 9.2f, 0.f}, 0.15f, 0.11f, false, false), material("pal_wood"));
        merger.add(box({0.f, 8.7f, 0.f}, {0.1f, 0.1f, 1.6f}), material("pal_wood"));
        merger.add(box({0.f, 7.9f, 0.f}, {0.08f, 0.08f, 1.2f}), material("pal_wood"));
        merger.add(prism({0.f, 6.1f, 0.5f}, {0.f, 6.9f, 0.5f}, 0.26f, 0.26f, true, true), material("pal_concrete"));
    } else if (model == "market_stall") {
        // The stall's body without its posts (a third of a pixel wide there); its awning is
        // drawn on its own at any distance.
        merger.add(standing_block({0.f, 0.f, -0.6f}, {3.7f, 0.95f, 1.2f}), material("pal_wood"));
        merger.add(standing_block({0.f, 0.f, 1.1f}, {3.7f, 1.5f, 0.5f}), material("pal_wood"));
        const char* heaps[] = {"pal_awning_b", "pal_leaf", "pal_awning_a", "pal_wall_a"};
        for (int i = 0; i < 4; ++i)
            merger.add(standing_block({-1.35f + float(i) * 0.9f, 0.95f, -0.6f}, {0.75f, 0.28f, 0.9f}, 0.18f, 0.22f),
                       material(heaps[i]));
        merger.add(standing_block({1.1f, 1.5f, 1.1f}, {0.9f, 0.4f, 0.4f}), material("pal_wall_c"));
        merger.add(standing_block({-0.9f, 1.5f, 1.1f}, {0.7f, 0.3f, 0.4f}), material("pal_awning_b"));
    } else if (model == "street/handcart") {
        // The deck and its boards as one block, the load, and six-sided wheels; the shafts, legs
        // and axle are a fifth of a pixel wide there.
        const float len = 1.9f, wid = 0.95f, deck = 0.62f;
        merger.add(standing_block({0.f, deck, 0.f}, {len, 0.31f, wid}), material("pal_wood"));
        merger.add(standing_block({-0.4f, deck + 0.07f, -0.18f}, {0.75f, 0.42f, 0.5f}, 0.08f, 0.08f),
                   material("pal_wall_c"));
        merger.add(standing_block({0.4f, deck + 0.07f, 0.1f}, {0.8f, 0.45f, 0.55f}, 0.08f, 0.08f),
                   material("pal_wall_c"));
        merger.add(standing_block({-0.1f, deck + 0.5f, 0.f}, {0.7f, 0.3f, 0.45f}, 0.06f, 0.06f),
                   material("pal_awning_b"));
        merger.add(standing_block({0.55f, deck + 0.07f, -0.3f}, {0.25f, 0.4f, 0.18f}), material("pal_wall_b"));
        const kv::Surface wheel = kv::Mesh::cylinder_surface(0.34f, 0.34f, 0.07f, 6, 1, true, true);
        for (float side : {-1.f, 1.f}) {
            const glm::mat4 at = glm::rotate(glm::translate(glm::mat4(1.f), {0.15f, 0.34f, side * (wid / 2.f + 0.06f)}),
                                             glm::half_pi<float>(), glm::vec3(1.f, 0.f, 0.f));
            merger.add(wheel, material("pal_dark"), at);
        }
    } else if (model == "street/parasol" && part == "Canopy") {
        // The cone of eight faces instead of sixteen, its corners on the wedges' edges (the
        // parasol material stripes the canopy by eighths of a turn): under a third of a pixel
        // from the sixteen-sided one's outline there.
        Triangles t;
        const glm::vec3 apex(0.f, 1.95f + 0.45f, 0.f);
        auto rim = [](int i) {
            const float a = glm::two_pi<float>() * float(i) / 8.f;
            return glm::vec3(std::cos(a) * 1.25f, 1.95f, -std::sin(a) * 1.25f);
        };
        for (int i = 0; i < 8; ++i)
            t.add(rim(i), rim(i + 1), apex, false);
        merger.add(t.s, material("pal_awning_a"));
    } else if (model == "street/parasol") {
        // The pole's foot and the pole, as three-sided prisms (the foot's within the five-sided
        // one's bounds).
        merger.add(
            prism(glm::vec3(0.f), {0.f, 0.28f, 0.f}, 0.17f / THREE_SIDED_WIDEN, 0.15f / THREE_SIDED_WIDEN, true, false),
            material("pal_dark"));
        merger.add(prism({0.f, 0.28f, 0.f}, {0.f, 2.43f, 0.f}, 0.03f, 0.03f, false, false), material("pal_wood"));
    } else {
        return nullptr;
    }
    return missing ? nullptr
                   : merger.build("far_" + std::string(model) + (part.empty() ? "" : "_" + std::string(part)));
}

} // namespace

std::shared_ptr<kv::Mesh> PropFarMeshes::of(std::string_view model, std::string_view part) {
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<kv::Mesh>> made;
    const std::pair<std::string, std::string> key(model, part == "Canopy" ? part : std::string_view());
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, build(key.first, key.second)).first;
    return it->second;
}

} // namespace korvane
