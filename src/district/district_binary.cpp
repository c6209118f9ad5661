/*
 * Decodes the two binary files of a district bundle, the road graph and a chunk, into records.
 * Both decoders first check the header length, the magic and the exact size that the header's
 * counts imply, and only then size arrays or follow offsets. After that they check the contents:
 * coordinates, indices and value ranges. A refused file returns false with a message in error and
 * leaves out empty, so a caller sees either a complete result or none.
 */
#include "src/district/district_binary.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/format.h"
#include "src/district/bundle_layout.h"
#include "src/district/district_data.h"

namespace korvane {

namespace {

static_assert(sizeof(glm::vec3) == 12, "node positions are copied as packed float triples");

using ll = long long;
using L = BundleLayout;

uint32_t u32_at(const char* p) { return L::u32_at(p); }

// `count` little-endian 32-bit values into `out` (bulk on little-endian hosts).
template <typename T> void copy_le32(const char* src, size_t count, T* out) {
    static_assert(sizeof(T) == 4);
    if (count == 0) return; // an empty vector's data() may be null
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, src, count * 4);
    } else {
        // Other hosts assemble each value byte by byte, so the file's byte order holds everywhere.
        for (size_t i = 0; i < count; ++i)
            out[i] = std::bit_cast<T>(u32_at(src + 4 * i));
    }
}

bool coord_ok(float v) { return std::isfinite(v) && std::fabs(v) <= DistrictData::MAX_COORD_M; }

} // namespace

// Edges refer to names by index, so the caller must know name_count beforehand; -1 marks an edge
// without a name. Whatever out held before the call is discarded, even on failure.
bool DistrictBinary::decode_graph(std::string_view bytes, int64_t name_count, GraphArrays& out, std::string& error) {
    out = GraphArrays();
    const uint64_t size = bytes.size();
    if (size < L::GRAPH_HEADER_BYTES) {
        error = kv::str_format("graph.bin is truncated (%lld bytes)", ll(size));
        return false;
    }
    const char* d = bytes.data();
    // The magic is compared as raw bytes because the file holds no terminating zero after it.
    if (std::memcmp(d, L::GRAPH_MAGIC, L::MAGIC_BYTES) != 0) {
        error = kv::str_format("graph.bin has a bad magic (expected %s)", L::GRAPH_MAGIC);
        return false;
    }
    const uint64_t n = u32_at(d + 4);
    const uint64_t e = u32_at(d + 8);
    // For 2 nodes and 1 edge: 12 + 24 + 8 + 3 = 47, padded to 48, plus 4 for the name makes 52
    // bytes.
    const uint64_t want = L::graph_file_bytes(n, e);
    // The sizes must match exactly, so trailing bytes are refused as well. This also stops a
    // header with huge counts before any array is sized from it.
    if (size != want) {
        error = kv::str_format("graph.bin has %lld bytes but its header (%lld nodes, %lld edges) announces %lld",
                               ll(size), ll(n), ll(e), ll(want));
        return false;
    }
    // From here every offset lies inside the checked size.
    const uint64_t ends_at = L::graph_edges_at(n);
    const uint64_t class_at = L::graph_columns_at(n, e);
    const uint64_t names_at = L::graph_names_at(n, e);

    out.node_positions.resize(n);
    copy_le32(d + L::GRAPH_HEADER_BYTES, 3 * n, reinterpret_cast<float*>(out.node_positions.data()));
    for (uint64_t i = 0; i < n; ++i) {
        const glm::vec3& p = out.node_positions[i];
        if (!coord_ok(p.x) || !coord_ok(p.y) || !coord_ok(p.z)) {
            error = kv::str_format("node %lld has a position that is not finite or beyond %.0f m", ll(i),
                                   DistrictData::MAX_COORD_M);
            out = GraphArrays();
            return false;
        }
    }
    out.edge_a.resize(e);
    out.edge_b.resize(e);
    // The file interleaves the two ends of each edge (a0, b0, a1, b1), while the result keeps them
    // in separate arrays, so they pass through a temporary.
    std::vector<int32_t> ends(2 * e);
    copy_le32(d + ends_at, 2 * e, ends.data());
    for (uint64_t j = 0; j < e; ++j) {
        out.edge_a[j] = ends[2 * j];
        out.edge_b[j] = ends[2 * j + 1];
    }
    // Three byte columns of e entries each lie back to back: class, then flags, then half width.
    const auto* cols = reinterpret_cast<const uint8_t*>(d + class_at);
    out.edge_class.assign(cols, cols + e);
    out.edge_flags.assign(cols + e, cols + 2 * e);
    out.edge_width_half.assign(cols + 2 * e, cols + 3 * e);
    out.edge_name.resize(e);
    copy_le32(d + names_at, e, out.edge_name.data());

    const auto nodes = int64_t(n);
    for (uint64_t j = 0; j < e; ++j) {
        const int64_t a = out.edge_a[j], b = out.edge_b[j];
        // Besides ends outside the node array, an edge joining a node to itself is refused.
        // Widening to 64 bits lets the signed ends be compared with a node count that may exceed
        // the 32-bit signed range.
        if (a < 0 || a >= nodes || b < 0 || b >= nodes || a == b) {
            error = kv::str_format("edge %lld has an end out of range (%lld, %lld) for %lld nodes", ll(j), ll(a), ll(b),
                                   ll(nodes));
        } else if (out.edge_class[j] > DistrictData::MAX_EDGE_CLASS) {
            error = kv::str_format("edge %lld has an unknown class %d", ll(j), int(out.edge_class[j]));
        } else if (out.edge_name[j] < -1 || out.edge_name[j] >= name_count) {
            error = kv::str_format("edge %lld has a name index %d out of range (%lld names)", ll(j), out.edge_name[j],
                                   ll(name_count));
        } else {
            // Only a valid edge gets here; each failing branch falls through to the shared exit
            // below.
            continue;
        }
        // The arrays are already filled by now, so they are cleared to keep a partly valid graph
        // from reaching the caller.
        out = GraphArrays();
        return false;
    }
    return true;
}

// The limits come from the caller: the manifest's figures for this chunk, and the edge and
// landmark counts that its indices must stay below.
bool DistrictBinary::decode_chunk(std::string_view bytes, const ChunkLimits& lim, ChunkRecord& out,
                                  std::string& error) {
    out = ChunkRecord();
    const uint64_t size = bytes.size();
    if (size < L::CHUNK_HEADER_BYTES) {
        error = kv::str_format("the file is truncated (%lld bytes)", ll(size));
        return false;
    }
    const char* d = bytes.data();
    if (std::memcmp(d, L::CHUNK_MAGIC, L::MAGIC_BYTES) != 0) {
        error = kv::str_format("bad magic (expected %s)", L::CHUNK_MAGIC);
        return false;
    }
    const uint64_t b = u32_at(d + 4), v = u32_at(d + 8), r = u32_at(d + 12), p = u32_at(d + 16);
    const uint64_t want = L::chunk_file_bytes(b, v, r, p);
    if (size != want) {
        error = kv::str_format("the file has %lld bytes but its header announces %lld", ll(size), ll(want));
        return false;
    }
    // A manifest size of 0 or less means there is nothing to compare with. The building count
    // below is skipped only when negative, because 0 is a real count there.
    if (lim.manifest_bytes > 0 && uint64_t(lim.manifest_bytes) != size) {
        error = kv::str_format("the file has %lld bytes, the manifest says %lld", ll(size), ll(lim.manifest_bytes));
        return false;
    }
    if (lim.manifest_buildings >= 0 && uint64_t(lim.manifest_buildings) != b) {
        error =
            kv::str_format("the file has %lld buildings, the manifest says %lld", ll(b), ll(lim.manifest_buildings));
        return false;
    }
    const char* buildings = d + L::CHUNK_HEADER_BYTES;
    const char* verts = d + L::chunk_vertices_at(b);
    const char* refs = d + L::chunk_refs_at(b, v);
    const char* props = d + L::chunk_props_at(b, v, r);

    // All buildings share one vertex table; each record names a start and a count in it.
    std::vector<glm::vec2> table(v);
    copy_le32(verts, 2 * v, reinterpret_cast<float*>(table.data()));

    // The chunk is built aside, so the early returns below leave out as empty as it was reset
    // above.
    ChunkRecord rec;
    rec.buildings.resize(b);
    for (uint64_t i = 0; i < b; ++i) {
        const char* q = buildings + L::BUILDING_BYTES * i;
        // Kept in 64 bits so that first + count cannot wrap: in 32 bits, a start of 4294967295
        // with 3 vertices would come out as 2 and pass the range check.
        const uint64_t first = u32_at(q);
        const int count = L::u16_at(q + L::BUILDING_COUNT_AT);
        const int height_cm = L::u16_at(q + L::BUILDING_HEIGHT_AT);
        const int32_t landmark = L::s32_at(q + L::BUILDING_LANDMARK_AT);
        if (count < DistrictData::MIN_RING_VERTICES || count > DistrictData::MAX_RING_VERTICES || first + count > v) {
            error = kv::str_format("building %lld has an invalid ring (start %lld, %d vertices of %lld)", ll(i),
                                   ll(first), count, ll(v));
        } else if (height_cm < DistrictData::MIN_HEIGHT_CM || height_cm > DistrictData::MAX_HEIGHT_CM) {
            error = kv::str_format("building %lld has an invalid height (%d cm)", ll(i), height_cm);
        } else if (landmark < -1 || landmark >= lim.landmark_count) {
            error = kv::str_format("building %lld has a landmark index %d out of range", ll(i), landmark);
        } else {
            BuildingRecord& out_b = rec.buildings[i];
            // Each building gets its own copy of its vertices: start 4 with count 3 takes entries
            // 4, 5 and 6.
            out_b.ring.assign(table.begin() + int64_t(first), table.begin() + int64_t(first + count));
            out_b.height_m = height_cm * 0.01;
            out_b.kind = uint8_t(q[L::BUILDING_KIND_AT]);
            out_b.roof = uint8_t(q[L::BUILDING_ROOF_AT]);
            out_b.color_seed = uint8_t(q[L::BUILDING_SEED_AT]);
            out_b.flags = uint8_t(q[L::BUILDING_FLAGS_AT]);
            out_b.landmark = landmark;
            // A valid building skips the return below, which the three failing branches share.
            continue;
        }
        return false;
    }
    rec.edge_refs.resize(r);
    copy_le32(refs, r, rec.edge_refs.data());
    for (int32_t ref : rec.edge_refs) {
        // References index the graph's edges. Unlike names and landmarks, they have no -1 for
        // none, so every negative value is refused.
        if (ref < 0 || ref >= lim.edge_count) {
            error = kv::str_format("an edge reference (%d) is out of range (%lld edges)", ref, ll(lim.edge_count));
            return false;
        }
    }
    // The whole table is checked, including vertices that no building uses. The rings were copied
    // earlier, but they live in rec, which is dropped on failure.
    for (uint64_t i = 0; i < v; ++i) {
        if (!coord_ok(table[i].x) || !coord_ok(table[i].y)) {
            error = kv::str_format("vertex %lld is not finite or beyond %.0f m", ll(i), DistrictData::MAX_COORD_M);
            return false;
        }
    }
    rec.props.resize(p);
    for (uint64_t i = 0; i < p; ++i) {
        const char* q = props + L::PROP_BYTES * i;
        const float x = L::f32_at(q), z = L::f32_at(q + L::PROP_Z_AT);
        if (!coord_ok(x) || !coord_ok(z)) {
            error = kv::str_format("prop %lld has a position that is not finite or beyond %.0f m", ll(i),
                                   DistrictData::MAX_COORD_M);
            return false;
        }
        // The heading is stored in 1/256 turns: 64 becomes 90 degrees and 192 becomes 270. Without
        // the cast to uint8_t, a signed char would turn 192 into -64, and so into -90 degrees.
        rec.props[i] = PropRecord{x, z, int32_t(uint8_t(q[L::PROP_KIND_AT])),
                                  uint8_t(q[L::PROP_HEADING_AT]) * 360.0 / L::PROP_HEADING_STEPS};
    }
    // Only a chunk that passed every check is handed over, moved rather than copied.
    out = std::move(rec);
    return true;
}

} // namespace korvane
