// Models read from .glb files: the scene, the shadow proxy and what happens with bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <tiny_gltf.h>

#include "engine/core/format.h"
#include "engine/io/paths.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/model_library.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

struct NodeSpec {
    std::string name;
    int parent = -1;  // index in the list, -1 for a scene root
    int surfaces = 0; // triangles, one surface each; 0: no mesh
    glm::vec3 offset{0.f};
    std::string material = "pal_wood"; // or a list "a,b,...": surface k takes entry k modulo its length
};

// Writes a binary glTF whose nodes each hold `surfaces` one-triangle primitives. The vertex
// accessor's count and type can be set to describe more data than the buffer holds.
void write_glb(const fs::path& path, const std::vector<NodeSpec>& specs, size_t vertex_count = 3,
               int vertex_type = TINYGLTF_TYPE_VEC3) {
    tinygltf::Model m;
    tinygltf::Buffer buf;
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    buf.data.resize(sizeof(tri));
    std::memcpy(buf.data.data(), tri, sizeof(tri));
    m.buffers.push_back(buf);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteLength = sizeof(tri);
    view.target = TINYGLTF_TARGET_ARRAY_BUFFER;
    m.bufferViews.push_back(view);
    tinygltf::Accessor acc;
    acc.bufferView = 0;
    acc.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    acc.count = vertex_count;
    acc.type = vertex_type;
    acc.minValues = {0, 0, 0};
    acc.maxValues = {1, 1, 0};
    m.accessors.push_back(acc);

    tinygltf::Scene scene;
    for (size_t i = 0; i < specs.size(); ++i) {
        const NodeSpec& s = specs[i];
        tinygltf::Node node;
        node.name = s.name;
        node.translation = {s.offset.x, s.offset.y, s.offset.z};
        if (s.surfaces > 0) {
            const std::vector<std::string> names = kv::split(s.material, ',');
            const int first = int(m.materials.size());
            for (const std::string& name : names) {
                tinygltf::Material mat;
                mat.name = name;
                m.materials.push_back(mat);
            }
            tinygltf::Mesh mesh;
            for (int k = 0; k < s.surfaces; ++k) {
                tinygltf::Primitive p;
                p.attributes["POSITION"] = 0;
                p.material = first + k % int(names.size());
                p.mode = TINYGLTF_MODE_TRIANGLES;
                mesh.primitives.push_back(p);
            }
            m.meshes.push_back(mesh);
            node.mesh = int(m.meshes.size()) - 1;
        }
        m.nodes.push_back(node);
        if (s.parent < 0)
            scene.nodes.push_back(int(i));
        else
            m.nodes[size_t(s.parent)].children.push_back(int(i));
    }
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    m.asset.version = "2.0";
    fs::create_directories(path.parent_path());
    tinygltf::TinyGLTF writer;
    ASSERT_TRUE(writer.WriteGltfSceneToFile(&m, path.string(), false, true, false, true));
}

class ModelLibraryFile : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("korvane_models_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        models_ = root_ / "assets" / "models";
        fs::create_directories(models_);
        kv::set_resource_root(root_.string());
    }
    void TearDown() override {
        kv::set_resource_root("");
        fs::remove_all(root_);
    }
    fs::path root_, models_;
};

std::vector<kv::MeshInstance3D*> mesh_nodes(kv::Node& n) {
    std::vector<kv::MeshInstance3D*> out;
    if (auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n)) out.push_back(mi);
    for (const auto& c : n.children()) {
        auto sub = mesh_nodes(*c);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

TEST_F(ModelLibraryFile, LoadedModelWithThreeSurfacesOutsideItsWheelsCastsThroughOneProxy) {
    write_glb(models_ / "test_proxy_car.glb",
              {{"Body", -1, 2}, {"Cabin", 0, 1, {0.f, 2.f, 0.f}}, {"Wheel_FL", -1, 3, {5.f, 0.f, 0.f}, "pal_dark"}});
    ASSERT_TRUE(ModelLibrary::has_model("test_proxy_car"));
    auto root = ModelLibrary::instantiate("test_proxy_car");
    EXPECT_EQ(root->name(), "test_proxy_car");
    EXPECT_FALSE(ModelLibrary::is_fallback(root.get()));
    ASSERT_NE(root->find_child("Body"), nullptr);
    EXPECT_NE(root->find_child("Cabin", true), nullptr);
    EXPECT_NE(root->find_child("Wheel_FL"), nullptr);

    auto* proxy = root->find_child_as<kv::MeshInstance3D>("ShadowProxy");
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->cast_shadow, kv::ShadowCasting::SHADOWS_ONLY);
    EXPECT_EQ(proxy->mesh()->name, "shadow_test_proxy_car");
    ASSERT_EQ(proxy->mesh()->surface_count(), 1u);
    // Body's two triangles and Cabin's one, in root space; the wheel is left out.
    EXPECT_EQ(proxy->mesh()->vertex_count(), 9u);
    EXPECT_EQ(proxy->mesh()->triangle_count(), 3u);
    kv::Aabb box = proxy->mesh()->aabb();
    EXPECT_FLOAT_EQ(box.max.y, 3.f);
    EXPECT_FLOAT_EQ(box.max.x, 1.f);
    for (kv::MeshInstance3D* mi : mesh_nodes(*root))
        if (mi != proxy) {
            EXPECT_EQ(mi->cast_shadow, kv::ShadowCasting::OFF) << mi->name();
        }

    // Every instance gets the proxy.
    auto again = ModelLibrary::instantiate("test_proxy_car");
    EXPECT_EQ(again->find_child_as<kv::MeshInstance3D>("ShadowProxy")->mesh(), proxy->mesh());
    // Bounds include every mesh node: the wheel sits 5 m to the side.
    EXPECT_FLOAT_EQ(ModelLibrary::local_aabb("test_proxy_car").max.x, 6.f);
}

TEST_F(ModelLibraryFile, SurfacesOfOneKindDrawAsOneWithTheirColoursInTheVerticesAndTheBodyApart) {
    write_glb(models_ / "test_merge.glb",
              {{"Body", -1, 4, {}, "pal_wood,pal_dark,pal_body"}, {"Lamp", 0, 1, {0.f, 1.f, 0.f}, "pal_lamp"}});
    auto root = ModelLibrary::instantiate("test_merge");
    auto* body = root->find_child_as<kv::MeshInstance3D>("Body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->mesh()->surface_count(), 2u);
    const kv::Surface& merged = body->mesh()->surface(0);
    EXPECT_EQ(merged.triangle_count(), 3u); // wood, dark, wood
    auto* kind = dynamic_cast<kv::StandardMaterial*>(merged.material.get());
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->vertex_color_as_albedo);
    ASSERT_EQ(merged.colors.size(), 9u);
    EXPECT_EQ(body->mesh()->surface_material(1)->name, "pal_body");
    // The lamp keeps its own node and material; every instance shares the merged mesh.
    auto* lamp = body->find_child_as<kv::MeshInstance3D>("Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->mesh()->surface_material(0)->name, "pal_lamp");
    EXPECT_EQ(ModelLibrary::instantiate("test_merge")->find_child_as<kv::MeshInstance3D>("Body")->mesh(), body->mesh());
    // Asked to, an instance keeps the file's surfaces.
    auto unmerged = ModelLibrary::instantiate("test_merge", false);
    EXPECT_EQ(unmerged->find_child_as<kv::MeshInstance3D>("Body")->mesh()->surface_count(), 4u);
    // The proxy casts for every surface the file holds.
    EXPECT_EQ(root->find_child_as<kv::MeshInstance3D>("ShadowProxy")->mesh()->triangle_count(), 5u);

    ModelLibrary::tint_body(*root, glm::vec4(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(body->surface_override_material(1)->name, "pal_body_ff0000");
    EXPECT_EQ(body->surface_override_material(0), nullptr);
}

TEST_F(ModelLibraryFile, LoadedModelWithTwoSurfacesOutsideItsWheelsKeepsItsOwnShadows) {
    write_glb(models_ / "test_no_proxy.glb", {{"Body", -1, 2}, {"Wheel_R", -1, 4}});
    auto root = ModelLibrary::instantiate("test_no_proxy");
    EXPECT_FALSE(ModelLibrary::is_fallback(root.get()));
    EXPECT_EQ(root->find_child("ShadowProxy"), nullptr);
    for (kv::MeshInstance3D* mi : mesh_nodes(*root))
        EXPECT_EQ(mi->cast_shadow, kv::ShadowCasting::ON);
}

TEST_F(ModelLibraryFile, BrokenOrOutsideFilesGiveTheStandIn) {
    {
        std::ofstream junk(models_ / "test_junk.glb", std::ios::binary);
        junk << "glTF but not really";
    }
    // A name may not climb out of the model folder, even onto a valid file.
    write_glb(root_ / "assets" / "escaped.glb", {{"Body", -1, 3}});
    for (const char* name : {"test_junk", "../escaped", "/tmp/escaped", "a//b", ""}) {
        EXPECT_FALSE(ModelLibrary::has_model(name)) << name;
        auto root = ModelLibrary::instantiate(name);
        ASSERT_NE(root, nullptr) << name;
        EXPECT_TRUE(ModelLibrary::is_fallback(root.get())) << name;
        EXPECT_NE(root->find_child("Body"), nullptr) << name;
    }
}

TEST_F(ModelLibraryFile, AccessorCountingPastItsBufferGivesNoVerticesInsteadOfReadingOn) {
    // 2^60 + 1 four-float vertices: the byte size wraps to 16 in 64 bits, inside the
    // 36-byte buffer, so a check of the wrapped size would let the read run far past it.
    write_glb(models_ / "test_huge_count.glb", {{"Body", -1, 3}}, (size_t(1) << 60) + 1, TINYGLTF_TYPE_VEC4);
    ASSERT_TRUE(ModelLibrary::has_model("test_huge_count"));
    auto root = ModelLibrary::instantiate("test_huge_count");
    auto* body = root->find_child_as<kv::MeshInstance3D>("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mesh()->vertex_count(), 0u);
    EXPECT_EQ(root->find_child("ShadowProxy"), nullptr);
    EXPECT_FALSE(ModelLibrary::local_aabb("test_huge_count").valid);
}

} // namespace
} // namespace korvane
