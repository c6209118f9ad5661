#include "src/world/model_library.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/hex_color.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/surface_merger.h"
#include "src/world/fallback_model_builder.h"
#include "src/world/gltf_scene.h"
#include "src/world/model_root.h"
#include "src/world/shadow_proxy_trim.h"

namespace korvane {

namespace {

// One painted copy exists per source material and six-digit colour. The source goes by address,
// since materials of different files can all be named pal_body.
struct TintKey {
    const kv::Material* source;
    std::string hex;
    bool operator<(const TintKey& o) const { return std::tie(source, hex) < std::tie(o.source, o.hex); }
};

struct TintEntry {
    std::shared_ptr<kv::Material> source; // kept so the identity in the key stays unique
    std::shared_ptr<kv::Material> copy;
};

struct Caches {
    // An empty optional records a model that could not be loaded, so its file is not tried again.
    std::unordered_map<std::string, std::optional<GltfScene>> scenes;
    // Sizes are compared exactly, so two boxes share a mesh only when their floats are equal.
    std::map<std::tuple<float, float, float>, std::shared_ptr<kv::Mesh>> boxes;
    std::map<std::pair<float, float>, std::shared_ptr<kv::Mesh>> cylinders;
    std::map<std::pair<float, float>, std::shared_ptr<kv::Mesh>> quads;
    std::unordered_map<std::string, std::shared_ptr<kv::StandardMaterial>> materials;
    std::map<TintKey, TintEntry> tinted;
    std::unordered_map<std::string, std::shared_ptr<kv::Material>> shared;
    std::unordered_map<std::string, kv::Aabb> aabbs;
    std::unordered_map<std::string, std::shared_ptr<kv::Mesh>> proxies; // null: no proxy
    // A file's mesh to its copy with the surfaces merged by material kind (null: kept as is).
    std::unordered_map<const kv::Mesh*, std::pair<std::shared_ptr<kv::Mesh>, std::shared_ptr<kv::Mesh>>> merged;
    // Keyed by model name and part name; an empty part stands for the whole model.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<kv::Mesh>> merged_models;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<kv::Mesh>> shadow_models;
};

// Created on first use, so it is ready even when called while other statics are being set up.
Caches& caches() {
    static Caches c;
    return c;
}

const glm::vec4 MAGENTA{1.f, 0.f, 1.f, 1.f};

// Model names come partly from district data, so a name may only reach files below the
// model folder: no absolute paths, no empty, "." or ".." segments, no backslashes.
bool is_safe_model_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    // Subfolders are allowed: "props/bench" passes, "props/../bench" does not.
    for (const std::string& seg : kv::split(name, '/'))
        if (seg.empty() || seg == "." || seg == "..") return false;
    return true;
}

// Loads a model on the first request and answers from the cache after that. A refused name is
// stored as a failure too. The returned pointer stays good, because an unordered_map does not move
// its elements when it grows and none is erased here.
const GltfScene* loaded_scene(std::string_view name) {
    auto& scenes = caches().scenes;
    std::string key(name);
    auto it = scenes.find(key);
    if (it == scenes.end()) {
        std::optional<GltfScene> scene;
        if (is_safe_model_name(name))
            scene = GltfScene::load(kv::resource_path(std::string(ModelLibrary::MODEL_DIR) + "/" + key + ".glb"));
        it = scenes.emplace(key, std::move(scene)).first;
    }
    return it->second ? &*it->second : nullptr;
}

// Visits `node` and its descendants depth first with each node's transform relative to the
// walk's start (the start itself at identity). Returning false skips a node's subtree.
void walk(kv::Node& node, const glm::mat4& rel, const std::function<bool(kv::Node&, const glm::mat4&)>& fn) {
    if (!fn(node, rel)) return;
    for (const auto& c : node.children()) {
        glm::mat4 child_rel = rel;
        // A node without a 3D transform passes its parent's on unchanged.
        if (auto* n3 = dynamic_cast<kv::Node3D*>(c.get())) child_rel = rel * n3->transform();
        walk(*c, child_rel, fn);
    }
}

// Starts at the identity, so the root's own transform does not count. The const is cast away to
// reuse the walk above; a callback may change nodes only if its caller holds the tree as
// non-const.
void walk(const kv::Node& node, const std::function<bool(kv::Node&, const glm::mat4&)>& fn) {
    walk(const_cast<kv::Node&>(node), glm::mat4(1.f), fn);
}

// Bakes the model's triangles into one surface in the root's space, without normals, UVs or
// materials. Null means that the model gets no proxy.
std::shared_ptr<kv::Mesh> build_shadow_proxy(std::string_view name, kv::Node& root) {
    kv::Surface merged;
    int surfaces = 0;
    walk(root, [&](kv::Node& n, const glm::mat4& rel) {
        // Wheels are left out with everything below them, and their surfaces do not count either.
        // The root is exempt, so a model whose own name starts with Wheel still works.
        if (&n != &root && kv::starts_with(n.name(), "Wheel")) return false;
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n);
        if (!mi || !mi->mesh()) return true;
        const kv::Mesh& mesh = *mi->mesh();
        for (size_t i = 0; i < mesh.surface_count(); ++i) {
            const kv::Surface& s = mesh.surface(i);
            // Counted before the filter, so line and empty surfaces also count towards the
            // minimum.
            ++surfaces;
            if (s.positions.empty() || s.primitive != kv::PrimitiveType::TRIANGLES) continue;
            // Indices shift by the vertices already gathered: after a first surface of 24
            // vertices, index 0 of the second becomes 24.
            uint32_t base = uint32_t(merged.positions.size());
            for (const glm::vec3& p : s.positions)
                merged.positions.push_back(glm::vec3(rel * glm::vec4(p, 1.f)));
            // A surface without indices gets them counted up, as the merged surface is indexed
            // throughout.
            if (s.indices.empty())
                for (uint32_t k = 0; k < s.positions.size(); ++k)
                    merged.indices.push_back(base + k);
            else
                for (uint32_t k : s.indices)
                    merged.indices.push_back(base + k);
        }
        return true;
    });
    if (surfaces < ModelLibrary::SHADOW_PROXY_MIN_SURFACES || merged.positions.empty()) return nullptr;
    ShadowProxyTrim::apply(merged);
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->name = "shadow_" + std::string(name);
    mesh->add_surface(std::move(merged));
    return mesh;
}

// Replaces the shadows of the separate parts with one cached mesh. A null proxy is cached as well,
// and the parts then go on casting their own.
void add_shadow_proxy(std::string_view name, kv::Node3D& root) {
    auto& proxies = caches().proxies;
    std::string key(name);
    auto it = proxies.find(key);
    if (it == proxies.end()) it = proxies.emplace(key, build_shadow_proxy(name, root)).first;
    if (!it->second) return;
    // Runs before the proxy joins the tree, so it touches the model's own parts alone.
    walk(root, [](kv::Node& n, const glm::mat4&) {
        if (auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n)) mi->cast_shadow = kv::ShadowCasting::OFF;
        return true;
    });
    auto* proxy = root.add_new_child<kv::MeshInstance3D>("ShadowProxy", it->second);
    proxy->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
}

// The mesh a file's mesh draws as: with two or more surfaces of one material kind (body
// surfaces apart, they are tinted per instance), a copy with those merged into one.
std::shared_ptr<kv::Mesh> merged_mesh(const std::shared_ptr<kv::Mesh>& mesh) {
    auto& merged = caches().merged;
    auto it = merged.find(mesh.get());
    if (it == merged.end()) {
        kv::SurfaceMerger merger;
        for (size_t i = 0; i < mesh->surface_count(); ++i) {
            const kv::Surface& s = mesh->surface(i);
            // Body surfaces are kept apart because tint_body overrides materials surface by
            // surface; merged, they would take other parts' colour with them. A surface without a
            // material may merge.
            merger.add(s, s.material, glm::mat4(1.f), !s.material || s.material->name != "pal_body");
        }
        std::shared_ptr<kv::Mesh> out;
        // Fewer groups than surfaces means that something was joined. Otherwise null is stored and
        // the original mesh stays in use.
        if (merger.group_count() < mesh->surface_count()) out = merger.build(mesh->name);
        // The source mesh is stored with the result, so its address cannot be reused by another
        // mesh while it serves as the key.
        it = merged.emplace(mesh.get(), std::make_pair(mesh, std::move(out))).first;
    }
    return it->second.second ? it->second.second : mesh;
}

void merge_surfaces(kv::Node3D& root) {
    walk(root, [](kv::Node& n, const glm::mat4&) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n);
        if (mi && mi->mesh() && mi->mesh()->surface_count() > 1) mi->set_mesh(merged_mesh(mi->mesh()));
        return true;
    });
}

// The display colour of a palette code; a bad code warns and shows MAGENTA.
glm::vec4 srgb_from_hex(std::string_view key, const char* hex) {
    const std::optional<kv::HexColor> c = kv::HexColor::parse(hex);
    if (!c) {
        kv::log_warning(kv::str_format("ModelLibrary: the palette colour %.*s '%s' is not #RRGGBB, showing magenta",
                                       int(key.size()), key.data(), hex));
        return MAGENTA;
    }
    // Still an sRGB colour: a code of 80 gives 128 / 255, about 0.5. The change to linear happens
    // in material().
    return glm::vec4(float(c->r) / 255.f, float(c->g) / 255.f, float(c->b) / 255.f, 1.f);
}

} // namespace

// The first request loads the whole file, which a later instantiate then finds in the cache.
bool ModelLibrary::has_model(std::string_view name) { return loaded_scene(name) != nullptr; }

std::unique_ptr<kv::Node3D> ModelLibrary::instantiate(std::string_view name, bool merge) {
    if (const GltfScene* scene = loaded_scene(name)) {
        auto root = std::make_unique<ModelRoot>(std::string(name), false);
        scene->instantiate_into(*root);
        // Has to come before merging: the proxy's minimum is measured on the file's own surfaces,
        // and merging would lower that number.
        add_shadow_proxy(name, *root);
        if (merge) merge_surfaces(*root);
        return root;
    }
    return FallbackModelBuilder::build(name);
}

// A null pointer, or a root of another type, gives false.
bool ModelLibrary::is_fallback(const kv::Node* root) {
    auto* r = dynamic_cast<const ModelRoot*>(root);
    return r && r->fallback;
}

std::shared_ptr<kv::Mesh> ModelLibrary::merged_mesh(std::string_view name, std::string_view part) {
    // A reference into a std::map stays valid while other entries are added, so the slot can be
    // filled at the end.
    auto& slot = caches().merged_models[{std::string(name), std::string(part)}];
    if (slot) return slot;
    std::unique_ptr<kv::Node3D> instance = instantiate(name);
    // Done before gathering, so that the merger is given the shared palette materials rather than
    // this file's own.
    share_materials(*instance);
    kv::SurfaceMerger merger;
    // The root's own transform is a placement, not part of the model.
    walk(*instance, glm::mat4(1.f), [&](kv::Node& n, const glm::mat4& to_root) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n);
        // The shadow proxy repeats the model's geometry and would double it. With a part name,
        // just the nodes of that name are taken.
        if (!mi || !mi->mesh() || mi->name() == "ShadowProxy" || (!part.empty() && mi->name() != part)) return true;
        for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) {
            const kv::Surface& s = mi->mesh()->surface(i);
            if (s.primitive == kv::PrimitiveType::TRIANGLES) merger.add(s, mi->active_material(i), to_root);
        }
        return true;
    });
    // The part follows a bar, as in "merged_car|Body".
    slot = merger.build("merged_" + std::string(name) + (part.empty() ? "" : "|" + std::string(part)));
    return slot;
}

std::shared_ptr<kv::Mesh> ModelLibrary::shadow_mesh(std::string_view name, std::string_view part) {
    auto& slot = caches().shadow_models[{std::string(name), std::string(part)}];
    if (slot) return slot;
    const std::shared_ptr<kv::Mesh> drawn = merged_mesh(name, part);
    kv::Surface all;
    for (size_t i = 0; i < drawn->surface_count(); ++i) {
        const kv::Surface& s = drawn->surface(i);
        // Positions and indices are all that is carried over, so surfaces with different
        // attributes and materials can be joined into one.
        kv::Surface bare;
        bare.positions = s.positions;
        bare.indices = s.indices;
        all.append(bare);
    }
    slot = std::make_shared<kv::Mesh>();
    slot->name = "shadow_" + drawn->name;
    // A model without triangles gives a mesh with no surfaces rather than null, and the slot still
    // counts as filled.
    if (!all.positions.empty()) slot->add_surface(std::move(all));
    return slot;
}

// Width goes to x, height to y and length to z. A name missing from the table gets a cube of 2 m.
glm::vec3 ModelLibrary::nominal_size(std::string_view name) {
    for (const ModelSize& s : SIZES)
        if (name == s.name) return {s.width_m, s.height_m, s.length_m};
    return glm::vec3(2.f);
}

// Measured on a temporary instance and cached by name, so later calls build nothing.
kv::Aabb ModelLibrary::local_aabb(std::string_view name) {
    auto& aabbs = caches().aabbs;
    std::string key(name);
    auto it = aabbs.find(key);
    if (it != aabbs.end()) return it->second;
    std::unique_ptr<kv::Node3D> instance = instantiate(name);
    kv::Aabb box = aabb_of(*instance);
    aabbs.emplace(key, box);
    return box;
}

// Joins the meshes' boxes in the root's space; the root's own placement is not included.
kv::Aabb ModelLibrary::aabb_of(const kv::Node& root) {
    kv::Aabb box;
    walk(root, [&](kv::Node& n, const glm::mat4& rel) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n);
        if (mi && mi->mesh()) box.merge(mi->mesh()->aabb().transformed(rel));
        return true;
    });
    return box;
}

// Gives the body surfaces a painted copy of their material. Colours that round to the same six
// digits share a copy, which keeps the exact colour of the first.
void ModelLibrary::tint_body(kv::Node& root, const glm::vec4& color) {
    const std::string hex = hex6(color);
    walk(root, [&](kv::Node& n, const glm::mat4&) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n);
        // An override on the whole node is left in place and its surfaces are not tinted.
        if (!mi || !mi->mesh() || mi->material_override) return true;
        for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) {
            // Read from the mesh, not from the instance's override, so painting again starts from
            // the original and replaces the earlier colour.
            std::shared_ptr<kv::Material> src = mi->mesh()->surface_material(i);
            if (!src || src->name != "pal_body") continue;
            TintEntry& e = caches().tinted[TintKey{src.get(), hex}];
            if (!e.copy) {
                e.source = src;
                // The source belongs to every instance of the mesh, so the colour goes into a
                // duplicate.
                e.copy = src->duplicate();
                e.copy->name = "pal_body_" + hex;
                if (auto* sm = dynamic_cast<kv::StandardMaterial*>(e.copy.get()))
                    sm->albedo = kv::StandardMaterial::from_srgb(color);
            }
            mi->set_surface_override_material(i, e.copy);
        }
        return true;
    });
}

// Makes palette materials of the same name one object across models. Body materials are left out,
// since they are tinted per instance.
void ModelLibrary::share_materials(kv::Node& root) {
    walk(root, [&](kv::Node& n, const glm::mat4&) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n);
        if (!mi || !mi->mesh()) return true;
        for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) {
            std::shared_ptr<kv::Material> src = mi->mesh()->surface_material(i);
            if (!src || !kv::starts_with(src->name, "pal_") || src->name == "pal_body") continue;
            // The first material seen under a name wins and later models take it over, so files
            // must give one palette name the same look.
            auto [it, added] = caches().shared.try_emplace(src->name, src);
            mi->set_surface_override_material(i, it->second);
        }
        return true;
    });
}

// The key alone decides: a later call with another colour or glow gets the material made first.
std::shared_ptr<kv::StandardMaterial> ModelLibrary::material(const std::string& key, const glm::vec4& color,
                                                             bool emissive) {
    auto& materials = caches().materials;
    auto it = materials.find(key);
    if (it != materials.end()) return it->second;
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = key;
    m->albedo = kv::StandardMaterial::from_srgb(color);
    m->roughness = 0.85f;
    m->metallic = 0.f;
    if (emissive) {
        m->emission_enabled = true;
        // The albedo is already linear here, so it is taken over without another conversion.
        m->emission = glm::vec3(m->albedo);
        m->emission_energy = 1.5f;
    }
    materials.emplace(key, m);
    return m;
}

std::shared_ptr<kv::StandardMaterial> ModelLibrary::pal(const std::string& key) {
    auto it = std::find_if(PAL.begin(), PAL.end(), [&](const PaletteColor& p) { return key == p.key; });
    if (it == PAL.end()) return material(key, MAGENTA);
    // The changes below act on the cached material itself, and repeat the same values on each
    // call.
    auto m = material(key, pal_color(key), key == "pal_lamp");
    if (key == "pal_glass") m->roughness = 0.2f;
    if (key == "pal_chrome") {
        m->metallic = 0.6f;
        m->roughness = 0.35f;
    }
    return m;
}

glm::vec4 ModelLibrary::pal_color(std::string_view key) {
    for (const PaletteColor& p : PAL)
        if (key == p.key) return srgb_from_hex(key, p.hex);
    return MAGENTA;
}

// Gives six lowercase digits without alpha. A channel of 0.5 becomes 127.5, is rounded to 128 and
// is written as 80; values outside 0 to 1 are clamped, and non-finite ones count as 0.
std::string ModelLibrary::hex6(const glm::vec4& color) {
    auto byte = [](float v) {
        if (!std::isfinite(v)) v = 0.f;
        return int(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
    };
    return kv::str_format("%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b));
}

std::shared_ptr<kv::Mesh> ModelLibrary::box_mesh(const glm::vec3& size) {
    // Looking up a new size makes a null slot, which the next line fills.
    auto& slot = caches().boxes[{size.x, size.y, size.z}];
    if (!slot) slot = kv::Mesh::box(size);
    return slot;
}

std::shared_ptr<kv::Mesh> ModelLibrary::cylinder_mesh(float radius, float height) {
    auto& slot = caches().cylinders[{radius, height}];
    if (!slot) slot = kv::Mesh::cylinder(radius, radius, height, FallbackModelBuilder::WHEEL_SIDES);
    return slot;
}

std::shared_ptr<kv::Mesh> ModelLibrary::quad_mesh(const glm::vec2& size) {
    auto& slot = caches().quads[{size.x, size.y}];
    if (!slot) slot = kv::Mesh::quad(size);
    return slot;
}

} // namespace korvane
