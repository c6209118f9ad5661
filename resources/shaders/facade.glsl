// Korvane facade shader: windows, floors, balconies, shop fronts, awnings, trim, bare
// block-work, lit windows at night and wet walls, drawn over the plain building shells.
//
// Per vertex (written by BuildingMesh):
//   color.rgb  wall or roof colour, in linear light (FacadeLayout::linear of the palette's sRGB)
//   color.a    (facade code + 0.25) / 255; code = kind | character << 3 | roof << 6
//   uv         walls: (metres along the wall, metres above the ground); roofs: (u, -1 - roof)
//   uv2        (wall length in metres, eave height + 256 * colour seed); roofs: (0, same)
// The layout rules (floors, bays, window cells and rectangles, balconies, shop openings,
// awning band and colour, lit share) are those of FacadeLayout, in the same units.
// What depends on the face alone (its codes, its floors and bays, its window rectangle,
// colours and shares) is worked out once a face, per vertex (flat_stage): the pixels read it.

uniform vec4 char_a[6];
uniform vec4 char_b[6];
uniform vec4 kind_a[6];
uniform vec4 kind_b[6];
uniform vec4 awning[8]; // linear light
uniform vec4 trim[6];   // linear light
uniform float lights_level;
uniform float wetness;
uniform float detail;

uint fc_hash(uint a, uint b, uint c) {
    uint h = a * 2654435761u + b * 2246822507u + c * 3266489909u + 668265263u;
    h ^= h >> 16u;
    h *= 2146121005u;
    h ^= h >> 15u;
    h *= 2221713035u;
    return h ^ (h >> 16u);
}

float fc_hash01(uint a, uint b, uint c) { return float(fc_hash(a, b, c) & 0xFFFFFFu) / 16777216.0; }

vec3 fc_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

float fc_count(float size, float nominal) { return size > 0.0 ? max(1.0, floor(size / nominal + 0.5)) : 1.0; }

// 1 inside [lo, hi), 0 outside.
float fc_in(float x, float lo, float hi) { return step(lo, x) * (1.0 - step(hi, x)); }

#ifdef VERTEX_STAGE
#define FACE_VALUE flat out
#else
#define FACE_VALUE flat in
#endif
FACE_VALUE uvec4 fc_face;     // seed, window key, roof code, flags (FC_*; balcony pattern << 8)
FACE_VALUE vec4 fc_grid;      // floors, floor height, bays, bay width
FACE_VALUE vec4 fc_window;    // window width, sill, height, share of the cells that have one
FACE_VALUE vec4 fc_cell;      // lit share, glass share of a cell, its finest feature, shop opening
FACE_VALUE vec4 fc_size;      // eave height, wall length
FACE_VALUE vec3 fc_trim;      // linear light
FACE_VALUE vec3 fc_awning;    // linear light
FACE_VALUE vec3 fc_pane_mean; // what a window cell's pane averages to, lit share taken in
FACE_VALUE vec3 fc_base;      // the wall's or roof's colour, the same at each corner of a face

const uint FC_ROOF = 1u;
const uint FC_RAW = 2u;
const uint FC_SHOP = 4u;
const uint FC_WINDOWS = 8u;
const uint FC_BALCONIES = 16u;

#ifdef VERTEX_STAGE
void flat_stage(VertexData f) {
    int code = int(floor(f.color.a * 255.0));
    int kind = code & 7;
    int cid = (code >> 3) & 7;
    int roof = (code >> 6) & 3;
    if (kind > 5) kind = 2;
    if (cid > 5) cid = 0;
    float seed_f = floor(f.uv2.y / 256.0);
    float height = f.uv2.y - seed_f * 256.0;
    uint seed = uint(seed_f) & 255u;
    float lit_level = clamp(lights_level, 0.0, 1.0);
    float wall_len = f.uv2.x;
    vec4 ca = char_a[cid];
    vec4 cb = char_b[cid];
    vec4 ka = kind_a[kind];
    vec4 kb = kind_b[kind];
    uint trim_i = fc_hash(seed, 41u, 3u) % 6u;
    uint flags = 0u;
    if (f.uv.y < -0.5) flags |= FC_ROOF;
    // Bare block-work on a share of the buildings of the character.
    if (fc_hash01(seed, 61u, uint(cid)) < cb.y) flags |= FC_RAW;

    float floors_n = fc_count(height, 3.2);
    float fh = height > 0.0 ? height / floors_n : 3.2;
    float bays_n = fc_count(wall_len, 3.0);
    float bw = wall_len > 0.0 ? wall_len / bays_n : 3.0;
    uint key = fc_hash(seed, uint(floor(max(wall_len, 0.0) * 8.0)), 77u);
    if (kb.y > 0.5) flags |= FC_SHOP;
    if (height >= 0.0 && fh >= 2.0 && wall_len >= 1.4) flags |= FC_WINDOWS;

    // Window cells: floor by bay, as FacadeLayout::has_window and window_rect.
    float w = clamp(ca.y * ka.y, 0.4, max(bw - 0.6, 0.4));
    float sill = clamp(ca.w + ka.w, 0.3, max(fh - 0.7, 0.3));
    float h = clamp(ca.z * ka.z, 0.4, max(fh - sill - 0.3, 0.4));
    // The share of the wall that is glass (the cells that have a window), and of that the lit
    // share, in the panes' and the lit windows' mean colours.
    float glass_share = clamp(ca.x * ka.x, 0.0, 1.0) * w * h / (bw * fh);
    float lit_share = clamp(lit_level * cb.x * kb.z, 0.0, 1.0);
    vec3 warm_mean = 0.7 * fc_linear(vec3(1.0, 0.76, 0.42)) + 0.2 * fc_linear(vec3(0.95, 0.92, 0.82)) +
                     0.1 * fc_linear(vec3(0.55, 0.7, 1.0));
    // Balconies: a slab and a railing on the floors of FacadeLayout::balcony_floors.
    if (kb.x > 0.5 && floors_n >= 2.0 && fc_hash01(key, 901u, 0u) < cb.z) flags |= FC_BALCONIES;
    uint pattern = uint(min(floor(fc_hash01(key, 902u, 0u) * 3.0), 2.0));

    fc_face = uvec4(seed, key, uint(roof), flags | (pattern << 8u));
    fc_grid = vec4(floors_n, fh, bays_n, bw);
    fc_window = vec4(w, sill, h, ca.x * ka.x);
    fc_cell = vec4(lit_share, glass_share, min(min(w, h), min(bw - w, fh - h)), min(2.6, 0.8 * fh));
    fc_size = vec4(height, wall_len, 0.0, 0.0);
    fc_trim = trim[trim_i].rgb;
    fc_awning = awning[fc_hash(seed, 31u, 5u) % 8u].rgb;
    fc_base = f.color.rgb;
    fc_pane_mean = mix(fc_linear(vec3(0.17, 0.21, 0.25)), warm_mean * 0.3, lit_share);
}
#endif

void fragment_stage(inout SurfaceData s, FragmentData f) {
    uint seed = fc_face.x;
    uint key = fc_face.y;
    int roof = int(fc_face.z);
    uint flags = fc_face.w;
    vec3 base = fc_base;
    float wet = clamp(wetness, 0.0, 1.0);
    float lit_level = clamp(lights_level, 0.0, 1.0);
    s.metallic = 0.0;
    s.specular = 0.4;
    s.roughness = 0.9;
    s.emission = vec3(0.0);

    if ((flags & FC_ROOF) != 0u) {
        // Roofs: corrugated sheet on tin, tiles on gables, plain slab on flat roofs.
        vec3 c = base;
        if (roof == 1) {
            c *= 0.92 + 0.16 * smoothstep(0.3, 0.7, fract(f.uv.x * 6.0)) * detail;
            s.roughness = 0.55;
            s.specular = 0.7;
        } else if (roof == 2) {
            c *= 1.0 - 0.12 * step(0.85, fract(f.world_position.y * 3.0)) * detail;
        }
        s.albedo = c * (1.0 - 0.3 * wet);
        s.roughness = mix(s.roughness, 0.25, wet);
        return;
    }

    float height = fc_size.x;
    float wall_len = fc_size.y;
    float u = f.uv.x;
    float v = f.uv.y;
    // Metres of wall under one pixel: details finer than that are left out, and a window grid
    // too fine to draw is given as its average (below).
    float px = 0.0;
#ifdef FRAGMENT_STAGE
    px = max(fwidth(u), fwidth(v));
#endif
    bool fine = detail > 0.5 && px < 0.2;
    vec3 trim_c = fc_trim;

    vec3 c = base;
    if ((flags & FC_RAW) != 0u && detail > 0.5) {
        float row = floor(v / 0.2);
        float bu = u / 0.4 + 0.5 * mod(row, 2.0);
        float mortar = max(step(0.9, fract(v / 0.2)), step(0.95, fract(bu)));
        float tone = 0.85 + 0.15 * fc_hash01(uint(floor(bu)), uint(row), seed);
        vec3 block = fc_linear(vec3(0.62, 0.61, 0.58)), joint = fc_linear(vec3(0.48, 0.47, 0.45));
        // Rows of 20 cm blur into the blocks' average tone and their mortar share.
        float blur = clamp((px - 0.04) / 0.06, 0.0, 1.0);
        c = mix(mix(block * tone, joint, mortar), mix(block * 0.925, joint, 0.145), blur);
    }
    // Dirt at the foot of the wall.
    c *= 1.0 - 0.25 * (1.0 - smoothstep(0.0, 0.6, v));

    float floors_n = fc_grid.x;
    float fh = fc_grid.y;
    float bays_n = fc_grid.z;
    float bw = fc_grid.w;
    float fi = clamp(floor(v / fh), 0.0, floors_n - 1.0);
    float bi = clamp(floor(u / bw), 0.0, bays_n - 1.0);
    float fv = v - fi * fh;
    float bu_ = u - bi * bw;

    // Trim: a band under the roof line, and cornices between floors.
    if (detail > 0.5) {
        if (v > height - 0.3) c = trim_c;
        else if (fine && fi > 0.5 && fv < 0.12) c = mix(c, trim_c, 0.6);
    }
    vec3 wall_c = c;
    // What a whole window cell averages to, for a grid too fine to draw (no windows: the wall).
    vec3 cell_c = c;
    float cell_glass = 0.0;
    float cell_feature = 1e6;

    bool shop = (flags & FC_SHOP) != 0u;
    float open_h = fc_cell.w;
    vec3 emission = vec3(0.0);
    float glass = 0.0;

    if (shop && v < open_h + 0.45) {
        // Shop front: the opening of each bay under an awning band.
        float inside = fc_in(bu_, 0.3, bw - 0.3) * step(v, open_h);
        if (inside > 0.5) {
            float shut = step(0.65, fc_hash01(key, 500u, uint(bi)));
            vec3 interior = fc_linear(vec3(0.16, 0.14, 0.12));
            vec3 shutter = fc_linear(vec3(0.45, 0.46, 0.47)) * (0.85 + 0.15 * step(0.5, fract(v * 5.0)) * detail);
            c = mix(interior, shutter, shut);
            float on = (1.0 - shut) * step(fc_hash01(key, 501u, uint(bi)), 0.25 + 0.75 * lit_level);
            emission = fc_linear(vec3(1.0, 0.78, 0.45)) * 1.6 * lit_level * on;
            glass = 1.0 - shut;
        } else if (v >= open_h) {
            float stripe = detail > 0.5 ? step(0.5, fract(u / 0.6)) : 0.0;
            c = mix(fc_awning, vec3(0.9), stripe * 0.7);
        }
    } else if ((flags & FC_WINDOWS) != 0u && !(shop && fi < 0.5)) {
        float w = fc_window.x;
        float sill = fc_window.y;
        float h = fc_window.z;
        float lit_share = fc_cell.x;
        cell_c = mix(wall_c, fc_pane_mean, fc_cell.y);
        cell_glass = fc_cell.y;
        cell_feature = fc_cell.z;
        if (fc_hash01(key, uint(fi), uint(bi)) < fc_window.w) {
            float x0 = 0.5 * bw - 0.5 * w;
            float in_win = fc_in(bu_, x0, x0 + w) * fc_in(fv, sill, sill + h);
            float frame = fine ? 0.08 : 0.0;
            float in_frame = fc_in(bu_, x0 - frame, x0 + w + frame) * fc_in(fv, sill - frame, sill + h + frame);
            if (in_win > 0.5) {
                float lit_p = lit_share;
                float pick = fc_hash01(key ^ 0x5bd1e995u, uint(fi), uint(bi));
                vec3 pane = fc_linear(vec3(0.17, 0.21, 0.25)) * (0.8 + 0.4 * (fv - sill) / h);
                c = pane;
                glass = 1.0;
                if (pick < lit_p) {
                    float tint = fc_hash01(key, uint(fi) + 300u, uint(bi));
                    // Constant colours: the curve is worked out when the program is built.
                    vec3 warm = tint < 0.7   ? fc_linear(vec3(1.0, 0.76, 0.42))
                                : tint < 0.9 ? fc_linear(vec3(0.95, 0.92, 0.82))
                                             : fc_linear(vec3(0.55, 0.7, 1.0));
                    emission = warm * (1.1 + 0.6 * fc_hash01(key, uint(fi) + 600u, uint(bi)));
                    c = warm * 0.3;
                }
                // Mullion.
                if (fine && abs(bu_ - 0.5 * bw) < 0.03) {
                    c = trim_c;
                    emission *= 0.2;
                    glass = 0.0;
                }
            } else if (in_frame > 0.5) {
                c = trim_c;
            }
        }
        // Balconies: a slab and a railing on the floors of FacadeLayout::balcony_floors.
        if (detail > 0.5 && (flags & FC_BALCONIES) != 0u && fi >= 1.0) {
            float pattern = float(flags >> 8u);
            bool on = pattern < 0.5 || (pattern < 1.5 ? mod(fi, 2.0) > 0.5 : mod(fi, 2.0) < 0.5);
            if (pattern > 1.5 && floors_n < 2.5) on = fi < 1.5; // floor 1 alone
            if (on && fi <= floors_n - 1.0 && u > 0.2 && u < wall_len - 0.2) {
                if (fv < 0.15) {
                    c = fc_linear(vec3(0.55, 0.54, 0.52));
                    emission = vec3(0.0);
                    glass = 0.0;
                } else if (fv < 1.0) {
                    float bar = step(0.8, fract(u / 0.14)) + step(0.92, fv);
                    if (bar > 0.5) {
                        c = trim_c * 0.8;
                        emission = vec3(0.0);
                        glass = 0.0;
                    }
                }
            }
        }
    }

    // Far away, once a window or the wall between two is only a pixel or so across, the grid
    // would shimmer: it gives way to what its cells average to, so a distant facade keeps its
    // own colour and its share of glass. Lit windows stay points of light, a little dimmed, as
    // the eye sees a city's windows at night.
    float far_fade = smoothstep(0.3, 0.8, px / max(cell_feature, 0.05));
    c = mix(c, cell_c, far_fade);
    emission *= 1.0 - 0.4 * far_fade;
    glass = mix(glass, cell_glass, far_fade);

    float dry_rough = mix(0.9, 0.15, glass);
    s.albedo = c * (1.0 - 0.35 * wet * (1.0 - glass));
    s.roughness = mix(dry_rough, 0.3, wet);
    s.specular = mix(0.4, 0.9, max(glass, wet));
    s.emission = emission;
}
