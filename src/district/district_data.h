#pragma once
// One loaded district bundle: a folder with "manifest.json", the road graph "graph.bin"
// and the chunk files the manifest lists. Loading checks the whole bundle except the
// chunk files' contents and stops at the first problem with one message; chunk files are
// read and checked only when a chunk is asked for, and a bad one reads as an empty chunk.
// A loaded bundle is read-only and may be read from any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/district/district_records.h"

namespace korvane {

class DistrictData {
public:
    static constexpr int FORMAT_VERSION = 1;
    // The byte layout of the binary files is BundleLayout's.
    static constexpr int MAX_EDGE_CLASS = 6;
    static constexpr int MIN_RING_VERTICES = 3;
    static constexpr int MAX_RING_VERTICES = 255;
    static constexpr int MIN_HEIGHT_CM = 100;
    static constexpr int MAX_HEIGHT_CM = 9000;
    // No position of a bundle lies farther than this from the district's origin.
    static constexpr double MAX_COORD_M = 1000000.0;
    // Size limits of what a bundle may hold: the longest name text and the largest files.
    static constexpr int MAX_NAME_BYTES = 256;
    static constexpr size_t MAX_MANIFEST_BYTES = size_t(32) << 20;
    static constexpr size_t MAX_GRAPH_BYTES = size_t(64) << 20;
    static constexpr size_t MAX_CHUNK_BYTES = size_t(16) << 20;

    std::string district_id;
    std::string display_name; // the text of the display-name key, else the district id
    double chunk_size_m = 400.0;
    std::vector<glm::vec2> outline;
    std::vector<std::string> names;
    std::vector<LabelRecord> labels;
    std::vector<PlaceRecord> places;
    std::vector<LandmarkRecord> landmarks;
    std::vector<BottleneckRecord> bottlenecks;
    std::vector<DemandZoneRecord> demand_zones;
    std::vector<WaterRecord> water;
    SpawnRecord spawn;
    // The manifest's free-form "stats" and "snapshot" objects as compact JSON (keys sorted).
    std::string stats = "{}";
    std::string snapshot = "{}";
    std::vector<glm::vec3> node_positions;
    std::vector<int32_t> edge_a;
    std::vector<int32_t> edge_b;
    std::vector<uint8_t> edge_class;
    std::vector<uint8_t> edge_flags;
    std::vector<uint8_t> edge_width_half; // half metres of width (quarter metres of half-width)
    std::vector<int32_t> edge_name;       // index into names, -1 for none

    // The bundle in folder `dir`, or nullptr after logging
    // "DistrictData: cannot load '<dir>': <first problem>"; the problem also goes to
    // `problem` when one is given.
    static std::shared_ptr<const DistrictData> load_from(const std::string& dir, std::string* problem = nullptr);

    // The name of a district label: the text of "district.label.<id>" when the text table
    // has that key, else the name of the bundle's label record with that id, else "". The
    // bundle may be null.
    static std::string label_text(const DistrictData* data, const std::string& district_id);

    int64_t node_count() const { return int64_t(node_positions.size()); }
    // Edges of the graph file, repeated node pairs included.
    int64_t edge_count() const { return int64_t(edge_a.size()); }
    // Width byte x 0.5 m (0 for no width given, and for an index that is not an edge).
    double edge_width_m(int64_t e) const;
    // The street name of edge e; empty for no name or an index that is not an edge.
    std::string edge_name_text(int64_t e) const;

    // The chunk table's keys, sorted by row, then column (a new list).
    std::vector<ChunkKey> chunk_keys() const { return chunk_keys_; }
    // (ix0, iz0): the global index of chunk (0, 0).
    ChunkKey chunk_origin() const { return origin_; }
    // The chunk holding the ground point.
    ChunkKey chunk_index_of(double x, double z) const;
    bool has_chunk(int32_t col, int32_t row) const;
    // Reads, checks and decodes the chunk's file anew on every call. An unlisted chunk is
    // empty without a message; a file that fails a check logs
    // "DistrictData: chunk (c, r) of '<id>' is invalid: <problem>" and reads as empty.
    ChunkRecord load_chunk(int32_t col, int32_t row) const;

    // The bundle folder as cleaned by the load (trailing slashes dropped).
    const std::string& directory() const { return dir_; }
    const std::string& display_name_key() const { return display_name_key_; }

    // The text-table keys registered by bundle loads and not yet removed (process-wide).
    static std::vector<std::string> registered_text_keys();

private:
    struct ChunkEntry {
        std::string file;
        int64_t bytes = 0;      // 0: not checked
        int64_t buildings = -1; // negative: not checked
    };
    friend class DistrictLoader;

    std::string dir_;
    std::string display_name_key_;
    ChunkKey origin_;
    std::map<ChunkKey, ChunkEntry> chunks_;
    std::vector<ChunkKey> chunk_keys_;
};

} // namespace korvane
