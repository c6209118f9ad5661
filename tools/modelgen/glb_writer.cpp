/*
 * Assembles a model from parts and meshes and turns it into the bytes of a binary glTF file.
 * encode walks the meshes first, which fills the binary buffer and numbers the materials as they
 * turn up, then writes nodes and materials as JSON text. The JSON is joined last because it states
 * the final buffer length, and the header and both chunks follow from that. Indices tie it all
 * together: a part's place in its list is its node number in the file.
 */
#include "tools/modelgen/glb_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "src/world/model_library.h"

namespace korvane::modelgen {

namespace {

// glTF colour factors are linear while hex colours are sRGB, so a channel of 0x80 (0.502) becomes
// about 0.216.
float srgb_to_linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

glm::vec4 linear_of_hex(const char* hex) {
    // Magenta is the fallback for a null or malformed colour, so a missing palette entry shows up
    // at once in the model.
    unsigned r = 255, g = 0, b = 255;
    if (hex && std::strlen(hex) == 7 && hex[0] == '#') std::sscanf(hex + 1, "%2x%2x%2x", &r, &g, &b);
    return {srgb_to_linear(float(r) / 255.f), srgb_to_linear(float(g) / 255.f), srgb_to_linear(float(b) / 255.f), 1.f};
}

// Numbers in the JSON: enough digits to give back the same float, and the same text on
// every machine for the same value.
std::string num(double v) {
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(v)) v = 0.0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Escapes quotes and backslashes only; other characters, control characters included, pass through
// unchanged.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The binary chunk together with the JSON that describes it. The counters give each new entry's
// index, so entries may only be appended.
struct Binary {
    std::vector<uint8_t> bytes;
    std::string views;     // JSON entries of bufferViews
    std::string accessors; // JSON entries of accessors
    int view_count = 0;
    int accessor_count = 0;

    void align() {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    int add_view(const void* data, size_t size, int target) {
        // Padding has to come before the offset is read: after 10 bytes the view starts at 12.
        // glTF wants float and 32-bit index data on multiples of 4.
        align();
        const size_t offset = bytes.size();
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        if (view_count) views += ",";
        views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size) +
                 ",\"target\":" + std::to_string(target) + "}";
        return view_count++;
    }
    // `extra` is pasted in as raw JSON, so it has to begin with its own comma.
    int add_accessor(int view, int component, size_t count, const char* type, const std::string& extra = "") {
        if (accessor_count) accessors += ",";
        accessors += "{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" + std::to_string(component) +
                     ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
        return accessor_count++;
    }
};

// The OpenGL enum values that glTF uses for buffer targets and component types.
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_INT = 5125;

} // namespace

MeshBuilder& Model::add_mesh_part(const std::string& part_name, const glm::vec3& at, int parent) {
    // The mesh goes in first so that the new part can refer to it as the last index.
    meshes.emplace_back();
    parts.push_back(ModelPart{part_name, parent, at, int(meshes.size()) - 1});
    return meshes.back();
}

// Returns the part's index, which later parts can pass as their parent.
int Model::add_node(const std::string& part_name, const glm::vec3& at, int parent) {
    parts.push_back(ModelPart{part_name, parent, at, -1});
    return int(parts.size()) - 1;
}

// Counts by part, not by mesh: a mesh drawn by two parts counts twice, and one that no part draws
// is left out.
size_t Model::triangle_count() const {
    size_t n = 0;
    for (const ModelPart& p : parts)
        if (p.mesh >= 0) n += meshes[size_t(p.mesh)].triangle_count();
    return n;
}

// Parts carry only translations, so adding up the parent chain is enough: a part at (0, 1, 0)
// under a parent at (2, 0, 0) shifts its vertices by (2, 1, 0). The chain has to end at -1 or the
// walk does not finish. Without any vertices, min stays above max.
std::pair<glm::vec3, glm::vec3> Model::bounds() const {
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const ModelPart& p : parts) {
        if (p.mesh < 0) continue;
        glm::vec3 offset = p.translation;
        for (int q = p.parent; q >= 0; q = parts[size_t(q)].parent)
            offset += parts[size_t(q)].translation;
        for (const MeshBuilder::Group& g : meshes[size_t(p.mesh)].groups())
            for (const glm::vec3& v : g.positions) {
                lo = glm::min(lo, v + offset);
                hi = glm::max(hi, v + offset);
            }
    }
    return {lo, hi};
}

GlbWriter::MaterialLook GlbWriter::look(const std::string& key) {
    MaterialLook m;
    const char* hex = nullptr;
    for (const PaletteColor& c : ModelLibrary::PAL)
        if (key == c.key) hex = c.hex;
    // A key that is not in the palette leaves hex null and so comes out magenta.
    m.linear = linear_of_hex(hex);
    if (key == "pal_glass") m.roughness = 0.2f;
    if (key == "pal_chrome") {
        m.metallic = 0.6f;
        m.roughness = 0.35f;
    }
    m.emissive = key == "pal_lamp";
    // Sheets (fronds, awnings, roofs) carry their back faces as geometry: every material is
    // one-sided, as the library's own palette materials are.
    return m;
}

std::vector<uint8_t> GlbWriter::encode(const Model& model) {
    Binary bin;
    std::vector<std::string> materials; // in order of first use
    // The number given out here is the material's place in the JSON array, so the list must keep
    // its order until the materials are written.
    auto material_index = [&](const std::string& name) {
        auto it = std::find(materials.begin(), materials.end(), name);
        if (it != materials.end()) return int(it - materials.begin());
        materials.push_back(name);
        return int(materials.size()) - 1;
    };

    std::string meshes_json;
    for (size_t mi = 0; mi < model.meshes.size(); ++mi) {
        std::string prims;
        for (const MeshBuilder::Group& g : model.meshes[mi].groups()) {
            // An empty group would need accessors with a count of 0, which glTF does not allow.
            // Skipping it also keeps its material out of the file.
            if (g.indices.empty()) continue;
            glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
            for (const glm::vec3& p : g.positions) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            // glTF requires min and max on position accessors; the other attributes go without.
            const std::string minmax = ",\"min\":[" + num(lo.x) + "," + num(lo.y) + "," + num(lo.z) + "],\"max\":[" +
                                       num(hi.x) + "," + num(hi.y) + "," + num(hi.z) + "]";
            // The vectors are copied as raw memory, which relies on glm::vec3 being three packed
            // floats of 12 bytes.
            const int pos =
                bin.add_accessor(bin.add_view(g.positions.data(), g.positions.size() * sizeof(glm::vec3), ARRAY_BUFFER),
                                 FLOAT, g.positions.size(), "VEC3", minmax);
            const int nrm =
                bin.add_accessor(bin.add_view(g.normals.data(), g.normals.size() * sizeof(glm::vec3), ARRAY_BUFFER),
                                 FLOAT, g.normals.size(), "VEC3");
            std::string attrs = "\"POSITION\":" + std::to_string(pos) + ",\"NORMAL\":" + std::to_string(nrm);
            if (g.textured) {
                const int uv =
                    bin.add_accessor(bin.add_view(g.uvs.data(), g.uvs.size() * sizeof(glm::vec2), ARRAY_BUFFER), FLOAT,
                                     g.uvs.size(), "VEC2");
                attrs += ",\"TEXCOORD_0\":" + std::to_string(uv);
            }
            const int idx = bin.add_accessor(
                bin.add_view(g.indices.data(), g.indices.size() * sizeof(uint32_t), ELEMENT_ARRAY_BUFFER), UNSIGNED_INT,
                g.indices.size(), "SCALAR");
            if (!prims.empty()) prims += ",";
            // Mode 4 is a plain triangle list, three indices to a triangle.
            prims += "{\"attributes\":{" + attrs + "},\"indices\":" + std::to_string(idx) +
                     ",\"material\":" + std::to_string(material_index(g.material)) + ",\"mode\":4}";
        }
        if (mi) meshes_json += ",";
        // A mesh is named after the part that draws it.
        std::string mesh_name;
        // If several parts share the mesh, the last one gives the name.
        for (const ModelPart& p : model.parts)
            if (p.mesh == int(mi)) mesh_name = p.name;
        meshes_json += "{\"name\":" + quoted(mesh_name) + ",\"primitives\":[" + prims + "]}";
    }

    std::string nodes_json, roots;
    for (size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& p = model.parts[i];
        std::string children;
        // Parts store their parent but glTF nodes list their children, so the links are turned
        // round here. A parent may stand before or after its children in the list.
        for (size_t c = 0; c < model.parts.size(); ++c)
            if (model.parts[c].parent == int(i)) children += (children.empty() ? "" : ",") + std::to_string(c);
        if (i) nodes_json += ",";
        nodes_json += "{\"name\":" + quoted(p.name);
        // Zero is glTF's default translation, so it can be left out.
        if (p.translation != glm::vec3(0.f))
            nodes_json += ",\"translation\":[" + num(p.translation.x) + "," + num(p.translation.y) + "," +
                          num(p.translation.z) + "]";
        if (p.mesh >= 0) nodes_json += ",\"mesh\":" + std::to_string(p.mesh);
        // glTF forbids an empty children array, so the key is dropped instead.
        if (!children.empty()) nodes_json += ",\"children\":[" + children + "]";
        nodes_json += "}";
        if (p.parent < 0) roots += (roots.empty() ? "" : ",") + std::to_string(i);
    }

    std::string mats;
    // Runs after the mesh loop because only then is the list of used materials complete.
    for (size_t i = 0; i < materials.size(); ++i) {
        const MaterialLook m = look(materials[i]);
        if (i) mats += ",";
        mats += "{\"name\":" + quoted(materials[i]) + ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[" +
                num(m.linear.r) + "," + num(m.linear.g) + "," + num(m.linear.b) +
                ",1],\"metallicFactor\":" + num(m.metallic) + ",\"roughnessFactor\":" + num(m.roughness) + "}";
        if (m.emissive) {
            // emissiveFactor may not exceed 1, so the extension's strength supplies the extra
            // brightness.
            mats += ",\"emissiveFactor\":[" + num(m.linear.r) + "," + num(m.linear.g) + "," + num(m.linear.b) +
                    "],\"extensions\":{\"KHR_materials_emissive_strength\":{\"emissiveStrength\":1.5}}";
        }
        if (m.double_sided) mats += ",\"doubleSided\":true";
        mats += "}";
    }

    // Pads the buffer before its length goes into the JSON, so that byteLength and the chunk
    // length agree.
    bin.align();
    std::string json = "{\"asset\":{\"generator\":\"korvane_modelgen\",\"version\":\"2.0\"}";
    bool emissive_used = false;
    for (const std::string& m : materials)
        emissive_used = emissive_used || look(m).emissive;
    // glTF requires each extension in use to be declared at the top level.
    if (emissive_used) json += ",\"extensionsUsed\":[\"KHR_materials_emissive_strength\"]";
    json += ",\"scene\":0,\"scenes\":[{\"name\":" + quoted(model.name) + ",\"nodes\":[" + roots + "]}]";
    json += ",\"nodes\":[" + nodes_json + "]";
    json += ",\"meshes\":[" + meshes_json + "]";
    json += ",\"materials\":[" + mats + "]";
    json += ",\"accessors\":[" + bin.accessors + "]";
    json += ",\"bufferViews\":[" + bin.views + "]";
    json += ",\"buffers\":[{\"byteLength\":" + std::to_string(bin.bytes.size()) + "}]}";
    // Chunks must end on a multiple of 4, and the JSON one is padded with spaces: 1001 bytes
    // become 1004.
    while (json.size() % 4 != 0)
        json += ' ';

    std::vector<uint8_t> out;
    // Writes the low byte first whatever the host's byte order, as the format demands.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t((v >> (8 * i)) & 0xff));
    };
    // 12 bytes of file header plus 8 for each chunk's length and type: 1004 bytes of JSON and 360
    // of data make 1392.
    const uint32_t total = uint32_t(12 + 8 + json.size() + 8 + bin.bytes.size());
    u32(0x46546C67); // "glTF"
    u32(2);
    u32(total);
    u32(uint32_t(json.size()));
    u32(0x4E4F534A); // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    u32(uint32_t(bin.bytes.size()));
    u32(0x004E4942); // "BIN\0"
    out.insert(out.end(), bin.bytes.begin(), bin.bytes.end());
    return out;
}

} // namespace korvane::modelgen
