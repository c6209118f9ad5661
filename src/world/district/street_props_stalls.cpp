// StreetProps: roadside parasol stalls with their handcarts, by the quarter's character, and
// the parasol clusters of the markets.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "src/world/district/street_props.h"

namespace korvane {

namespace {

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

bool within(const glm::vec2& p, const std::vector<glm::vec3>& list, float gap) {
    return std::any_of(list.begin(), list.end(), [&](const glm::vec3& o) { return glm::length(ground(o) - p) < gap; });
}

// Same strict plan test as within, for records with a pos member; it serves both parasols and
// carts.
template <class T> bool within_records(const glm::vec2& p, const std::vector<T>& list, float gap) {
    return std::any_of(list.begin(), list.end(), [&](const T& r) { return glm::length(ground(r.pos) - p) < gap; });
}

double stall_chance(const std::string& character) {
    if (character == "popular") return 0.5;
    if (character == "business") return 0.22;
    return 0.0;
}

double u(int64_t a, int64_t b, int64_t salt) { return PropScatter::unit(a, b, salt); }

} // namespace

// Places a short row of parasols per chosen slot and side, then perhaps one cart beyond its end.
// Parasols are tested singly, so a row can have gaps.
StreetProps::Stalls StreetProps::stall_points(const StreetContext& ctx, const std::vector<int32_t>& degree,
                                              const std::vector<LabelRecord>& labels,
                                              const std::vector<glm::vec3>& avoid) {
    Stalls out;
    for (const Segment& seg : ctx.segs) {
        if (seg.cls < STALL_MIN_CLASS || seg.cls > STALL_MAX_CLASS) continue;
        if (seg.flags & (FLAG_BRIDGE | FLAG_ROUNDABOUT)) continue;
        const int slots = int(std::floor(seg.len / STALL_STEP_M));
        if (slots < 1) continue;
        const float step = seg.len / float(slots);
        const float clear_a = clearance(seg, degree, seg.na, STALL_JUNCTION_EXTRA_M);
        const float clear_b = clearance(seg, degree, seg.nb, STALL_JUNCTION_EXTRA_M);
        const auto clear = [&](float s) { return s >= clear_a && s <= seg.len - clear_b; };
        for (int j = 0; j < slots; ++j) {
            // Moves the row by up to 0.15 of a step either way. The draw is keyed by j and not by
            // slot, so rows facing each other across the street share the shift.
            const float along = (float(j) + 0.5f) * step + float(u(seg.e, j, SALT_STALL_JITTER) - 0.5) * 0.3f * step;
            for (int side : {1, -1}) {
                const int64_t slot = side > 0 ? 2 * j : 2 * j + 1;
                const glm::vec3 probe = PropScatter::spot_at(seg, along, side, seg.hw + STALL_LATERAL_M);
                const double chance = stall_chance(character_at(ground(probe), labels));
                if (chance <= 0.0 || u(seg.e, slot, SALT_STALL_CHANCE) >= chance) continue;
                const int count = 1 + int(std::floor(u(seg.e, slot, SALT_STALL_COUNT) * 3.0));
                // Centres the row on along: three parasols stand one spacing before it, on it and
                // one spacing after it, while two stand half a spacing to either side.
                const float first = along - float(count - 1) * 0.5f * STALL_PARASOL_SPACING_M;
                int added = 0;
                for (int i = 0; i < count; ++i) {
                    const float at = first + STALL_PARASOL_SPACING_M * float(i);
                    if (!clear(at)) continue;
                    const glm::vec3 pos = PropScatter::spot_at(seg, at, side, seg.hw + STALL_LATERAL_M);
                    const glm::vec2 g = ground(pos);
                    if (PropScatter::is_blocked(ctx.obstacles, g, STALL_BUILDING_MARGIN_M)) continue;
                    if (near_road(ctx, g, 0.f, seg.e) || within(g, avoid, STALL_AVOID_M)) continue;
                    // The look is seeded by the place in the row, i, and not by the number added,
                    // so a dropped neighbour doesn't change the remaining parasols.
                    out.parasols.push_back(parasol_at(pos, int64_t(seg.e) * 61 + slot, i));
                    ++added;
                }
                // A cart needs at least one parasol that was really placed, so none stands alone
                // where the whole row was rejected.
                if (added == 0 || u(seg.e, slot, SALT_STALL_CART) >= STALL_CART_CHANCE) continue;
                // Counts from the planned row, not the placed one: the cart is one spacing plus
                // 0.6 beyond the last planned parasol, even if that one was dropped.
                const float at = first + float(count) * STALL_PARASOL_SPACING_M + 0.6f;
                if (!clear(at)) continue;
                const glm::vec3 pos = PropScatter::spot_at(seg, at, side, seg.hw + STALL_CART_LATERAL_M);
                const glm::vec2 g = ground(pos);
                if (PropScatter::is_blocked(ctx.obstacles, g, STALL_CART_BUILDING_MARGIN_M)) continue;
                if (near_road(ctx, g, 0.f, seg.e) || within(g, avoid, STALL_CART_AVOID_M)) continue;
                Cart c;
                c.pos = pos;
                // Points local +x along the street: a direction of (0, 0, 1) gives -90 degrees.
                // The draw below turns about half of the carts round.
                c.yaw = std::atan2(-seg.d.z, seg.d.x);
                if (u(seg.e, slot, SALT_STALL_CART + 1) < 0.5) c.yaw += glm::pi<float>();
                c.scale = 0.95f + 0.15f * float(u(seg.e, slot, SALT_STALL_CART + 2));
                out.carts.push_back(c);
            }
        }
    }
    return out;
}

// Hashes the id so a market gets the same layout whenever it is built; changing this moves the
// stalls of existing markets. Bytes are read unsigned to give the same hash where char is signed.
// The mask keeps the low 26 bits, so the key is non-negative and has room for the offsets added
// later.
int64_t StreetProps::market_key(const std::string& place_id) {
    uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : place_id) {
        h ^= c;
        h *= 16777619u;
    }
    return int64_t(h & 67108863u);
}

// Picks cluster centres first, then fills each with parasols and sets carts around its rim. All
// draws come from the place's key. Crowded ground gives fewer items, not an error.
StreetProps::Stalls StreetProps::market_points(const PlaceRecord& place, const StreetContext& ctx) {
    Stalls out;
    const int64_t key = market_key(place.id);
    const glm::vec2 centre(float(place.x), float(place.z));
    // The y of these plan vectors holds world z. A non-finite position would spoil every distance
    // below, so such a place gets an empty market.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return out;
    const auto free = [&](const glm::vec2& p) {
        // Passes -1 where the street props pass their own edge, as a market belongs to no edge.
        return !PropScatter::is_blocked(ctx.obstacles, p, MARKET_BUILDING_MARGIN_M) &&
               !near_road(ctx, p, MARKET_ROAD_MARGIN_M, -1);
    };
    const auto around = [](const glm::vec2& c, double turn, float r) {
        const float a = float(glm::two_pi<double>() * turn);
        return c + glm::vec2(std::cos(a), std::sin(a)) * r;
    };

    std::vector<glm::vec2> centres;
    // The limit on tries ends the search where free ground is scarce, so there may be fewer than
    // MARKET_CLUSTERS centres, or none.
    for (int i = 0; i < MARKET_CENTRE_TRIES && int(centres.size()) < MARKET_CLUSTERS; ++i) {
        // The root pushes draws outwards, 0.25 becoming 0.5, because outer rings have more area to
        // fill. The largest radius leaves room for a full cluster inside MARKET_RADIUS_M.
        const float r =
            6.f + float(std::sqrt(u(key, i, SALT_MARKET + 1))) * (MARKET_RADIUS_M - 6.f - MARKET_CLUSTER_RADIUS_M);
        const glm::vec2 p = around(centre, u(key, i, SALT_MARKET), r);
        const bool apart = std::all_of(centres.begin(), centres.end(),
                                       [&](const glm::vec2& c) { return glm::length(c - p) >= MARKET_CLUSTER_GAP_M; });
        if (apart && free(p)) centres.push_back(p);
    }

    for (int ci = 0; ci < int(centres.size()); ++ci) {
        const glm::vec2 cc = centres[size_t(ci)];
        const int count =
            std::min(MARKET_CLUSTER_MAX, MARKET_CLUSTER_MIN + int(std::floor(u(key, ci, SALT_MARKET + 2) * 10.0)));
        const int base = int(std::floor(u(key, ci, SALT_MARKET + 3) * 9.0));
        int made = 0;
        // Allows three tries per wanted parasol, then settles for what fits. i counts the tries
        // and made the successes.
        for (int i = 0; i < 3 * count && made < count; ++i) {
            const float r = float(std::sqrt(u(key + ci, i, SALT_MARKET + 5))) * MARKET_CLUSTER_RADIUS_M;
            const glm::vec2 p = around(cc, u(key + ci, i, SALT_MARKET + 4), r);
            // A free centre says nothing of the ground around it, so each spot is tested again.
            // The gap also holds against parasols of earlier clusters.
            if (!free(p) || within_records(p, out.parasols, MARKET_PARASOL_GAP_M)) continue;
            // The colour advances with made, so failed tries don't skip any: base 2 gives 2, 6, 10
            // and so on before the modulo wraps them into the palette.
            out.parasols.push_back(
                parasol_at(glm::vec3(p.x, 0.f, p.y), key + 7 * ci, i, (base + 4 * made) % int(PARASOL_COLORS.size())));
            ++made;
        }
        // Clusters 0, 2 and so on get one cart, the odd ones two.
        const int carts = 1 + ci % 2;
        for (int k = 0; k < carts; ++k)
            for (int attempt = 0; attempt < 6; ++attempt) {
                // The offsets keep the draws of the two carts apart: 100 to 105 for the first and
                // 108 to 113 for the second. The ring lies 1.5 outside the parasols' circle.
                const glm::vec2 p =
                    around(cc, u(key + ci, 100 + 8 * k + attempt, SALT_MARKET + 6), MARKET_CLUSTER_RADIUS_M + 1.5f);
                if (!free(p) || within_records(p, out.parasols, 1.8f) || within_records(p, out.carts, 2.0f)) continue;
                Cart c;
                c.pos = glm::vec3(p.x, 0.f, p.y);
                c.yaw = float(glm::two_pi<double>() * u(key + ci, 200 + k, SALT_MARKET + 7));
                c.scale = 0.95f + 0.15f * float(u(key + ci, 300 + k, SALT_MARKET + 8));
                out.carts.push_back(c);
                // Stops at the first spot that fits; after six failures the cart is left out.
                break;
            }
    }
    return out;
}

} // namespace korvane
