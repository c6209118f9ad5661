#pragma once
// BundleLayout: the byte layout of a district bundle's two binary files, written down once
// for the loader (DistrictBinary), the bundle generator (tools/bundlegen) and the test
// bundle writer. Every multi-byte value is little-endian.
//
//   graph.bin, "KGR1"
//     header     magic[4], u32 nodes n, u32 edges e                            12 bytes
//     nodes      n x (f32 x, f32 y, f32 z)                                      12 n
//     edge ends  e x (s32 a, s32 b)                                              8 e
//     columns    e x u8 class, then e x u8 flags, then e x u8 half width         3 e
//     padding    zero bytes up to a multiple of 4
//     names      e x s32 name index (-1: none)                                   4 e
//
//   a chunk file, "KCH1"
//     header     magic[4], u32 buildings b, u32 vertices v, u32 edge refs r,
//                u32 props p                                                    20 bytes
//     buildings  b x (u32 first vertex, u16 vertex count, u16 height in cm,
//                u8 kind, u8 roof, u8 colour seed, u8 flags, s32 landmark)      16 b
//     vertices   v x (f32 x, f32 z)                                              8 v
//     edge refs  r x s32                                                         4 r
//     props      p x (f32 x, f32 z, u8 kind, u8 heading in 1/256 turns, 2 zero)  12 p
//
// Sizes and offsets are computed in 64 bits from 32-bit counts, so no header can wrap them.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

struct BundleLayout {
    static constexpr const char* GRAPH_MAGIC = "KGR1";
    static constexpr const char* CHUNK_MAGIC = "KCH1";
    static constexpr uint64_t MAGIC_BYTES = 4;

    static constexpr uint64_t GRAPH_HEADER_BYTES = 12;
    static constexpr uint64_t NODE_BYTES = 12;
    static constexpr uint64_t EDGE_ENDS_BYTES = 8;
    static constexpr uint64_t EDGE_COLUMNS = 3; // class, flags, half width
    static constexpr uint64_t EDGE_NAME_BYTES = 4;

    static constexpr uint64_t CHUNK_HEADER_BYTES = 20;
    static constexpr uint64_t BUILDING_BYTES = 16;
    static constexpr uint64_t VERTEX_BYTES = 8;
    static constexpr uint64_t EDGE_REF_BYTES = 4;
    static constexpr uint64_t PROP_BYTES = 12;
    // Within a building record.
    static constexpr uint64_t BUILDING_COUNT_AT = 4;
    static constexpr uint64_t BUILDING_HEIGHT_AT = 6;
    static constexpr uint64_t BUILDING_KIND_AT = 8;
    static constexpr uint64_t BUILDING_ROOF_AT = 9;
    static constexpr uint64_t BUILDING_SEED_AT = 10;
    static constexpr uint64_t BUILDING_FLAGS_AT = 11;
    static constexpr uint64_t BUILDING_LANDMARK_AT = 12;
    // Within a prop record.
    static constexpr uint64_t PROP_Z_AT = 4;
    static constexpr uint64_t PROP_KIND_AT = 8;
    static constexpr uint64_t PROP_HEADING_AT = 9;
    static constexpr double PROP_HEADING_STEPS = 256.0; // a whole turn

    // --- graph.bin ---
    static constexpr uint64_t graph_edges_at(uint64_t nodes) { return GRAPH_HEADER_BYTES + NODE_BYTES * nodes; }
    static constexpr uint64_t graph_columns_at(uint64_t nodes, uint64_t edges) {
        return graph_edges_at(nodes) + EDGE_ENDS_BYTES * edges;
    }
    static constexpr uint64_t graph_names_at(uint64_t nodes, uint64_t edges) {
        return padded(graph_columns_at(nodes, edges) + EDGE_COLUMNS * edges);
    }
    static constexpr uint64_t graph_file_bytes(uint64_t nodes, uint64_t edges) {
        return graph_names_at(nodes, edges) + EDGE_NAME_BYTES * edges;
    }

    // --- chunk files ---
    static constexpr uint64_t chunk_vertices_at(uint64_t buildings) {
        return CHUNK_HEADER_BYTES + BUILDING_BYTES * buildings;
    }
    static constexpr uint64_t chunk_refs_at(uint64_t buildings, uint64_t vertices) {
        return chunk_vertices_at(buildings) + VERTEX_BYTES * vertices;
    }
    static constexpr uint64_t chunk_props_at(uint64_t buildings, uint64_t vertices, uint64_t refs) {
        return chunk_refs_at(buildings, vertices) + EDGE_REF_BYTES * refs;
    }
    static constexpr uint64_t chunk_file_bytes(uint64_t buildings, uint64_t vertices, uint64_t refs, uint64_t props) {
        return chunk_props_at(buildings, vertices, refs) + PROP_BYTES * props;
    }

    // Up to the next multiple of 4.
    static constexpr uint64_t padded(uint64_t bytes) { return (bytes + 3) / 4 * 4; }

    // --- writing ---
    // Exactly MAGIC_BYTES: cut, or completed with zero bytes.
    static void put_magic(std::string& out, std::string_view magic) {
        const std::string_view m = magic.substr(0, MAGIC_BYTES);
        out.append(m);
        out.append(MAGIC_BYTES - m.size(), '\0');
    }
    static void put_u8(std::string& out, uint8_t v) { out.push_back(char(v)); }
    static void put_u16(std::string& out, uint16_t v) {
        out.push_back(char(v & 0xff));
        out.push_back(char(v >> 8));
    }
    static void put_u32(std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xff));
    }
    static void put_s32(std::string& out, int32_t v) { put_u32(out, std::bit_cast<uint32_t>(v)); }
    static void put_f32(std::string& out, float v) { put_u32(out, std::bit_cast<uint32_t>(v)); }
    static void pad(std::string& out) { out.resize(padded(out.size()), '\0'); }

    // --- reading (the caller has checked the size) ---
    static uint16_t u16_at(const char* p) {
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        return uint16_t(b[0] | b[1] << 8);
    }
    static uint32_t u32_at(const char* p) {
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    static int32_t s32_at(const char* p) { return std::bit_cast<int32_t>(u32_at(p)); }
    static float f32_at(const char* p) { return std::bit_cast<float>(u32_at(p)); }
};

} // namespace korvane
