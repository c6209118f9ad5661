#pragma once
// RoadMesh: the road meshes of one district chunk, built from the edges the chunk refers to.
// Carriageway ribbons, level discs at junctions and bends, raised sidewalks with wedges on the
// outside of bends, centre dashes; bridge decks with parapets, piers and their collision
// faces; worn asphalt (wear strips, blotches, patches), earth shoulders, red and white kerbs
// and galvanised guard rails; and the tileable asphalt texture. Every variation is a hash of
// bundle ids with a fixed salt: no random generator, the same district on every run.
//
// Static operations only; the one state is the asphalt texture, made on first use and kept.
// Triangles are lists with one flat normal each, wound counter-clockwise seen from the side
// their normal points to (the renderer's and the collision world's front).
//
// Index:
//   road_mesh.cpp          buffers, segment frames, the build, discs, joins and dashes
//   road_mesh_bridges.cpp  deck heights, slabs, parapets, piers and their collision faces
//   road_mesh_details.cpp  hashes, tones, wear strips, shoulders, blotches, patches
//   road_mesh_kerbs.cpp    kerb blocks, ring and corner kerbs, guard rails
//   road_mesh_asphalt.cpp  the asphalt image and texture

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/image.h"

namespace kv {
class Mesh;
class Texture;
} // namespace kv

namespace korvane {

class RoadMesh {
public:
    // --- edge flags and road classes ---
    static constexpr uint8_t FLAG_TWO_WAY = 3;
    static constexpr uint8_t FLAG_BRIDGE = 4;
    static constexpr uint8_t FLAG_ROUNDABOUT = 8;
    static constexpr int MAX_CLASS = 6;
    // Half widths in quarter metres by class, for a width byte of 0.
    static constexpr int DEFAULT_WIDTH_HALF[7] = {24, 24, 20, 18, 14, 10, 14};

    // --- road geometry (metres above the node line unless said) ---
    static constexpr float ROAD_Y = 0.02f;
    static constexpr float MARK_Y = 0.04f;
    static constexpr float SIDEWALK_H = 0.12f;
    static constexpr float SIDEWALK_W = 1.5f;
    static constexpr int SIDEWALK_MAX_CLASS = 4;
    static constexpr int DASH_MAX_CLASS = 3;
    static constexpr float DASH_LEN_M = 3.0f;
    static constexpr float DASH_GAP_M = 6.0f;
    static constexpr float DASH_WIDTH_M = 0.15f;
    static constexpr float DASH_MIN_EDGE_M = 12.0f;
    static constexpr float DASH_END_MARGIN_M = 2.0f;
    static constexpr float DASH_JUNCTION_MARGIN_M = 1.0f;
    static constexpr int DISC_SEGMENTS = 12;
    static constexpr float JOIN_MIN_TURN_DEG = 0.5f;
    static constexpr float MIN_EDGE_M = 0.05f;
    static constexpr float UV_SCALE = 4.0f;

    // --- bridges ---
    static constexpr float SLAB_THICKNESS_M = 0.6f;
    static constexpr float PARAPET_HEIGHT_M = 0.9f;
    static constexpr float PARAPET_THICKNESS_M = 0.25f;
    static constexpr float PIER_SPACING_M = 40.0f;
    static constexpr float PIER_SIZE_M = 1.2f;
    static constexpr float PIER_BOTTOM_Y = -1.5f;  // world height
    static constexpr float PIER_MIN_DECK_Y = 1.5f; // world height
    static constexpr float FLAT_DECK_DY_M = 0.05f;
    static constexpr float DECK_JOIN_MIN_TURN_DEG = 0.5f;

    // --- wear, kerbs, rails, asphalt ---
    static constexpr float TONE_AMP[7] = {0.08f, 0.1f, 0.13f, 0.16f, 0.2f, 0.24f, 0.13f};
    static constexpr float EDGE_DARK[7] = {0.26f, 0.28f, 0.34f, 0.4f, 0.46f, 0.5f, 0.34f};
    static constexpr float EDGE_WIDTH_M[7] = {0.65f, 0.7f, 0.8f, 0.9f, 1.05f, 1.15f, 0.85f};
    static constexpr float PATCH_RATE[7] = {0.8f, 1.0f, 1.6f, 2.2f, 3.0f, 3.8f, 1.6f};
    static constexpr float BLOTCH_RATE[7] = {1.0f, 1.2f, 1.6f, 2.0f, 2.4f, 2.8f, 1.6f};
    static constexpr float BLOTCH_DY = 0.003f;
    static constexpr float STRIP_DY = 0.006f;
    static constexpr float PATCH_DY = 0.012f;
    static constexpr float KERB_TOP_Y = 0.14f;
    static constexpr int PATCH_MAX = 14;
    static constexpr int BLOTCH_MAX = 24;
    static constexpr int BLOTCH_SEGMENTS = 8;
    static constexpr float STRIP_SECTION_M = 9.0f;
    static constexpr float SHOULDER_SECTION_M = 10.0f;
    static constexpr float SHOULDER_MIN_M = 0.8f;
    static constexpr float SHOULDER_MAX_M = 1.5f;
    static constexpr float KERB_BLOCK_M = 1.5f;
    static constexpr float KERB_W = 0.25f;
    static constexpr float KERB_OVERLAP_M = 0.02f;
    static constexpr float KERB_MIN_RUN_M = 0.5f;
    static constexpr float CORNER_KERB_LEN_M = 7.5f;
    static constexpr float CORNER_MIN_DEG = 15.0f;
    static constexpr float CORNER_MAX_DEG = 150.0f;
    static constexpr int CORNER_MAX_CLASS = 3;
    static constexpr float GUARD_POST_SPACING_M = 2.0f;
    static constexpr float GUARD_POST_SIZE_M = 0.12f;
    static constexpr float GUARD_POST_H = 0.8f;
    static constexpr float GUARD_RAIL_LOW = 0.5f;
    static constexpr float GUARD_RAIL_HIGH = 0.78f;
    static constexpr float GUARD_RAIL_THICK_M = 0.05f;
    static constexpr float GUARD_RAIL_OFFSET_M = 0.09f;
    static constexpr float GUARD_MIN_RUN_M = 6.0f;
    static constexpr float GUARD_APPROACH_M = 60.0f;
    static constexpr float GUARD_APPROACH_MIN_DECK_M = 1.0f;
    static constexpr float GUARD_TRUNK_MIN_EDGE_M = 120.0f;
    static constexpr float GUARD_TRUNK_SHARE = 0.45f;
    static constexpr float GUARD_KERB_OFFSET_M = 0.5f;
    static constexpr float GUARD_EARTH_OFFSET_M = 0.9f;
    static constexpr int ASPHALT_TEX_SIZE = 128;
    static constexpr float ASPHALT_TEX_MEAN = 0.88f;

    // Palette (sRGB codes, worked on as 0..1 channels with no conversion).
    static const glm::vec4 COL_ROAD, COL_KERB_RED, COL_KERB_WHITE, COL_GALVA, COL_GALVA_POST, COL_EARTH, COL_GROUND;

    // Node id -> deck height in metres; a node no bridge touches is absent (reads as 0).
    using NodeHeights = std::unordered_map<int32_t, float>;

    // The road build of one chunk. Null meshes are empty buffers.
    struct Result {
        std::shared_ptr<kv::Mesh> road;       // carriageway and discs, vertex colours
        std::shared_ptr<kv::Mesh> sidewalk;   // sidewalk boxes and join wedges
        std::shared_ptr<kv::Mesh> marking;    // centre dashes
        std::shared_ptr<kv::Mesh> bridge;     // slabs, parapets, piers
        std::shared_ptr<kv::Mesh> detail;     // wear, shoulders, kerbs, rails, vertex colours
        std::vector<glm::vec3> bridge_faces;  // deck collision, three corners per triangle
        std::vector<glm::vec3> parapet_faces; // parapets' inner faces, same form
        // "edges_built", "edges_skipped", "junction_discs", "join_discs", "sidewalk_strips",
        // "dashes", "bridge_edges", "piers", "road_triangles", "sidewalk_triangles",
        // "marking_triangles", "bridge_triangles", "detail_triangles", "edge_strips",
        // "patches", "blotches", "kerb_blocks", "guard_posts", "shoulder_strips".
        std::map<std::string, int64_t> stats;
        int64_t stat(const std::string& key) const;
    };

    // Builds the roads of a chunk's edge references over the whole graph. Pure: the same
    // arguments give the same meshes with the same triangles in the same order.
    static Result build(const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                        const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
                        const std::vector<uint8_t>& edge_flags, const std::vector<uint8_t>& edge_width_half,
                        const std::vector<int32_t>& edge_refs, const std::vector<int32_t>& extra_junction_nodes = {},
                        const NodeHeights& bridge_nodes = {}, bool light = false);
    // Per node, the highest end height of the bridge edges touching it.
    static NodeHeights bridge_node_heights(const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                                           const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_flags);

    // --- asphalt ---
    // 8-bit grey noise (as an RGBA image, alpha 255) within 0.7 ... 1.0, tiling seamlessly.
    static kv::Image asphalt_image(int size = ASPHALT_TEX_SIZE);
    // The asphalt image as a repeating, mipmapped texture of plain values, made once.
    static std::shared_ptr<kv::Texture> asphalt_texture();

    // --- rules ---
    static uint32_t hash_u32(int64_t a, int64_t b = 0, int64_t c = 0);
    static double hash01(int64_t a, int64_t b = 0, int64_t c = 0);
    static std::pair<double, double> hash_pair(int64_t a, int64_t b = 0, int64_t c = 0);
    static glm::vec4 road_tone(int64_t node_id, float amplitude);
    static std::vector<float> kerb_layout(float length);
    static bool kerb_is_red(int index, int phase) { return (index + phase) % 2 == 0; }
    static int kerb_phase(int64_t edge_id) { return int(hash_u32(edge_id, 3, 17) & 1u); }
    static float wear_amplitude(int cls) { return TONE_AMP[clamp_class(cls)]; }
    static float edge_dark(int cls) { return EDGE_DARK[clamp_class(cls)]; }
    static float patch_rate(int cls) { return PATCH_RATE[clamp_class(cls)]; }
    static int patch_count(int64_t edge_id, int cls, float span);
    static int blotch_count(int64_t edge_id, int cls, float span);
    static float shoulder_width(int64_t edge_id, int64_t section);
    static bool shoulder_wanted(int cls, bool has_sidewalk) { return cls >= 3 && cls <= 5 && !has_sidewalk; }
    struct GuardRun {
        float start = 0.f;
        float end = 0.f;
        bool trunk = false; // along a trunk road, not a bridge approach
        bool operator==(const GuardRun&) const = default;
    };
    static std::vector<GuardRun> guard_runs(int64_t edge_id, int cls, float length, float s_min, float s_max,
                                            bool bridge_a, bool bridge_b);
    // Where the carriageway edges of two roads meeting at angle phi cross, along road i;
    // infinite when they run parallel.
    static float corner_s(float hw_i, float hw_j, float phi);

    // --- building blocks, public so that tests can look at them ---

    // Triangle buffer: positions, flat normals, uvs (world x, z over UV_SCALE) and, when
    // use_color, sRGB colours (made linear by to_mesh).
    struct Buf {
        std::vector<glm::vec3> verts, normals;
        std::vector<glm::vec2> uvs;
        std::vector<glm::vec4> colors;
        bool use_uv = true;
        bool use_color = false;
        glm::vec4 color{1.f};

        void tri(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& hint);
        void tri_c(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& hint, glm::vec4 ca, glm::vec4 cb,
                   glm::vec4 cc);
        void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                  const glm::vec3& hint);
        void quad_c(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                    const glm::vec3& hint, const glm::vec4& ca, const glm::vec4& cb, const glm::vec4& cc,
                    const glm::vec4& cd);
        void quad_up_c(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                       const glm::vec4& ca, const glm::vec4& cb, const glm::vec4& cc, const glm::vec4& cd);
        void tri_up_c(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& ca,
                      const glm::vec4& cb, const glm::vec4& cc);
        size_t triangle_count() const { return verts.size() / 3; }
        std::shared_ptr<kv::Mesh> to_mesh() const;

    private:
        void push_(const glm::vec3& p, const glm::vec3& n, const glm::vec4& c);
    };

    // The frame of one edge: distance s along it from node a, lateral offset l (positive to
    // the right, `side`), height dy above the straight line between the two nodes.
    struct Seg {
        glm::vec3 a{0.f}, b{0.f};
        float length = 0.f; // ground length
        glm::vec3 d{0.f};   // unit ground direction a -> b
        glm::vec3 side{0.f};
        Seg() = default;
        Seg(const glm::vec3& a, const glm::vec3& b);
        float height(float s) const { return a.y + (b.y - a.y) * s / length; }
        glm::vec3 pt(float s, float l, float dy) const {
            return {a.x + d.x * s + side.x * l, height(s) + dy, a.z + d.z * s + side.z * l};
        }
    };

    // Faces of a box along a segment.
    static constexpr int F_TOP = 1, F_BOTTOM = 2, F_SIDE_LOW = 4, F_SIDE_HIGH = 8, F_START = 16, F_END = 32;
    static void beam(Buf& buf, const Seg& seg, float s0, float s1, float l0, float l1, float dy0, float dy1, int faces);
    static void flat(Buf& buf, const Seg& seg, float s0, float s1, float l0, float l1, float dy);

private:
    struct Ctx {
        const std::vector<glm::vec3>* positions = nullptr;
        const std::vector<int32_t>* edge_a = nullptr;
        const std::vector<int32_t>* edge_b = nullptr;
        const std::vector<uint8_t>* edge_class = nullptr;
        const std::vector<uint8_t>* edge_flags = nullptr;
        std::vector<int32_t> edges; // taken edges in order
        std::unordered_map<int32_t, Seg> segs;
        std::unordered_map<int32_t, float> half_w;
        std::unordered_map<int32_t, std::vector<int32_t>> incident;
        std::vector<int32_t> node_order; // nodes in the order they were first met
        std::unordered_map<int32_t, float> node_radius;
        std::unordered_map<int32_t, float> node_amp;
        std::unordered_set<int32_t> junction, extra;
        std::unordered_map<int32_t, glm::vec4> node_tone;
        NodeHeights bridge_h;
        bool light = false;
        std::map<std::string, int64_t> stats;
        Buf road, sidewalk, marking, bridge, deck_faces, parapet_faces, detail;

        int cls(int32_t e) const { return clamp_class((*edge_class)[size_t(e)]); }
        bool is_bridge(int32_t e) const { return ((*edge_flags)[size_t(e)] & FLAG_BRIDGE) != 0; }
        bool is_ring(int32_t e) const { return ((*edge_flags)[size_t(e)] & FLAG_ROUNDABOUT) != 0; }
        int32_t end_a(int32_t e) const { return (*edge_a)[size_t(e)]; }
        int32_t end_b(int32_t e) const { return (*edge_b)[size_t(e)]; }
        float radius(int32_t n) const;
        float deck(int32_t n) const;
        size_t degree(int32_t n) const;
        glm::vec4 tone_at(int32_t e, float s) const;
    };

    static int clamp_class(int cls) { return cls < 0 ? 0 : (cls > MAX_CLASS ? MAX_CLASS : cls); }
    static void disc_(Ctx& ctx, int32_t node, float radius);
    static void join_(Ctx& ctx, int32_t node);
    static void dashes_(Ctx& ctx, const Seg& seg, float from, float to);
    static void build_bridge_(Ctx& ctx, int32_t e);
    static void edge_details_(Ctx& ctx, int32_t e, bool has_sidewalk, float sw0, float sw1);
    static void strips_(Ctx& ctx, int32_t e, float s_lo, float s_hi);
    static void shoulders_(Ctx& ctx, int32_t e, float s_lo, float s_hi);
    static void blotches_(Ctx& ctx, int32_t e, float s_lo, float s_hi);
    static void patches_(Ctx& ctx, int32_t e, float s_lo, float s_hi);
    static void kerb_run_(Ctx& ctx, int32_t e, float t0, float t1, int side, bool from_b, int phase);
    static void ring_kerbs_(Ctx& ctx, int32_t e);
    static void corner_kerbs_(Ctx& ctx, int32_t node);
    static void guard_rails_(Ctx& ctx, int32_t e, bool has_sidewalk, float sw0, float sw1);
};

} // namespace korvane
