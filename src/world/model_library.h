#pragma once
// ModelLibrary: a model name to a ready tree of 3D nodes, for every object that is not
// generated procedurally. A model file assets/models/<name>.glb is used when it exists;
// otherwise a box-and-cylinder stand-in with the same node names is built, so the game is
// complete without any art. Also: nominal sizes and bounds, the shared palette materials,
// tinted copies of a body material, and one merged shadow caster per loaded model.
//
// Static operations over process-wide caches that are filled on first use and never
// cleared. Main thread only (the caches are not locked).
//
// Colours given to the library are display colours (sRGB, the values a hex code spells);
// materials hold them converted to linear.
//
// Usual order for a caller: instantiate, share_materials, then tint_body for a tintable
// vehicle, and for a stand-in (is_fallback) a whole-node material from `material` on `Body`.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/aabb.h"

namespace kv {
class Mesh;
class Node;
class Node3D;
class StandardMaterial;
} // namespace kv

namespace korvane {

struct PaletteColor {
    const char* key;
    const char* hex;
};

struct ModelSize {
    const char* name;
    float width_m;  // x
    float height_m; // y
    float length_m; // z (a vehicle's forward is -z)
};

struct FallbackColor {
    const char* name;
    const char* palette_key;
};

class ModelLibrary {
public:
    ModelLibrary() = delete;

    static constexpr const char* MODEL_DIR = "assets/models";
    static constexpr int SHADOW_PROXY_MIN_SURFACES = 3;

    static constexpr std::array<PaletteColor, 16> PAL = {{
        {"pal_body", "#e8b020"},
        {"pal_glass", "#3b5266"},
        {"pal_dark", "#1d1d22"},
        {"pal_chrome", "#b9bec4"},
        {"pal_lamp", "#ffd98a"},
        {"pal_wall_a", "#d98a3c"},
        {"pal_wall_b", "#2a8c8a"},
        {"pal_wall_c", "#e8c8b4"},
        {"pal_roof_tin", "#8c6a5c"},
        {"pal_wood", "#7a5230"},
        {"pal_leaf", "#2f8f3a"},
        {"pal_cloth", "#c7482f"},
        {"pal_awning_a", "#d63a2f"},
        {"pal_awning_b", "#f2b632"},
        {"pal_concrete", "#9a9890"},
        {"pal_skin_a", "#8a5a3c"},
    }};

    static constexpr std::array<ModelSize, 21> SIZES = {{
        {"car_player", 1.8f, 1.5f, 4.4f},
        {"car_traffic_a", 1.7f, 1.5f, 4.0f},
        {"car_traffic_b", 1.8f, 1.6f, 4.6f},
        {"car_traffic_c", 1.9f, 1.9f, 4.9f},
        {"moto_taxi", 0.8f, 1.7f, 2.0f},
        {"car_taxi", 1.66f, 1.5f, 3.77f},
        {"car_traffic_loaded", 1.89f, 2.6f, 4.62f},
        {"moto_taxi_duo", 0.8f, 1.8f, 2.02f},
        {"moto_taxi_load", 0.98f, 1.75f, 2.11f},
        {"truck_flatbed", 2.36f, 2.52f, 6.55f},
        {"building_a", 18.0f, 14.0f, 18.0f},
        {"building_b", 18.0f, 10.0f, 16.0f},
        {"building_c", 16.0f, 7.0f, 16.0f},
        {"house_tin_a", 14.0f, 5.0f, 12.0f},
        {"house_tin_b", 12.0f, 4.5f, 12.0f},
        {"market_stall", 4.0f, 3.0f, 3.0f},
        {"palm", 1.2f, 7.0f, 1.2f},
        {"streetlight", 0.4f, 7.0f, 1.2f},
        {"billboard", 6.3f, 5.0f, 0.6f},
        {"monument_roundabout", 14.0f, 9.0f, 14.0f},
        {"barrier", 3.0f, 1.0f, 0.5f},
    }};

    // Single-box stand-ins; every other name without a stand-in of its own is pal_concrete.
    static constexpr std::array<FallbackColor, 6> FALLBACK_COLORS = {{
        {"building_a", "pal_wall_a"},
        {"building_b", "pal_wall_b"},
        {"building_c", "pal_wall_c"},
        {"house_tin_a", "pal_wall_c"},
        {"house_tin_b", "pal_wall_a"},
        {"barrier", "pal_awning_b"},
    }};

    // True when the model's file exists and loads as a scene (asked once per name).
    static bool has_model(std::string_view name);
    // A new instance, never null; its root (a ModelRoot) is named after the model.
    // With a file: the file's scene, each mesh with its surfaces of one material kind merged
    // into one (colours in the vertices; "pal_body" surfaces stay apart), plus, when it
    // qualifies, a shadow-only `ShadowProxy`.
    // Without one: the box-built stand-in, flagged as fallback. With `merge` false the file's
    // surfaces stay as they are: for models whose large faces fill the screen, where a colour
    // per vertex costs the software rasteriser more per pixel than the draws it saves.
    static std::unique_ptr<kv::Node3D> instantiate(std::string_view name, bool merge = true);
    // Whether `root` is a stand-in made by instantiate (false for any other node).
    static bool is_fallback(const kv::Node* root);

    // The model's mesh surfaces (or those of its mesh nodes named `part`)
    // in its root's space, merged by material kind (see kv::SurfaceMerger) with each node's
    // active materials, its shadow proxy left out: one mesh for drawing many copies at once.
    // Made once per (name, part) and shared; empty when nothing matches.
    static std::shared_ptr<kv::Mesh> merged_mesh(std::string_view name, std::string_view part = {});
    // Every triangle of merged_mesh(name, part) in one surface of positions only, with no
    // material: what a shadow-only node of the same copies draws into the shadow map.
    static std::shared_ptr<kv::Mesh> shadow_mesh(std::string_view name, std::string_view part = {});

    // Width, height, length in metres; (2, 2, 2) for a name not in SIZES.
    static glm::vec3 nominal_size(std::string_view name);
    // Bounds of the model in its root's space, measured once per name.
    static kv::Aabb local_aabb(std::string_view name);
    // Union of the bounds of every mesh drawn by `root` and its descendants, in root space;
    // the empty box at the origin when there is none.
    static kv::Aabb aabb_of(const kv::Node& root);

    // Surfaces below `root` whose mesh material is "pal_body" draw with a copy of it in
    // `color`, made once per (source material, colour) and named "pal_body_rrggbb".
    // Nodes with a whole-node material (every stand-in part) are left alone.
    static void tint_body(kv::Node& root, const glm::vec4& color);
    // Surfaces below `root` whose mesh material is named "pal_..." (except "pal_body") draw
    // with the one process-wide material of that name (the first one met).
    static void share_materials(kv::Node& root);

    // A lit flat-colour material cached by key: the first call fixes it. Roughness 0.85,
    // metallic 0; an emissive one glows in its own colour at energy 1.5.
    static std::shared_ptr<kv::StandardMaterial>
    material(const std::string& key, const glm::vec4& color = glm::vec4(1.f), bool emissive = false);
    // The palette material of a key (magenta for a key not in PAL).
    static std::shared_ptr<kv::StandardMaterial> pal(const std::string& key);
    // The display colour of a palette key (magenta for a key not in PAL).
    static glm::vec4 pal_color(std::string_view key);
    // "rrggbb" in lower case, alpha dropped.
    static std::string hex6(const glm::vec4& color);

    // Cached primitives shared by every stand-in (and free for other callers): a box of
    // `size` centred on the origin; a capped 12-sided cylinder along y.
    static std::shared_ptr<kv::Mesh> box_mesh(const glm::vec3& size);
    static std::shared_ptr<kv::Mesh> cylinder_mesh(float radius, float height);
    // A rectangle in the xy plane facing +z.
    static std::shared_ptr<kv::Mesh> quad_mesh(const glm::vec2& size);
};

} // namespace korvane
