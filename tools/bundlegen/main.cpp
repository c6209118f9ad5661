// korvane_bundlegen: writes the district bundle "douala_b" from the Douala map data.
//
//   korvane_bundlegen [--map-data=DIR] [--out=DIR] [--seed=N]
//
// By default the map data is data/douala in the game folder and the bundle goes to
// assets/districts/douala_b in it. Exit status 0 on success, 1 when the map
// data is missing or malformed or the bundle cannot be written, 2 on a bad command line.

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/format.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "tools/bundlegen/bundle_output.h"
#include "tools/bundlegen/district_generator.h"
#include "tools/bundlegen/map_data.h"

using namespace korvane::bundlegen;

namespace {

// Goes to stderr even for --help, so stdout carries only the final summary line.
void usage() { std::fprintf(stderr, "usage: korvane_bundlegen [--map-data=DIR] [--out=DIR] [--seed=N]\n"); }

} // namespace

// The arguments are read in full before the map data is touched, so a bad command line writes no
// bundle. Loading, generating and writing then run in turn, each working on the previous result,
// and the first failure prints the text left in error and ends the run.
int main(int argc, char** argv) {
    std::string root = kv::resource_root();
    std::string map_dir = kv::path_join(root, "data/douala");
    std::string out_dir = kv::path_join(root, "assets/districts/douala_b");
    uint64_t seed = DistrictGenerator::DEFAULT_SEED;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Accepts "--out DIR" and "--out=DIR" alike. The first form moves i past the value and
        // takes it whatever it looks like, even another flag. A flag without a value at the end of
        // the command line matches neither form and is reported as unknown. When a flag is
        // repeated, the last value wins.
        auto value = [&](const char* flag, std::string& into) {
            std::string f = flag;
            if (a == f && i + 1 < argc) {
                into = argv[++i];
                return true;
            }
            if (kv::starts_with(a, f + "=")) {
                into = a.substr(f.size() + 1);
                return true;
            }
            return false;
        };
        std::string seed_text;
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (value("--map-data", map_dir) || value("--out", out_dir)) {
            continue;
        } else if (value("--seed", seed_text)) {
            // Negative numbers are refused before the cast to unsigned, which would turn -1 into
            // 18446744073709551615.
            auto s = kv::parse_int(seed_text);
            if (!s || *s < 0) {
                std::fprintf(stderr, "korvane_bundlegen: --seed needs a whole number of 0 or more, not '%s'\n",
                             seed_text.c_str());
                return 2;
            }
            seed = uint64_t(*s);
        } else {
            std::fprintf(stderr, "korvane_bundlegen: unknown argument '%s'\n", a.c_str());
            usage();
            return 2;
        }
    }
    // "--out=" gets through the loop with an empty value, so this is checked once the final values
    // are known.
    if (map_dir.empty() || out_dir.empty()) {
        std::fprintf(stderr, "korvane_bundlegen: the map data and output folders must not be empty\n");
        return 2;
    }

    // The clock starts after the arguments are parsed, so the printed time covers loading,
    // building and writing.
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    auto map = MapData::load(map_dir, error);
    if (!map) {
        std::fprintf(stderr, "korvane_bundlegen: bad map data: %s\n", error.c_str());
        return 1;
    }
    auto district = DistrictGenerator::generate(*map, seed, error);
    if (!district) {
        std::fprintf(stderr, "korvane_bundlegen: cannot build the district: %s\n", error.c_str());
        return 1;
    }
    BundleSummary s;
    if (!BundleOutput::write(*district, out_dir, s, error)) {
        std::fprintf(stderr, "korvane_bundlegen: %s\n", error.c_str());
        return 1;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("korvane_bundlegen: wrote %s: %d nodes, %d edges, %d chunks, %d buildings, %lld bytes in %.0f ms\n",
                out_dir.c_str(), s.nodes, s.edges, s.chunks, s.buildings, (long long)s.bytes, ms);
    return 0;
}
