#pragma once
// The frame benchmarks' model switch: "--models=none" among a benchmark's own flags makes the
// game folder a scratch folder that holds everything of the real one but assets/models, so
// every model is the library's box-built stand-in. Run a benchmark with and without it to
// compare the model set with the stand-ins (the library caches what it loads for the whole
// process, so the choice holds for one run). Header-only: each benchmark program is one
// translation unit.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/io/paths.h"

namespace korvane::bench {

class StandInFolder {
public:
    // Links the real game folder's resources and assets, less assets/models, into a fresh
    // scratch folder and makes it the game folder.
    StandInFolder() {
        namespace fs = std::filesystem;
        const fs::path real = kv::resource_root();
        dir_ = fs::temp_directory_path() / ("korvane_bench_stand_ins_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_ / "assets", ec);
        fs::create_directory_symlink(real / "resources", dir_ / "resources", ec);
        for (const auto& e : fs::directory_iterator(real / "assets", ec))
            if (e.path().filename() != "models")
                fs::create_directory_symlink(e.path(), dir_ / "assets" / e.path().filename(), ec);
        kv::set_resource_root(dir_.string());
        std::printf("models: box-built stand-ins (game folder %s without assets/models)\n", dir_.string().c_str());
    }
    ~StandInFolder() {
        kv::set_resource_root("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;

private:
    std::filesystem::path dir_;
};

// Takes "--models=none" or "--models=files" (the default) out of the command line; true for none.
inline bool take_models_flag(int& argc, char** argv) {
    bool none = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--models=none") == 0)
            none = true;
        else if (std::strcmp(argv[i], "--models=files") != 0)
            argv[kept++] = argv[i];
    }
    argc = kept;
    return none;
}

} // namespace korvane::bench
