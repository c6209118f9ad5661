// Draws every model of the generated set with the GL backend (offscreen), one tile each in
// an afternoon light, as the game does: shared palette materials, the vehicles tinted. Each
// must show in its tile (without filling it) and draw no magenta (the library's colour for a palette
// key it does not know). With KORVANE_SHOT_DIR set, the tiles are written there one by one
// ("model_<name>.png", a slash written as "_") and as one contact sheet, "model_set.png".

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/io/paths.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "src/world/model_library.h"
#include "tests/engine/io/temp_dir.h"
#include "tests/support/gl_test_context.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The link resolves to the running test binary, so the tool is looked for in the same folder. If
// the link can't be read, the path is empty and SetUp skips the test.
std::string tool_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : (exe.parent_path() / "korvane_modelgen").string();
}

const glm::ivec2 TILE{240, 180};
const glm::u8vec4 BACKDROP{0, 0, 0, 255};

// Generates the models once per test into a scratch folder, then builds one lit view that shoot()
// reuses for each model.
class ModelSetRender : public kv::GlTestContext {
protected:
    void SetUp() override {
        kv::GlTestContext::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked again
        // here before any work is done.
        if (IsSkipped()) return;
        if (!fs::exists(tool_path())) GTEST_SKIP() << "korvane_modelgen is not built beside the tests";
        const std::string cmd = tool_path() + " --out=" + dir_.file("assets/models") + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // The models were written under assets/models in this folder, so making it the resource
        // root lets the library load them by name.
        kv::set_resource_root(dir_.path());
        view = tree.root()->add_new_child<kv::Viewport>("Sheet", TILE);
        view->update_mode = kv::ViewportUpdate::DISABLED;
        auto* env = view->add_new_child<kv::WorldEnvironment>();
        env->environment = std::make_shared<kv::Environment>();
        env->environment->draw_sky = false;
        env->environment->background_color = glm::vec3(BACKDROP) / 255.f;
        env->environment->ambient_color = glm::vec3(0.45f);
        auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
        sun->aim(50.f, 35.f);
        sun->energy = 1.1f;
        camera = view->add_new_child<kv::Camera3D>("Camera");
        camera->current = true;
        camera->fov_deg = 40.f;
    }
    // Runs even when SetUp skipped or failed, and drops the root before dir_ is destroyed.
    void TearDown() override { kv::set_resource_root(""); }

    // One model in three-quarter view from the front left, framed by its bounds.
    kv::Image shoot(const std::string& name) {
        std::unique_ptr<kv::Node3D> model = ModelLibrary::instantiate(name);
        ModelLibrary::share_materials(*model);
        // rfind with position 0 matches only at the start, so this tests for a prefix. Vehicles
        // not named in the chain, such as car_taxi, get the last, yellow tint.
        if (name.rfind("car_", 0) == 0 || name.rfind("moto_", 0) == 0 || name == "truck_flatbed")
            ModelLibrary::tint_body(*model, name == "car_traffic_b"   ? glm::vec4(0.18f, 0.37f, 0.65f, 1.f)
                                            : name == "car_traffic_c" ? glm::vec4(0.85f, 0.85f, 0.86f, 1.f)
                                            : name == "car_traffic_a" ? glm::vec4(0.7f, 0.15f, 0.15f, 1.f)
                                            : name == "truck_flatbed" ? glm::vec4(0.17f, 0.37f, 0.65f, 1.f)
                                                                      : glm::vec4(0.95f, 0.76f, 0.f, 1.f));
        // Ownership moves to the view, so the raw pointer is kept to take the model out again.
        kv::Node3D* m = static_cast<kv::Node3D*>(view->add_child(std::move(model)));
        const kv::Aabb box = ModelLibrary::local_aabb(name);
        const float radius = glm::length(box.size()) * 0.5f;
        const glm::vec3 centre = box.center();
        // Distances scale with the bounding radius, so a small prop and a large building are
        // framed alike. With the eye 2.9 radii from the centre, the model lies between 1.9 and 3.9
        // radii away, well within the 0.02 to 8 clip range.
        camera->far_m = radius * 8.f;
        camera->near_m = radius * 0.02f;
        camera->set_position(centre + glm::normalize(glm::vec3(-0.9f, 0.55f, -1.f)) * radius * 2.9f);
        camera->look_at(centre);
        renderer_->render_viewport(*view);
        kv::Image img = view->get_image();
        // The model must leave before the next call, or later tiles would show several models at
        // once.
        view->remove_child(m);
        return img;
    }

    kv_test::TempDir dir_;
    kv::SceneTree tree;
    kv::Viewport* view = nullptr;
    kv::Camera3D* camera = nullptr;
};

std::vector<std::string> model_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".glb")
            names.push_back(fs::relative(e.path(), dir).replace_extension("").string());
    // Directory iteration has no fixed order; sorting gives each model a stable place on the
    // sheet.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ModelSetRender, EveryModelShowsInItsTileInPaletteColours) {
    const std::vector<std::string> names = model_names(dir_.file("assets/models"));
    ASSERT_FALSE(names.empty());
    // Rounds the row count up: 13 names give (13 + 5) / 6 = 3 rows.
    const int cols = 6, rows = int((names.size() + cols - 1) / cols);
    kv::Image sheet(cols * TILE.x, rows * TILE.y, BACKDROP);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const kv::Image tile = shoot(names[i]);
        if (const char* d = std::getenv("KORVANE_SHOT_DIR")) {
            std::string file = names[i];
            std::replace(file.begin(), file.end(), '/', '_');
            tile.save_png(std::string(d) + "/model_" + file + ".png");
        }
        // Read from the rendered tile rather than taken from BACKDROP, so coverage is counted
        // against the colour actually drawn. This relies on the model leaving the corner free.
        const glm::ivec3 backdrop(tile.pixel(0, 0)); // the corners show the background
        int covered = 0, magenta = 0;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x) {
                const glm::u8vec4 p = tile.pixel(x, y);
                if (glm::ivec3(p) != backdrop) ++covered;
                if (p.r > 200 && p.g < 60 && p.b > 200) ++magenta;
                // Tiles fill the sheet row by row: i = 8 is column 2, row 1, so its pixels start
                // at (480, 180).
                sheet.set_pixel(int(i % cols) * TILE.x + x, int(i / cols) * TILE.y + y, p);
            }
        // A tile has 43200 pixels, so more than 432 and fewer than 38880 must differ from the
        // background.
        EXPECT_GT(covered, TILE.x * TILE.y / 100); // a pole is thin
        EXPECT_LT(covered, TILE.x * TILE.y * 9 / 10);
        EXPECT_EQ(magenta, 0);
    }
    // The checks on the pixels don't end the test, so the sheet is still written when a model
    // fails them.
    if (const char* d = std::getenv("KORVANE_SHOT_DIR")) sheet.save_png(std::string(d) + "/model_set.png");
}

} // namespace
} // namespace korvane
