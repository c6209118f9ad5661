// korvane_modelgen: builds the game's own low-poly model set, the same bytes at every run.
//
//   korvane_modelgen [--out=DIR]
//
// Writes one binary glTF file DIR/<name>.glb for every model the game asks the model library
// for (default DIR: assets/models in the game folder) and prints one line per file with its
// triangles and size. Before writing, each model is checked against its triangle budget and,
// for a name the library gives a nominal size, against that size (5 % on each axis; palms
// and street lamps on their height only, since their crowns and arms reach past the trunk's
// nominal footprint). Exit status 0 on success, 1 when a check fails or a file cannot be
// written, 2 on a bad command line.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "src/world/model_library.h"
#include "tools/modelgen/model_catalog.h"

using namespace korvane::modelgen;

namespace {

const korvane::ModelSize* nominal(const std::string& name) {
    for (const korvane::ModelSize& s : korvane::ModelLibrary::SIZES)
        if (name == s.name) return &s;
    return nullptr;
}

// Empty when the model is fit to write, else what is wrong with it.
std::string check(const ModelRecipe& r, const Model& m) {
    if (int(m.triangle_count()) > r.triangle_budget)
        return std::to_string(m.triangle_count()) + " triangles, over its budget of " +
               std::to_string(r.triangle_budget);
    const korvane::ModelSize* s = nominal(r.name);
    if (!s) return "";
    const auto [lo, hi] = m.bounds();
    const glm::vec3 size = hi - lo, want{s->width_m, s->height_m, s->length_m};
    const bool height_only = std::string(r.name) == "palm" || std::string(r.name) == "streetlight";
    for (int axis = 0; axis < 3; ++axis) {
        if (height_only && axis != 1) continue;
        if (std::abs(size[axis] - want[axis]) > 0.05f * want[axis])
            return "size " + std::to_string(size.x) + " x " + std::to_string(size.y) + " x " + std::to_string(size.z) +
                   " is not within 5 % of its nominal size";
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    std::string out_dir = kv::resource_path("assets/models");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--out=", 0) == 0 && a.size() > 6) {
            out_dir = a.substr(6);
        } else {
            std::fprintf(stderr, "usage: korvane_modelgen [--out=DIR]\n");
            return 2;
        }
    }
    int failed = 0;
    for (const ModelRecipe& r : ModelCatalog::all()) {
        const Model model = r.make();
        if (const std::string why = check(r, model); !why.empty()) {
            std::fprintf(stderr, "modelgen: %s: %s\n", r.name, why.c_str());
            ++failed;
            continue;
        }
        const std::filesystem::path path = std::filesystem::path(out_dir) / (std::string(r.name) + ".glb");
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        const std::vector<uint8_t> bytes = GlbWriter::encode(model);
        if (ec || !kv::write_file_atomic(path.string(), std::string(bytes.begin(), bytes.end()))) {
            std::fprintf(stderr, "modelgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
        const auto [lo, hi] = model.bounds();
        std::printf("modelgen: wrote %s (%zu triangles, %.2f x %.2f x %.2f m)\n", path.string().c_str(),
                    model.triangle_count(), double(hi.x - lo.x), double(hi.y - lo.y), double(hi.z - lo.z));
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
