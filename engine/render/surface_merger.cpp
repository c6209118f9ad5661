/*
 * Sorts surfaces into groups as they are added, and turns each group into one surface of the built
 * mesh. A mergeable surface first swaps its material for the shared one of its kind and takes its
 * colour into its vertices, so comparing material pointers is then enough to find its group.
 * Building copies the groups and leaves them as they are, so more can be added and built again.
 */
#include "engine/render/surface_merger.h"

#include <algorithm>

#include "engine/render/standard_material.h"

namespace kv {

bool SurfaceMerger::can_merge(const Material* m) {
    // Null or another type of material gives a null cast and so false, which is what lets add()
    // use a static_cast afterwards.
    auto* s = dynamic_cast<const StandardMaterial*>(m);
    return s && !s->is_transparent() && !s->albedo_texture && !s->emission_texture &&
           s->billboard == BillboardMode::DISABLED;
}

bool SurfaceMerger::same_kind(const StandardMaterial& a, const StandardMaterial& b) {
    // With emission off the stored colour has no effect, so materials that differ only there still
    // match.
    auto emission = [](const StandardMaterial& m) { return m.emission_enabled ? m.emission : glm::vec3(0.f); };
    return a.blend == b.blend && a.cull == b.cull && a.billboard == b.billboard && a.depth_write == b.depth_write &&
           a.depth_test == b.depth_test && a.unshaded == b.unshaded && a.fog == b.fog &&
           a.receive_shadows == b.receive_shadows && a.render_priority == b.render_priority &&
           a.albedo.a == b.albedo.a && a.roughness == b.roughness && a.metallic == b.metallic &&
           a.specular == b.specular && a.emission_enabled == b.emission_enabled && emission(a) == emission(b) &&
           (!a.emission_enabled || a.emission_energy == b.emission_energy) &&
           a.distance_fade_min_m == b.distance_fade_min_m && a.distance_fade_max_m == b.distance_fade_max_m &&
           a.alpha_scissor == b.alpha_scissor && !a.albedo_texture && !b.albedo_texture && !a.emission_texture &&
           !b.emission_texture;
}

std::shared_ptr<StandardMaterial> SurfaceMerger::kind_material(const StandardMaterial& m) {
    // Holds a reference to each kind until the program ends, so a kind's pointer stays valid and
    // unique as a group key.
    static std::vector<std::shared_ptr<StandardMaterial>> kinds;
    for (const auto& k : kinds)
        if (same_kind(*k, m)) return k;
    auto k = m.duplicate_standard();
    k->name = "merged_" + m.name;
    // The opacity must stay that of `m`: same_kind() compares it, and a changed one would miss on
    // the next lookup and add another entry each time.
    k->albedo = glm::vec4(1.f, 1.f, 1.f, m.albedo.a);
    k->vertex_color_as_albedo = true;
    kinds.push_back(k);
    return k;
}

void SurfaceMerger::add(const Surface& s, std::shared_ptr<Material> material, const glm::mat4& transform, bool merge) {
    if (s.positions.empty()) return;
    if (!material) material = s.material;
    ++added_;
    const bool kind = merge && can_merge(material.get());
    std::shared_ptr<Material> group_material = material;
    Surface piece;
    const Surface* source = &s;
    if (kind) {
        const auto& standard = static_cast<const StandardMaterial&>(*material);
        group_material = kind_material(standard);
        // The albedo colour moves into the vertices; the kind's material is white.
        piece.primitive = s.primitive;
        piece.positions = s.positions;
        piece.normals = s.normals;
        piece.indices = s.indices;
        // Alpha is 1 because the kind's material already carries the opacity.
        const glm::vec4 albedo(glm::vec3(standard.albedo), 1.f);
        // Vertex colours count only if the material used them and there is one per position; a red
        // of 0.5 on an albedo red of 0.5 then bakes to 0.25.
        const bool own_colors = standard.vertex_color_as_albedo && s.colors.size() == s.positions.size();
        piece.colors.resize(s.positions.size(), albedo);
        if (own_colors)
            for (size_t i = 0; i < s.colors.size(); ++i)
                piece.colors[i] = albedo * s.colors[i];
        source = &piece;
    }
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) {
        return g.kind == kind && g.material == group_material && g.surface.primitive == s.primitive;
    });
    if (it == groups_.end()) {
        groups_.push_back({group_material, kind, {}, 0, {}, material});
        // Taken afresh, since push_back may move the groups and invalidate iterators.
        it = groups_.end() - 1;
        it->surface.primitive = s.primitive;
        if (kind) {
            it->first.primitive = s.primitive;
            // Appends `s` rather than the baked piece, so a group that stays at one source can
            // still be drawn with its own material.
            it->first.append(s, transform);
        }
    }
    ++it->sources;
    it->surface.append(*source, transform);
}

std::shared_ptr<Mesh> SurfaceMerger::build(const std::string& name) const {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    for (const Group& g : groups_) {
        const bool alone = g.kind && g.sources == 1;
        Surface s = alone ? g.first : g.surface;
        s.material = alone ? g.own_material : g.material;
        mesh->add_surface(std::move(s));
    }
    return mesh;
}

} // namespace kv
