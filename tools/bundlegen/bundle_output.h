#pragma once
// Writes a generated district as a bundle folder: "manifest.json", "graph.bin" and the
// chunk files. Everything is written into a temporary sibling folder that replaces the
// target only when complete, so a failed run never leaves a partial bundle behind.

#include <string>

#include "tools/bundlegen/district_model.h"

namespace korvane::bundlegen {

struct BundleSummary {
    int nodes = 0;
    int edges = 0;
    int chunks = 0;
    int buildings = 0;
    int64_t bytes = 0;
};

class BundleOutput {
public:
    static constexpr const char* MAP_CREDIT = "© contributeurs OpenStreetMap";
    static constexpr const char* MAP_LICENCE = "ODbL 1.0 (Open Database License)";

    // False and `error` set on failure, with the target left as it was.
    static bool write(const DistrictModel& d, const std::string& out_dir, BundleSummary& summary, std::string& error);
};

} // namespace korvane::bundlegen
