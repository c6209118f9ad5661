#pragma once
// Private to the GL backend (engine/render/gl_renderer*.cpp): the working data of one
// view as GlRenderer fills it (the nodes collected from the tree, the sorted draw items,
// the shadow set-up), the view frustum test, and the helpers its files share.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/aabb.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/occlusion_buffer.h"
#include "engine/render/visual_instance_3d.h"

namespace kv {

class Camera3D;
class Canvas;
class DirectionalLight3D;
class Environment;
class Light3D;
class Material;
class MeshInstance3D;
class MultiMesh;
class MultiMeshInstance3D;
class Node;
class Particles3D;
class StandardMaterial;
class Viewport;
class WorldEnvironment;

class GlShader;

struct DrawItem {
    const Surface* surface = nullptr;
    // The item's program for the view (null when it does not build) and for the shadow map.
    const GlShader* program = nullptr;
    const GlShader* shadow_program = nullptr;
    // When `program` is one of the material's narrower programs (GlResources::narrow_program):
    // the general one, drawn instead while the narrower one has not been drawn into the
    // target yet and the frame has no time left for that, and the narrower one's slot.
    const GlShader* general_program = nullptr;
    Material::ProgramSlot* narrow_slot = nullptr;
    const Material* material = nullptr;
    const MultiMesh* multimesh = nullptr;
    glm::mat4 model{1.f};
    // The node's box in the world (not valid: anywhere, as particles).
    Aabb bounds;
    // How far the node's vertex programs may move its vertices beyond its arrays' boxes.
    float cull_margin = 0.f;
    // From the camera to the item's origin; for opaque items, once sorted, their draw order.
    float distance = 0.f;
    ShadowCasting shadow = ShadowCasting::ON;
    // Of a multimesh with a far level (MultiMesh::far_mesh): which of its instances the item
    // draws in the view, by their distance to the camera. The shadow map draws all.
    enum class Level : uint8_t { ALL, NEAR, FAR };
    Level level = Level::ALL;
};

// What a walk of a tree lists, in tree order.
struct NodeLists {
    std::vector<MeshInstance3D*> meshes;
    std::vector<MultiMeshInstance3D*> multimeshes;
    std::vector<Particles3D*> particles;
    std::vector<DirectionalLight3D*> suns;
    std::vector<Light3D*> lights;
    std::vector<Viewport*> viewports;
    // Every camera and world environment; the view takes the first current camera and the
    // first environment that has one.
    std::vector<Camera3D*> cameras;
    std::vector<WorldEnvironment*> world_environments;

    // Empties every list, keeping its storage.
    void clear_lists();
    // Appends every list of `o`.
    void append(const NodeLists& o);
    // The lengths of the lists, and the entries of `o` from those lengths on.
    struct Marks {
        size_t at[8] = {};
    };
    Marks marks() const;
    void assign_from(const NodeLists& o, const Marks& from);
};

// An omni or spot light as the scene programs take it, with what culling needs.
struct LightRecord {
    glm::vec4 position;  // xyz, range
    glm::vec4 color;     // rgb x energy, specular
    glm::vec4 direction; // xyz, cosine of the cone (-2: omni)
    glm::vec2 attenuation;
    float cone_rad = -1.f; // half angle of a spot's cone; -1 for an omni light
};

struct GlFrame : NodeLists {
    Camera3D* camera = nullptr;
    const Environment* environment = nullptr;
    const Canvas* canvas = nullptr; // a view's 2D picture
    std::vector<const Canvas*> overlays;
    glm::vec4 clear_color{0.f, 0.f, 0.f, 1.f};
    bool draw_3d = true;

    // Worked out per view.
    glm::mat4 view{1.f}, projection{1.f};
    glm::vec3 camera_position{0.f};
    bool flip = false;
    std::vector<DrawItem> opaque, transparent, shadow_casters;
    // With the kept shadow map (keeps_shadows): the casters that stay still, listed for the
    // kept map's placement; shadow_casters then holds the moving ones.
    std::vector<DrawItem> still_casters;
    // While the next kept map is drawn ahead (ShadowCache::drawing_next): its still casters, in
    // order, with each one's weight in the shares.
    std::vector<DrawItem> next_casters;
    std::vector<uint64_t> next_weights;
    bool keeps_shadows = false;
    std::vector<Surface> particle_surfaces;
    bool shadow_on = false;
    glm::mat4 shadow_matrix{1.f};
    float shadow_normal_bias = 0.f;
    // The omni and spot lights that light the view's items (nearest first, at most the
    // renderer's maximum), worked out before the items are gathered, and how many
    // directional lights light them (GlRenderer::view_dir_lights).
    std::vector<LightRecord> point_lights;
    int dir_light_count = 0;
    // The occluders the view's drawn meshes hold, when it tests against them (occlusion_on).
    OcclusionBuffer occlusion;
    bool occlusion_on = false;

    // Forgets what the last view worked out, keeping the lists' storage.
    void begin_view() {
        camera = nullptr;
        environment = nullptr;
        canvas = nullptr;
        overlays.clear();
        clear_color = glm::vec4(0.f, 0.f, 0.f, 1.f);
        draw_3d = true;
        view = projection = glm::mat4(1.f);
        camera_position = glm::vec3(0.f);
        flip = false;
        opaque.clear();
        transparent.clear();
        shadow_casters.clear();
        still_casters.clear();
        next_casters.clear();
        next_weights.clear();
        keeps_shadows = false;
        particle_surfaces.clear();
        shadow_on = false;
        shadow_matrix = glm::mat4(1.f);
        shadow_normal_bias = 0.f;
        point_lights.clear();
        dir_light_count = 0;
        occlusion.clear();
        occlusion_on = false;
    }
};

namespace detail {

struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
    }
    bool intersects(const Aabb& b) const {
        if (!b.valid) return false;
        for (const glm::vec4& p : planes) {
            glm::vec3 v(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z);
            if (glm::dot(glm::vec3(p), v) + p.w < 0.f) return false;
        }
        return true;
    }
    // Whether the whole box lies inside every plane.
    bool contains(const Aabb& b) const {
        if (!b.valid) return false;
        for (const glm::vec4& p : planes) {
            glm::vec3 v(p.x >= 0 ? b.min.x : b.max.x, p.y >= 0 ? b.min.y : b.max.y, p.z >= 0 ? b.min.z : b.max.z);
            if (glm::dot(glm::vec3(p), v) + p.w < 0.f) return false;
        }
        return true;
    }
};

// Whether the light can add anything inside `box` (conservative: its range sphere meets the
// box and, for a spot, its cone meets the sphere round the box). Boxes that are not valid
// (particles) are reached by every light.
bool reaches(const LightRecord& l, const Aabb& box);
// The lights of f.lights that have energy, nearest to the camera first, at most `max_lights`.
std::vector<LightRecord> view_point_lights(const GlFrame& f, int max_lights);

// The material of surfaces that have none.
const StandardMaterial& default_material();

// Lists `n` itself in `out` by its kind (not a view: CollectedTree::walk lists the offscreen
// views it meets, and a root view is not listed in itself).
void list_node(Node* n, NodeLists& out);
// The first current camera and the first environment set, of the lists collected.
void pick_camera_and_environment(GlFrame& f);

} // namespace detail

} // namespace kv
