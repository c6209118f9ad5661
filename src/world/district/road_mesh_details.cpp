// RoadMesh: the hashes every variation is drawn from, node tones, and the worn surface of a
// carriageway: wear strips along its edges, earth shoulders, soft blotches and hard patches.

#include <algorithm>
#include <cmath>

#include "src/world/district/road_mesh.h"

namespace korvane {

namespace {

// Turns hashes of edge ids, section numbers and salts into coloured triangles in the chunk's
// detail buffer. The edge routine works out how much of each end to leave free, then hands every
// layer its own range of distances along the edge. Each layer checks that its range is long
// enough, so short edges with a negative range simply get nothing. Colours start from the tone of
// the road at that distance, which lets soft layers fade into the carriageway. Changing a salt or
// a hash constant changes the look of every district.
glm::vec4 hex(uint32_t rgb) {
    return {float((rgb >> 16) & 0xff) / 255.f, float((rgb >> 8) & 0xff) / 255.f, float(rgb & 0xff) / 255.f, 1.f};
}

glm::vec4 clamp01(glm::vec4 c) { return glm::clamp(c, glm::vec4(0.f), glm::vec4(1.f)); }

float srgb_to_linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float linear_to_srgb(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.f / 2.4f) - 0.055f; }

// The tone with the light it sends back scaled channel by channel, and clamped: a factor of
// 0.52 gives a repair that reflects about half the light of the asphalt around it. Applied to
// the sRGB codes themselves, the same factor left a quarter of the light, which the evening's
// tone curve darkens further still: the dark repairs and seams read as holes in the road.
glm::vec4 lit_share(const glm::vec4& tone, float fr, float fg, float fb) {
    // Scales in linear light and then returns to sRGB: a code of 0.5 with factor 0.5 goes 0.214,
    // 0.107, 0.361. The clamp stops bright factors from passing white.
    auto f = [](float c, float k) { return linear_to_srgb(std::clamp(srgb_to_linear(c) * k, 0.f, 1.f)); };
    return {f(tone.r, fr), f(tone.g, fg), f(tone.b, fb), 1.f};
}

} // namespace

// These are filled by function calls at start-up, so static initialisers in other files can't rely
// on them being set.
const glm::vec4 RoadMesh::COL_ROAD = hex(0x5b5d64);
const glm::vec4 RoadMesh::COL_KERB_RED = hex(0xab2e30);
const glm::vec4 RoadMesh::COL_KERB_WHITE = hex(0xe6e1d3);
const glm::vec4 RoadMesh::COL_GALVA = hex(0xb3b9bd);
const glm::vec4 RoadMesh::COL_GALVA_POST = hex(0x8f969b);
const glm::vec4 RoadMesh::COL_EARTH = hex(0x8f6857);
const glm::vec4 RoadMesh::COL_GROUND = hex(0x6f6747);

// --- hashes ---

uint32_t RoadMesh::hash_u32(int64_t a, int64_t b, int64_t c) {
    // The casts keep the low 32 bits and the unsigned sums wrap, so negative ids are fine and ids
    // 2^32 apart hash alike. The shifts and multiplications below spread the plain weighted sum
    // over all bits.
    uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u + uint32_t(c) * 1274126177u + 1013904223u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h = (h ^ (h >> 13)) * 3266489917u;
    return h ^ (h >> 16);
}

// The double stays below 1, but a cast to float can round the largest values up to exactly 1.
double RoadMesh::hash01(int64_t a, int64_t b, int64_t c) { return double(hash_u32(a, b, c)) / 4294967296.0; }

// One hash serves two values, its low and its high 16 bits. Each is a multiple of 1/65536, which a
// float holds exactly, so it stays below 1.
std::pair<double, double> RoadMesh::hash_pair(int64_t a, int64_t b, int64_t c) {
    const uint32_t h = hash_u32(a, b, c);
    return {double(h & 0xffffu) / 65536.0, double(h >> 16) / 65536.0};
}

// --- tones and counts ---

glm::vec4 RoadMesh::road_tone(int64_t node_id, float amplitude) {
    // The sum of two even draws less 1 lies in -1 ... 1 and gathers around 0, so strongly light or
    // dark nodes are rare.
    const float t = float(hash01(node_id, 11, 0) + hash01(node_id, 12, 0) - 1.0);
    const float f = 1.f + amplitude * t;
    // Only lighter nodes turn warm: with t = 0.5 and amplitude 0.2 the factor is 1.1 and warm is
    // 0.015, which adds 0.0135 to red and far less to blue.
    const float warm = std::max(t, 0.f) * amplitude * 0.15f;
    return clamp01({COL_ROAD.r * f + 0.9f * warm, COL_ROAD.g * f + 0.55f * warm, COL_ROAD.b * f + 0.1f * warm, 1.f});
}

int RoadMesh::patch_count(int64_t edge_id, int cls, float span) {
    if (!(span >= 4.f)) return 0;
    // The hash rounds the expected count up or down per edge, so the average keeps to the rate:
    // class 2 over 50 m expects 0.8, giving one patch when the hash is at least 0.2 and none
    // otherwise.
    const double n = std::floor(patch_rate(cls) * span / 100.0 + hash01(edge_id, 99, 7));
    return int(std::min<double>(PATCH_MAX, n));
}

int RoadMesh::blotch_count(int64_t edge_id, int cls, float span) {
    if (!(span >= 8.f)) return 0;
    const double n = std::floor(BLOTCH_RATE[clamp_class(cls)] * span / 100.0 + hash01(edge_id, 98, 8));
    return int(std::min<double>(BLOTCH_MAX, n));
}

float RoadMesh::shoulder_width(int64_t edge_id, int64_t section) {
    return SHOULDER_MIN_M + (SHOULDER_MAX_M - SHOULDER_MIN_M) * float(hash01(edge_id, section, 61));
}

// --- the details of one edge ---

void RoadMesh::edge_details_(Ctx& ctx, int32_t e, bool has_sidewalk, float sw0, float sw1) {
    const float L = ctx.segs[e].length;
    // Length to keep free at a node: the whole disc at a junction, 1 m at a bend between two
    // edges, nothing at a dead end.
    auto clearance = [&](int32_t n) {
        if (ctx.junction.count(n)) return ctx.radius(n);
        return ctx.degree(n) == 2 ? 1.0f : 0.f;
    };
    auto opening = [&](int32_t n) { return ctx.junction.count(n) ? 1.2f : 0.f; };
    const int32_t a = ctx.end_a(e), b = ctx.end_b(e);
    const float ca = clearance(a), cb = clearance(b), oa = opening(a), ob = opening(b);
    // Shoulders and wear strips exclude each other, and the light build drops only the strips.
    // With L = 50, a junction of radius 6 at a and a bend at b, shoulders run from 7.2 to 49 and
    // strips from 6.48 to 49.
    if (shoulder_wanted(ctx.cls(e), has_sidewalk))
        shoulders_(ctx, e, ca + oa, L - cb - ob);
    else if (!ctx.light)
        strips_(ctx, e, ca + 0.4f * oa, L - cb - 0.4f * ob);
    blotches_(ctx, e, ca + 1.f, L - cb - 1.f);
    patches_(ctx, e, ca + 2.f, L - cb - 2.f);
    if (ctx.is_ring(e)) ring_kerbs_(ctx, e);
    guard_rails_(ctx, e, has_sidewalk, sw0, sw1);
}

void RoadMesh::strips_(Ctx& ctx, int32_t e, float s_lo, float s_hi) {
    const float span = s_hi - s_lo;
    if (!(span >= 3.f)) return;
    const Seg& seg = ctx.segs[e];
    const float hw = ctx.half_w[e];
    const int c = ctx.cls(e);
    // Rounding up keeps sections at or below the set length: a span of 20 m gives three of 6.67 m.
    const int n = std::max(1, int(std::ceil(span / STRIP_SECTION_M)));
    // Layers sit at separate heights so that overlaps don't share a plane: blotches lowest, then
    // strips, then patches.
    constexpr float y = ROAD_Y + STRIP_DY;
    for (int sign : {1, -1}) {
        const int salt = sign > 0 ? 31 : 32;
        glm::vec3 prev_out{}, prev_in{};
        glm::vec4 prev_oc{}, prev_ic{};
        for (int k = 0; k <= n; ++k) {
            const float s = s_lo + span * float(k) / float(n);
            const auto [hx, hy] = hash_pair(e, k, salt);
            // The width varies from half to one and a half times the class value; the cap leaves
            // the middle of narrow roads free, so the strips of both sides never meet.
            const float w = std::min(EDGE_WIDTH_M[c] * (0.5f + float(hx)), 0.6f * hw);
            const float dk = EDGE_DARK[c] * (0.6f + 0.8f * float(hy));
            const glm::vec4 tone = ctx.tone_at(e, s);
            const glm::vec4 oc = lit_share(tone, 1.f - dk, 1.f - dk, 1.f - 0.9f * dk);
            const glm::vec3 po = seg.pt(s, float(sign) * hw, y), pi = seg.pt(s, float(sign) * (hw - w), y);
            if (k > 0) {
                // The inner corners carry the plain road tone, so the darkening fades out towards
                // the middle without a visible line.
                ctx.detail.quad_up_c(prev_out, prev_in, pi, po, prev_oc, prev_ic, tone, oc);
                ++ctx.stats["edge_strips"];
            }
            prev_out = po, prev_in = pi, prev_oc = oc, prev_ic = tone;
        }
    }
}

void RoadMesh::shoulders_(Ctx& ctx, int32_t e, float s_lo, float s_hi) {
    const float span = s_hi - s_lo;
    if (!(span >= 2.f)) return;
    const Seg& seg = ctx.segs[e];
    const float hw = ctx.half_w[e];
    const int n = std::max(1, int(std::ceil(span / SHOULDER_SECTION_M)));
    constexpr float dust_y = ROAD_Y + STRIP_DY;
    for (int sign : {1, -1}) {
        const int salt = sign > 0 ? 51 : 52;
        const float sg = float(sign);
        struct Row {
            glm::vec3 dust_in, dust_out, sh_in, sh_out;
            glm::vec4 tone, mix, earth, fringe;
        } prev{};
        for (int k = 0; k <= n; ++k) {
            const float s = s_lo + span * float(k) / float(n);
            // The offset of 1000 gives the left side its own widths; without it both shoulders
            // would swell and narrow together.
            const float w = shoulder_width(e, sign > 0 ? k : k + 1000);
            const auto [hx, hy] = hash_pair(e, k, salt);
            const float wd = std::min(0.3f + 0.25f * float(hy), 0.4f * hw);
            const glm::vec4 earth = clamp01(glm::vec4(glm::vec3(COL_EARTH) * (0.88f + 0.24f * float(hx)), 1.f));
            Row row;
            row.tone = ctx.tone_at(e, s);
            row.mix = glm::mix(row.tone, earth, 0.8f);
            row.earth = earth;
            row.fringe = glm::mix(earth, COL_GROUND, 0.35f);
            row.dust_in = seg.pt(s, sg * (hw - wd), dust_y);
            row.dust_out = seg.pt(s, sg * hw, dust_y);
            row.sh_in = seg.pt(s, sg * hw, ROAD_Y);
            row.sh_out = seg.pt(s, sg * (hw + w), ROAD_Y);
            if (k > 0) {
                // Two bands per section: dust lying on the carriageway's edge, fading inwards to
                // the road tone, and the earth outside it, fading outwards towards the ground
                // colour.
                ctx.detail.quad_up_c(prev.dust_in, prev.dust_out, row.dust_out, row.dust_in, prev.tone, prev.mix,
                                     row.mix, row.tone);
                ctx.detail.quad_up_c(prev.sh_in, prev.sh_out, row.sh_out, row.sh_in, prev.earth, prev.fringe,
                                     row.fringe, row.earth);
                ++ctx.stats["shoulder_strips"];
            }
            prev = row;
        }
    }
}

void RoadMesh::blotches_(Ctx& ctx, int32_t e, float s_lo, float s_hi) {
    const float span = s_hi - s_lo;
    const int c = ctx.cls(e);
    int count = blotch_count(e, c, span);
    // Halves the count but rounds up, so an edge with one blotch keeps it.
    if (ctx.light) count = (count + 1) / 2;
    const float hw = ctx.half_w[e];
    const float l_max = hw - 0.3f;
    if (count == 0 || l_max < 0.6f) return;
    const Seg& seg = ctx.segs[e];
    constexpr float y = ROAD_Y + BLOTCH_DY;
    for (int k = 0; k < count; ++k) {
        auto h = [&](int salt) { return float(hash01(e, k, salt)); };
        const float hs = 2.5f + 5.f * h(102);
        const float hl = std::min(0.8f + 1.6f * h(103), l_max);
        // An ellipse too long for the span is dropped, not shrunk, so fewer may be built than
        // counted: a half length of 7.5 m needs more than 15.5 m.
        if (span - 2.f * hs <= 0.5f) continue;
        const float s = s_lo + hs + h(101) * (span - 2.f * hs);
        // The offset shrinks as the blotch widens, which keeps its rim at least 0.3 m inside the
        // carriageway edge.
        const float l = (2.f * h(104) - 1.f) * (l_max - hl);
        const glm::vec4 tone = ctx.tone_at(e, s);
        glm::vec4 centre_c;
        if (h(105) < 0.55f) {
            const float f = 0.7f + 0.1f * h(106);
            centre_c = lit_share(tone, f, f, f);
        } else {
            const float f = 1.2f + 0.16f * h(106);
            centre_c = lit_share(tone, f * 1.04f, f, f * 0.94f);
        }
        const glm::vec3 centre = seg.pt(s, l, y);
        glm::vec3 rim[BLOTCH_SEGMENTS];
        glm::vec4 rim_c[BLOTCH_SEGMENTS];
        for (int j = 0; j < BLOTCH_SEGMENTS; ++j) {
            const double ang = 2.0 * M_PI * j / BLOTCH_SEGMENTS;
            const float rs = s + hs * float(std::cos(ang));
            rim[j] = seg.pt(rs, l + hl * float(std::sin(ang)), y);
            // Each rim point takes the road tone at its own distance, so the blotch melts into the
            // surface even where the tone changes along the edge.
            rim_c[j] = ctx.tone_at(e, rs);
        }
        for (int j = 0; j < BLOTCH_SEGMENTS; ++j) {
            const int j1 = (j + 1) % BLOTCH_SEGMENTS;
            ctx.detail.tri_up_c(centre, rim[j], rim[j1], centre_c, rim_c[j], rim_c[j1]);
        }
        ++ctx.stats["blotches"];
    }
}

void RoadMesh::patches_(Ctx& ctx, int32_t e, float s_lo, float s_hi) {
    const float span = s_hi - s_lo;
    const int c = ctx.cls(e);
    int count = patch_count(e, c, span);
    if (ctx.light) count = (count + 1) / 2;
    const float hw = ctx.half_w[e];
    const float l_max = hw - 0.35f;
    if (count == 0 || l_max < 0.5f) return;
    const Seg& seg = ctx.segs[e];
    constexpr float y = ROAD_Y + PATCH_DY;
    for (int k = 0; k < count; ++k) {
        auto h = [&](int salt) { return float(hash01(e, k, salt)); };
        const float q = h(5);
        float hs, hl, factor;
        bool dusty = false;
        // One draw picks the kind. Classes 5 and up have no cross seams: a draw of 0.9 gives them
        // a dark repair, but a cross seam on class 3.
        if (q < 0.38f || (c >= 5 && q >= 0.78f)) { // dark repair
            hs = 0.8f + 1.5f * h(2);
            hl = std::min(0.5f + 0.7f * h(3), l_max);
            factor = 0.52f + 0.14f * h(4);
        } else if (q < 0.6f) { // dusty patch
            hs = 1.0f + 2.5f * h(2);
            hl = std::min(0.6f + 0.8f * h(3), l_max);
            factor = 1.25f + 0.25f * h(4);
            dusty = true;
        } else if (q < 0.78f) { // long seam
            hs = 3.0f + 9.0f * h(2);
            hl = 0.1f + 0.06f * h(3);
            factor = 0.5f + 0.1f * h(4);
        } else { // cross seam
            hs = 0.3f + 0.25f * h(2);
            hl = l_max;
            factor = 0.62f + 0.08f * h(4);
        }
        // The 0.6 m leaves 0.3 m at each end, more than the 0.15 m a corner can be shifted below.
        if (span - 2.f * hs - 0.6f <= 0.f) continue;
        const float s = s_lo + hs + 0.3f + h(1) * (span - 2.f * hs - 0.6f);
        const float l = hl == l_max ? 0.f : (2.f * h(6) - 1.f) * (l_max - hl);
        const glm::vec4 tone = ctx.tone_at(e, s);
        const glm::vec4 col = lit_share(tone, factor * (dusty ? 1.03f : 1.f), factor, factor * (dusty ? 0.95f : 1.f));
        constexpr float along[4] = {-1.f, -1.f, 1.f, 1.f}, across[4] = {-1.f, 1.f, 1.f, -1.f};
        glm::vec3 p[4];
        for (int j = 0; j < 4; ++j) {
            const float js = (h(10 + j) - 0.5f) * 0.3f;
            // The shift across is tied to the half width so that thin seams keep their shape: at
            // 0.1 m a corner moves by 0.03 m at most.
            const float jl = (h(20 + j) - 0.5f) * std::min(0.3f, 0.6f * hl);
            p[j] = seg.pt(s + along[j] * hs + js, l + across[j] * hl + jl, y);
        }
        ctx.detail.quad_up_c(p[0], p[1], p[2], p[3], col, col, col, col);
        ++ctx.stats["patches"];
    }
}

} // namespace korvane
