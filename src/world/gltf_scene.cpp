/*
 * Turns a binary glTF file into shared meshes and materials plus a flat list of nodes that refer
 * to each other by index, and copies that list into a live node tree on request. Loading goes in
 * order of need: materials first, since a surface picks its material by index, then meshes, then
 * nodes, which pick their mesh the same way. Vertex and index data are read through one
 * bounds-checked view of an accessor. Unusable data comes back empty or null, so that a bad
 * surface or texture costs itself and not the whole model.
 */
#include "src/world/gltf_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <tiny_gltf.h>

#include "engine/render/image.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"

namespace korvane {

namespace {

// Every accessor read is checked against its view and buffer: a broken file gives no data,
// never a read outside the file.
struct AccessorData {
    // Points into the model's own buffer, so it holds only while that model lives; null when the
    // accessor has no elements.
    const unsigned char* base = nullptr;
    // Bytes from the start of one element to the start of the next, at least one element's size.
    size_t stride = 0;
    size_t count = 0;
    int components = 0;
    int component_type = 0;
    // Integer components stand for fractions of their type's largest value.
    bool normalized = false;
};

// Follows the chain from accessor to buffer view to buffer and gives nullopt at the first link
// that does not hold. Sparse accessors and those without a view are turned down, because their
// values do not simply lie in one buffer.
std::optional<AccessorData> view_accessor(const tinygltf::Model& m, int index) {
    if (index < 0 || size_t(index) >= m.accessors.size()) return std::nullopt;
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    if (a.sparse.isSparse || a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) return std::nullopt;
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return std::nullopt;
    const tinygltf::Buffer& b = m.buffers[size_t(v.buffer)];
    int comp_size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    int comps = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    if (comp_size <= 0 || comps <= 0) return std::nullopt;
    size_t elem = size_t(comp_size) * size_t(comps);
    // A stride of 0 means tightly packed: three floats then step by 3 * 4 = 12 bytes.
    size_t stride = v.byteStride ? v.byteStride : elem;
    if (stride < elem) return std::nullopt;
    // The subtraction runs only once the offset is known to lie inside the buffer, so the unsigned
    // difference cannot wrap.
    if (v.byteOffset > b.data.size() || v.byteLength > b.data.size() - v.byteOffset) return std::nullopt;
    // No elements is a valid, empty result. It has to leave here, because count - 1 further down
    // would wrap to a huge number.
    if (a.count == 0) return AccessorData{nullptr, stride, 0, comps, a.componentType, a.normalized};
    // Checked without overflow: a huge count must not wrap into a small "needed" size.
    if (a.byteOffset > v.byteLength || elem > v.byteLength - a.byteOffset) return std::nullopt;
    // It is enough that the last element ends inside the view. With 12-byte elements, a stride of
    // 16 and 44 bytes left, (44 - 12) / 16 = 2, so a count of 3 passes and a count of 4 does not.
    if (a.count - 1 > (v.byteLength - a.byteOffset - elem) / stride) return std::nullopt;
    return AccessorData{
        b.data.data() + v.byteOffset + a.byteOffset, stride, a.count, comps, a.componentType, a.normalized};
}

// Gives one component as a float. Types other than float, unsigned byte and unsigned short read as
// 0.
float component_value(const AccessorData& d, const unsigned char* p) {
    switch (d.component_type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied as bytes, because the address in the file's data need not be aligned for a float.
        std::memcpy(&f, p, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        // A normalized byte of 51 becomes 51 / 255 = 0.2; without the flag it stays 51.
        return d.normalized ? float(*p) / 255.f : float(*p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return d.normalized ? float(u) / 65535.f : float(u);
    }
    default:
        return 0.f;
    }
}

// Reads `want` float components per element (2, 3 or 4); empty when the accessor does not fit.
std::vector<glm::vec4> read_vectors(const tinygltf::Model& m, int index, int min_components, glm::vec4 fill) {
    std::vector<glm::vec4> out;
    auto d = view_accessor(m, index);
    // A vec4 has room for four components, so wider types such as matrices are refused.
    if (!d || d->components < min_components || d->components > 4) return out;
    // Integer data counts only when it is normalized; plain integers give an empty result.
    if (d->component_type != TINYGLTF_COMPONENT_TYPE_FLOAT && !d->normalized) return out;
    int comp_size = tinygltf::GetComponentSizeInBytes(uint32_t(d->component_type));
    out.reserve(d->count);
    for (size_t i = 0; i < d->count; ++i) {
        const unsigned char* e = d->base + i * d->stride;
        // Components the file does not have keep the fill: an RGB colour read with a fill of 1
        // gets an alpha of 1.
        glm::vec4 v = fill;
        for (int c = 0; c < d->components; ++c)
            v[c] = component_value(*d, e + c * comp_size);
        out.push_back(v);
    }
    return out;
}

// Widens 8, 16 and 32 bit indices to 32 bits. An unreadable accessor gives nullopt, which the
// caller can tell apart from a readable one with no indices.
std::optional<std::vector<uint32_t>> read_indices(const tinygltf::Model& m, int index) {
    auto d = view_accessor(m, index);
    if (!d || d->components != 1) return std::nullopt;
    std::vector<uint32_t> out;
    out.reserve(d->count);
    for (size_t i = 0; i < d->count; ++i) {
        const unsigned char* e = d->base + i * d->stride;
        switch (d->component_type) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            out.push_back(*e);
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t u;
            std::memcpy(&u, e, 2);
            out.push_back(u);
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t u;
            std::memcpy(&u, e, 4);
            out.push_back(u);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Copies a decoded 8-bit RGB or RGBA picture into a four-channel image. Anything else gives null,
// and the material then goes without a texture. Each call makes a new texture, even for an index
// read before.
std::shared_ptr<kv::Texture> read_texture(const tinygltf::Model& m, int texture_index) {
    if (texture_index < 0 || size_t(texture_index) >= m.textures.size()) return nullptr;
    int source = m.textures[size_t(texture_index)].source;
    if (source < 0 || size_t(source) >= m.images.size()) return nullptr;
    const tinygltf::Image& img = m.images[size_t(source)];
    if (img.width <= 0 || img.height <= 0 || img.bits != 8 || (img.component != 3 && img.component != 4))
        return nullptr;
    size_t px = size_t(img.width) * size_t(img.height);
    // The pixel data must cover the stated size: 4 x 4 pixels of RGB need 48 bytes.
    if (img.image.size() < px * size_t(img.component)) return nullptr;
    kv::Image out(img.width, img.height);
    for (size_t i = 0; i < px; ++i) {
        const unsigned char* s = img.image.data() + i * size_t(img.component);
        out.data()[i * 4 + 0] = s[0];
        out.data()[i * 4 + 1] = s[1];
        out.data()[i * 4 + 2] = s[2];
        // A picture without an alpha channel becomes opaque.
        out.data()[i * 4 + 3] = img.component == 4 ? s[3] : 255;
    }
    auto tex = kv::Texture::from_image(std::move(out));
    tex->name = img.name;
    return tex;
}

// Starts from the engine's default material and overwrites what the file states, so an alpha mode
// other than BLEND or MASK leaves blending and scissor at their defaults.
std::shared_ptr<kv::StandardMaterial> read_material(const tinygltf::Model& m, const tinygltf::Material& g) {
    auto mat = std::make_shared<kv::StandardMaterial>();
    mat->name = g.name;
    const auto& pbr = g.pbrMetallicRoughness;
    // glTF colour factors are already linear.
    for (size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
        mat->albedo[int(i)] = float(pbr.baseColorFactor[i]);
    mat->metallic = float(pbr.metallicFactor);
    mat->roughness = float(pbr.roughnessFactor);
    mat->albedo_texture = read_texture(m, pbr.baseColorTexture.index);
    glm::vec3 emission(0.f);
    for (size_t i = 0; i < 3 && i < g.emissiveFactor.size(); ++i)
        emission[int(i)] = float(g.emissiveFactor[i]);
    // A black factor means no glow, and emission then stays off whatever the strength extension
    // says.
    if (emission != glm::vec3(0.f)) {
        mat->emission_enabled = true;
        mat->emission = emission;
        // glTF factors stop at 1; the strength extension carries a brighter glow.
        auto ext = g.extensions.find("KHR_materials_emissive_strength");
        if (ext != g.extensions.end() && ext->second.Has("emissiveStrength")) {
            const double strength = ext->second.Get("emissiveStrength").GetNumberAsDouble();
            // A negative or non-finite strength is passed over and the default energy stays.
            if (std::isfinite(strength) && strength >= 0.0) mat->emission_energy = float(strength);
        }
    }
    if (g.alphaMode == "BLEND") mat->blend = kv::BlendMode::ALPHA;
    if (g.alphaMode == "MASK") mat->alpha_scissor = float(g.alphaCutoff);
    if (g.doubleSided) mat->cull = kv::CullMode::DISABLED;
    return mat;
}

// Makes one surface of each usable primitive. Skipped primitives leave no gap, so a surface's
// index can be lower than its primitive's. The materials must be in the model's order, as
// primitives name them by index.
std::shared_ptr<kv::Mesh> read_mesh(const tinygltf::Model& m, const tinygltf::Mesh& g,
                                    const std::vector<std::shared_ptr<kv::StandardMaterial>>& materials) {
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->name = g.name;
    for (const tinygltf::Primitive& p : g.primitives) {
        kv::Surface s;
        // Lines and triangles are kept, and a mode of -1 (none set) counts as triangles; strips,
        // fans and points are skipped.
        if (p.mode == TINYGLTF_MODE_LINE)
            s.primitive = kv::PrimitiveType::LINES;
        else if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
            continue;
        // A missing attribute gives -1, which the accessor check turns down, so it reads as an
        // empty list.
        auto attr = [&](const char* key) {
            auto it = p.attributes.find(key);
            return it == p.attributes.end() ? -1 : it->second;
        };
        for (const glm::vec4& v : read_vectors(m, attr("POSITION"), 3, glm::vec4(0.f)))
            s.positions.push_back(glm::vec3(v));
        size_t n = s.positions.size();
        auto normals = read_vectors(m, attr("NORMAL"), 3, glm::vec4(0.f));
        // Optional attributes are taken only with exactly one value per position. A list of
        // another length is left out here, and the surface goes on without it.
        if (normals.size() == n)
            for (const glm::vec4& v : normals)
                s.normals.push_back(glm::vec3(v));
        auto uvs = read_vectors(m, attr("TEXCOORD_0"), 2, glm::vec4(0.f));
        if (uvs.size() == n)
            for (const glm::vec4& v : uvs)
                s.uvs.push_back(glm::vec2(v));
        auto uv2s = read_vectors(m, attr("TEXCOORD_1"), 2, glm::vec4(0.f));
        if (uv2s.size() == n)
            for (const glm::vec4& v : uv2s)
                s.uv2s.push_back(glm::vec2(v));
        auto colors = read_vectors(m, attr("COLOR_0"), 3, glm::vec4(1.f));
        if (colors.size() == n) s.colors = std::move(colors);
        if (p.indices >= 0) {
            auto idx = read_indices(m, p.indices);
            // The whole primitive goes: without its indices the vertices would be joined in the
            // wrong order.
            if (!idx) continue;
            s.indices = std::move(*idx);
        }
        if (p.material >= 0 && size_t(p.material) < materials.size()) s.material = materials[size_t(p.material)];
        // Indices out of range or attributes of another length: the surface is dropped, not
        // drawn wrong. One without readable positions stays, empty: it draws nothing.
        if (!s.is_consistent()) continue;
        mesh->add_surface(std::move(s));
    }
    return mesh;
}

// A full matrix wins over separate parts. Otherwise the parts are multiplied as translation *
// rotation * scale, so a point is scaled first, then turned, then moved; a missing part changes
// nothing.
glm::mat4 node_transform(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 t;
        // Both glTF and glm store matrices by column, so column 3, row 0 (the x offset) is element
        // 3 * 4 + 0 = 12.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                t[c][r] = float(n.matrix[size_t(c * 4 + r)]);
        return t;
    }
    glm::mat4 t(1.f);
    if (n.translation.size() == 3)
        t = glm::translate(t, glm::vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2])));
    if (n.rotation.size() == 4) {
        // glTF stores a quaternion as x, y, z, w, while this constructor takes w first.
        glm::quat q(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]));
        // Normalized, because a quaternion that is slightly off unit length would also scale the
        // node.
        t = t * glm::mat4_cast(glm::normalize(q));
    }
    if (n.scale.size() == 3) t = glm::scale(t, glm::vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2])));
    return t;
}

} // namespace

std::optional<GltfScene> GltfScene::load(const std::string& path) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromFile(&model, &err, &warn, path)) return std::nullopt;
    if (model.scenes.empty()) return std::nullopt;
    // The file's default scene if its index is valid, otherwise the first one.
    size_t scene_index =
        model.defaultScene >= 0 && size_t(model.defaultScene) < model.scenes.size() ? size_t(model.defaultScene) : 0;

    std::vector<std::shared_ptr<kv::StandardMaterial>> materials;
    for (const tinygltf::Material& g : model.materials)
        materials.push_back(read_material(model, g));
    std::vector<std::shared_ptr<kv::Mesh>> meshes;
    for (const tinygltf::Mesh& g : model.meshes)
        meshes.push_back(read_mesh(model, g, materials));

    GltfScene scene;
    const size_t count = model.nodes.size();
    // Sized in advance so that a node keeps its index from the file; children and roots refer to
    // nodes by it.
    scene.nodes_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const tinygltf::Node& g = model.nodes[i];
        SceneNode& n = scene.nodes_[i];
        n.name = g.name;
        n.transform = node_transform(g);
        if (g.mesh >= 0 && size_t(g.mesh) < meshes.size()) n.mesh = meshes[size_t(g.mesh)];
        // Child indices outside the list are dropped here, which lets instantiate_into index the
        // nodes without checking again.
        for (int c : g.children)
            if (c >= 0 && size_t(c) < count) n.children.push_back(size_t(c));
    }
    for (int r : model.scenes[scene_index].nodes)
        if (r >= 0 && size_t(r) < count) scene.roots_.push_back(size_t(r));
    // A scene whose root indices are all missing or out of range counts as a failed load.
    if (scene.roots_.empty()) return std::nullopt;
    return scene;
}

void GltfScene::instantiate_into(kv::Node3D& root) const {
    // A node is placed once per instance, so a file whose hierarchy loops or shares a child
    // still gives a finite tree.
    std::vector<bool> placed(nodes_.size(), false);
    // Held in a std::function because the lambda calls itself for the children.
    std::function<void(kv::Node3D&, size_t)> add = [&](kv::Node3D& parent, size_t index) {
        if (placed[index]) return;
        // Marked before the children are visited, so a loop leading back to this node ends there.
        placed[index] = true;
        const SceneNode& n = nodes_[index];
        std::unique_ptr<kv::Node3D> node;
        if (n.mesh)
            node = std::make_unique<kv::MeshInstance3D>(n.name, n.mesh);
        else
            node = std::make_unique<kv::Node3D>(n.name);
        node->set_transform(n.transform);
        // The parent owns the node from here on; the returned pointer serves as the parent of its
        // children.
        auto* added = static_cast<kv::Node3D*>(parent.add_child(std::move(node)));
        for (size_t c : n.children)
            add(*added, c);
    };
    // The roots share one set of marks, so a root that is also a child under an earlier root is
    // not placed twice.
    for (size_t r : roots_)
        add(root, r);
}

} // namespace korvane
