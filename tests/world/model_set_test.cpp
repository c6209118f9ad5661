// The game's own model set (korvane_modelgen, built beside the tests), generated into a
// scratch game folder: every model name the game asks for loads as a file through the model
// library, draws only palette materials, keeps its nominal size, carries the parts the game
// looks up where the game expects them, and every run writes the same bytes.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>

#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/district/district_data.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/model_library.h"
#include "tests/engine/io/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

std::string tool_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : (exe.parent_path() / "korvane_modelgen").string();
}

bool generate(const std::string& out) {
    const std::string cmd = tool_path() + " --out=" + out + " > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

// The street and port models the district asks for by name.
const std::vector<std::string> DISTRICT_MODELS = {
    "street/parasol", "street/handcart",         "street/utility_pole",  "street/tree_broadleaf",
    "street/kiosk",   "street/billboard_gantry", "landmarks/quay_crane", "landmarks/container",
};

class ModelSet : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The model landmarks of the default district, read before the scratch folder
        // becomes the game folder.
        if (auto data = DistrictData::load_from(kv::resource_path("assets/districts/douala_b")))
            for (const LandmarkRecord& lm : data->landmarks)
                if (lm.tier == 1 && !lm.model.empty() && lm.model.rfind("composition:", 0) != 0)
                    landmarks_.push_back(lm);
        dir_ = new kv_test::TempDir();
        ok_ = fs::exists(tool_path()) && generate(dir_->file("assets/models"));
        kv::set_resource_root(dir_->path());
    }
    static void TearDownTestSuite() {
        kv::set_resource_root("");
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!fs::exists(tool_path())) GTEST_SKIP() << "korvane_modelgen is not built beside the tests";
        ASSERT_TRUE(ok_) << "korvane_modelgen failed";
    }

    static std::vector<std::string> all_names() {
        std::vector<std::string> names;
        for (const ModelSize& s : ModelLibrary::SIZES)
            names.push_back(s.name);
        names.insert(names.end(), DISTRICT_MODELS.begin(), DISTRICT_MODELS.end());
        for (const LandmarkRecord& lm : landmarks_)
            names.push_back("landmarks/" + lm.model);
        return names;
    }

    static inline kv_test::TempDir* dir_ = nullptr;
    static inline bool ok_ = false;
    static inline std::vector<LandmarkRecord> landmarks_;
};

template <typename Fn> void each_mesh(kv::Node& n, Fn&& fn) {
    if (auto* mi = dynamic_cast<kv::MeshInstance3D*>(&n); mi && mi->mesh()) fn(*mi);
    for (const auto& c : n.children())
        each_mesh(*c, fn);
}

bool in_palette(const std::string& key) {
    return std::any_of(ModelLibrary::PAL.begin(), ModelLibrary::PAL.end(),
                       [&](const PaletteColor& p) { return key == p.key; });
}

TEST_F(ModelSet, EveryNameTheGameAsksForLoadsAsAFileDrawnInPaletteMaterials) {
    ASSERT_GE(landmarks_.size(), 3u) << "the douala_b bundle's model landmarks were not found";
    for (const std::string& name : all_names()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ModelLibrary::has_model(name));
        std::unique_ptr<kv::Node3D> m = ModelLibrary::instantiate(name);
        EXPECT_FALSE(ModelLibrary::is_fallback(m.get()));
        int surfaces = 0;
        each_mesh(*m, [&](kv::MeshInstance3D& mi) {
            if (mi.name() == "ShadowProxy") return;
            for (size_t i = 0; i < mi.mesh()->surface_count(); ++i) {
                ++surfaces;
                const auto mat = mi.mesh()->surface_material(i);
                ASSERT_TRUE(mat) << mi.name();
                // Surfaces of one material kind are merged at load: the kind's material is
                // named after the first palette material met, its colours are in the vertices.
                const kv::Surface& s = mi.mesh()->surface(i);
                const bool merged = mat->name.rfind("merged_", 0) == 0;
                const std::string key = merged ? mat->name.substr(7) : mat->name;
                EXPECT_TRUE(in_palette(key)) << mi.name() << " draws with " << mat->name;
                // The first material met under a palette name is shared by every model: each
                // file's must look like the library's own palette material.
                const auto* got = dynamic_cast<const kv::StandardMaterial*>(mat.get());
                const auto want = ModelLibrary::pal(key);
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(got->vertex_color_as_albedo, merged) << mat->name;
                if (merged) {
                    EXPECT_EQ(got->albedo, glm::vec4(1.f)) << mat->name;
                    ASSERT_EQ(s.colors.size(), s.positions.size()) << mat->name;
                    for (const glm::vec4& c : s.colors) {
                        const bool palette_colour =
                            std::any_of(ModelLibrary::PAL.begin(), ModelLibrary::PAL.end(), [&](const PaletteColor& p) {
                                return glm::all(glm::epsilonEqual(c, ModelLibrary::pal(p.key)->albedo, 1e-4f));
                            });
                        ASSERT_TRUE(palette_colour) << mat->name;
                    }
                } else {
                    for (int c = 0; c < 4; ++c)
                        EXPECT_NEAR(got->albedo[c], want->albedo[c], 1e-4f) << mat->name;
                }
                EXPECT_FLOAT_EQ(got->roughness, want->roughness) << mat->name;
                EXPECT_FLOAT_EQ(got->metallic, want->metallic) << mat->name;
                EXPECT_EQ(got->emission_enabled, want->emission_enabled) << mat->name;
                if (want->emission_enabled) {
                    EXPECT_FLOAT_EQ(got->emission_energy, want->emission_energy) << mat->name;
                }
                EXPECT_FALSE(mi.mesh()->surface(i).normals.empty()) << mi.name();
            }
        });
        EXPECT_GT(surfaces, 0);
    }
}

TEST_F(ModelSet, ModelsKeepTheirNominalSizesStandingOnTheGround) {
    for (const ModelSize& s : ModelLibrary::SIZES) {
        SCOPED_TRACE(s.name);
        const kv::Aabb box = ModelLibrary::local_aabb(s.name);
        const glm::vec3 size = box.size(), want{s.width_m, s.height_m, s.length_m};
        // A palm's crown and a lamp's arm reach past the trunk's footprint: height only.
        const bool height_only = std::string(s.name) == "palm" || std::string(s.name) == "streetlight";
        for (int axis = 0; axis < 3; ++axis)
            if (!height_only || axis == 1) {
                EXPECT_NEAR(size[axis], want[axis], 0.05f * want[axis]) << "axis " << axis;
            }
        EXPECT_NEAR(box.min.y, 0.f, 0.02f);
        if (!height_only) {
            EXPECT_NEAR(box.center().x, 0.f, 0.05f * want.x);
        }
    }
    // Landmarks are built at their district footprint and height, so they are placed unscaled.
    for (const LandmarkRecord& lm : landmarks_) {
        SCOPED_TRACE(lm.model);
        const glm::vec3 size = ModelLibrary::local_aabb("landmarks/" + lm.model).size();
        EXPECT_NEAR(size.x, lm.size_x, 0.05 * lm.size_x);
        EXPECT_NEAR(size.z, lm.size_z, 0.05 * lm.size_z);
        EXPECT_NEAR(size.y, lm.height_m, 0.05 * lm.height_m);
    }
    // Containers stack on a 12.6 m by 2.9 m grid, 2.6 m a level.
    const glm::vec3 box = ModelLibrary::local_aabb("landmarks/container").size();
    EXPECT_NEAR(box.x, 12.19f, 0.05f);
    EXPECT_NEAR(box.y, 2.59f, 0.05f);
    EXPECT_NEAR(box.z, 2.44f, 0.05f);
}

kv::Node3D* part(kv::Node3D& root, const std::string& name) {
    return dynamic_cast<kv::Node3D*>(root.find_child(name, true));
}

// Where a part of the model stands along its length (every part here is a child of the root).
float z_of(kv::Node3D& root, const std::string& name) {
    kv::Node3D* n = part(root, name);
    return n ? n->position().z : 0.f;
}

TEST_F(ModelSet, VehiclesFaceMinusZWithTheirLampsAndWheelsWhereTheGameLooks) {
    const std::vector<std::string> cars = {"car_player",    "car_taxi",           "car_traffic_a", "car_traffic_b",
                                           "car_traffic_c", "car_traffic_loaded", "truck_flatbed"};
    for (const std::string& name : cars) {
        SCOPED_TRACE(name);
        std::unique_ptr<kv::Node3D> m = ModelLibrary::instantiate(name);
        for (const char* lamp : {"Headlight_L", "Headlight_R", "Taillight_L", "Taillight_R"})
            ASSERT_NE(dynamic_cast<kv::MeshInstance3D*>(m->find_child(lamp, true)), nullptr) << lamp;
        EXPECT_LT(z_of(*m, "Headlight_L"), z_of(*m, "Taillight_L"));
        // The lit sign is a mesh the car gives its own glowing material.
        EXPECT_EQ(dynamic_cast<kv::MeshInstance3D*>(m->find_child("RoofSign", true)) != nullptr,
                  name == "car_player" || name == "car_taxi");
        // The game spins a wheel about its pivot's x axis: the tyre must be centred on it.
        for (const char* w : {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"}) {
            kv::Node3D* wheel = part(*m, w);
            ASSERT_NE(wheel, nullptr) << w;
            EXPECT_EQ(glm::mat3(wheel->transform()), glm::mat3(1.f)) << w;
            const kv::Aabb tyre = ModelLibrary::aabb_of(*wheel);
            EXPECT_LT(glm::length(tyre.center()), 0.02f) << w;
            EXPECT_NEAR(tyre.size().y, tyre.size().z, 0.01f) << w;
        }
        EXPECT_LT(z_of(*m, "Wheel_FL"), z_of(*m, "Wheel_RL"));
        // The paint takes the vehicle's tint.
        ModelLibrary::tint_body(*m, glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
        bool tinted = false;
        each_mesh(*m, [&](kv::MeshInstance3D& mi) {
            for (size_t i = 0; i < mi.mesh()->surface_count(); ++i)
                if (auto o = mi.surface_override_material(i); o && o->name == "pal_body_336699") tinted = true;
        });
        EXPECT_TRUE(tinted);
    }
    for (const std::string name : {"moto_taxi", "moto_taxi_duo", "moto_taxi_load"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<kv::Node3D> m = ModelLibrary::instantiate(name);
        EXPECT_NE(m->find_child("Body", true), nullptr);
        EXPECT_NE(m->find_child("Rider", true), nullptr);
        EXPECT_LT(z_of(*m, "Wheel_F"), z_of(*m, "Wheel_R"));
    }
}

TEST_F(ModelSet, StreetPartsAreTheMeshesTheDistrictMergesAndDresses) {
    // The merged parts the district instances, each with something to draw.
    const std::vector<std::pair<std::string, std::string>> merged = {{"street/parasol", "Canopy"},
                                                                     {"street/parasol", "Pole"},
                                                                     {"streetlight", "Pole"},
                                                                     {"streetlight", "Lamp"},
                                                                     {"landmarks/container", "container_frame"},
                                                                     {"landmarks/container", "container"},
                                                                     {"street/handcart", ""},
                                                                     {"street/utility_pole", ""},
                                                                     {"street/tree_broadleaf", ""},
                                                                     {"street/kiosk", ""},
                                                                     {"palm", ""}};
    for (const auto& [model, part_name] : merged)
        EXPECT_GT(LandmarkCompositions::triangles_of(*LandmarkCompositions::model_mesh(model, part_name)), 0)
            << model << " " << part_name;
    // A parasol's canopy is round its pole: its centre on the axis, above the pole's foot.
    const kv::Aabb canopy = LandmarkCompositions::model_mesh("street/parasol", "Canopy")->aabb();
    EXPECT_NEAR(canopy.center().x, 0.f, 0.01f);
    EXPECT_NEAR(canopy.center().z, 0.f, 0.01f);
    EXPECT_GT(canopy.min.y, 1.8f);
    // The street lamp's head hangs over the road side (-z), at the top.
    const kv::Aabb head = LandmarkCompositions::model_mesh("streetlight", "Lamp")->aabb();
    EXPECT_LT(head.center().z, -0.4f);
    EXPECT_GT(head.center().y, 6.5f);
    // The utility pole reaches its top wire port (9.25 m) and its cross-arm the ports 0.7 m out.
    const kv::Aabb pole = ModelLibrary::local_aabb("street/utility_pole");
    EXPECT_GE(pole.max.y, 9.25f);
    EXPECT_GE(pole.size().z, 1.4f);
    // The gantry's posts stand 5.25 m either side; its faces show a picture each way.
    EXPECT_GE(ModelLibrary::local_aabb("street/billboard_gantry").size().x, 10.5f);
    std::unique_ptr<kv::Node3D> gantry = ModelLibrary::instantiate("street/billboard_gantry");
    std::unique_ptr<kv::Node3D> board = ModelLibrary::instantiate("billboard");
    const std::vector<std::pair<kv::Node3D*, float>> faces = {
        {part(*gantry, "Face"), -1.f}, {part(*gantry, "FaceBack"), 1.f}, {part(*board, "Face"), -1.f}};
    for (const auto& [face, facing] : faces) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(face);
        ASSERT_NE(mi, nullptr);
        const kv::Surface& s = mi->mesh()->surface(0);
        ASSERT_EQ(s.uvs.size(), s.positions.size()) << mi->name();
        EXPECT_FLOAT_EQ(s.normals[0].z, facing) << mi->name();
        // The picture's top-left corner (uv 0, 0) is top left as seen from in front: the
        // viewer's left is +x for a face looking down -z, -x for one looking down +z.
        for (size_t i = 0; i < s.uvs.size(); ++i) {
            if (s.uvs[i] != glm::vec2(0.f)) continue;
            const kv::Aabb face_box = mi->mesh()->aabb();
            EXPECT_FLOAT_EQ(s.positions[i].y, face_box.max.y) << mi->name();
            EXPECT_FLOAT_EQ(s.positions[i].x, facing < 0.f ? face_box.max.x : face_box.min.x) << mi->name();
        }
    }
}

TEST_F(ModelSet, EveryRunWritesTheSameBytes) {
    kv_test::TempDir again;
    ASSERT_TRUE(generate(again.file("models")));
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_->file("assets/models"))) {
        if (!e.is_regular_file()) continue;
        ++files;
        const fs::path rel = fs::relative(e.path(), dir_->file("assets/models"));
        EXPECT_EQ(kv::read_file(e.path().string()).value_or("a"),
                  kv::read_file(again.file("models/" + rel.string())).value_or("b"))
            << rel.string();
    }
    EXPECT_EQ(size_t(files), all_names().size());
}

} // namespace
} // namespace korvane
