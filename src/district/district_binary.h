#pragma once
// Decoding of the two binary files of a district bundle from their bytes: the road graph
// ("KGR1") and a chunk file ("KCH1"), laid out as BundleLayout says. Every size
// is computed in 64 bits, so no header can make a count times a record size wrap, and
// nothing is read before the exact file size has been checked. The problems are returned
// as text for the bundle loader to report.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "src/district/district_records.h"

namespace korvane {

struct GraphArrays {
    std::vector<glm::vec3> node_positions;
    std::vector<int32_t> edge_a;
    std::vector<int32_t> edge_b;
    std::vector<uint8_t> edge_class;
    std::vector<uint8_t> edge_flags;
    std::vector<uint8_t> edge_width_half;
    std::vector<int32_t> edge_name;
};

// What a chunk file is checked against.
struct ChunkLimits {
    int64_t manifest_bytes = 0;      // 0 or less: not checked
    int64_t manifest_buildings = -1; // negative: not checked
    int64_t landmark_count = 0;
    int64_t edge_count = 0;
};

class DistrictBinary {
public:
    // Decodes and checks a graph file; false with `error` set on the first problem.
    static bool decode_graph(std::string_view bytes, int64_t name_count, GraphArrays& out, std::string& error);
    // Decodes and checks a chunk file; false with `error` set (and `out` left empty) on the
    // first problem.
    static bool decode_chunk(std::string_view bytes, const ChunkLimits& limits, ChunkRecord& out, std::string& error);
};

} // namespace korvane
