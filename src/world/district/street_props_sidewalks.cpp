// StreetProps: street trees behind the sidewalks of the smaller streets and pedestrians on
// the sidewalks, by the quarter's character.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "src/world/district/road_mesh.h"
#include "src/world/district/street_props.h"

namespace korvane {

namespace {

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

double u(int64_t a, int64_t b, int64_t salt) { return PropScatter::unit(a, b, salt); }

// The match is exact. A character not listed gets 0, which tree_points takes as no tree before
// making a draw.
double tree_chance(const std::string& character) {
    if (character == "residential") return 0.4;
    if (character == "administrative") return 0.32;
    return 0.0;
}

double people_chance(const std::string& character) {
    if (character == "popular") return 0.85;
    if (character == "business") return 0.45;
    return 0.0;
}

} // namespace

// Walks the slots of each accepted street on both sides and keeps a tree only if its chance and
// the spacing tests all pass. The result depends on segment order, since earlier trees block later
// ones.
std::vector<StreetProps::Tree> StreetProps::tree_points(const StreetContext& ctx, const std::vector<int32_t>& degree,
                                                        const std::vector<LabelRecord>& labels,
                                                        const std::vector<glm::vec3>& avoid) {
    std::vector<Tree> out;
    for (const Segment& seg : ctx.segs) {
        if (seg.cls < TREE_MIN_CLASS || seg.cls > TREE_MAX_CLASS) continue;
        if (seg.flags & (FLAG_BRIDGE | FLAG_ROUNDABOUT)) continue;
        // Rounding down makes the real step at least TREE_STEP_M: a length of 2.6 steps gives 2
        // slots of 1.3 steps. Streets shorter than one step get none.
        const int slots = int(std::floor(seg.len / TREE_STEP_M));
        if (slots < 1) continue;
        const float step = seg.len / float(slots);
        const float clear_a = clearance(seg, degree, seg.na, TREE_JUNCTION_EXTRA_M);
        const float clear_b = clearance(seg, degree, seg.nb, TREE_JUNCTION_EXTRA_M);
        // Behind the sidewalk where there is one, else beside the shoulder.
        const float lateral = seg.hw + (seg.cls <= RoadMesh::SIDEWALK_MAX_CLASS ? RoadMesh::SIDEWALK_W + 1.6f : 2.4f);
        for (int j = 0; j < slots; ++j) {
            const float along = (float(j) + 0.5f) * step;
            if (along < clear_a || along > seg.len - clear_b) continue;
            for (int side : {1, -1}) {
                // Gives the two sides separate draws: slot position 3 becomes 6 on side 1 and 7 on
                // side -1.
                const int64_t slot = side > 0 ? 2 * j : 2 * j + 1;
                glm::vec3 pos = PropScatter::spot_at(seg, along, side, lateral);
                pos.y -= RoadMesh::SIDEWALK_H; // trees stand at road level
                const glm::vec2 g = ground(pos);
                const double chance = tree_chance(character_at(g, labels));
                // Draws are looked up by edge, slot and salt and not taken from a running
                // sequence, so rejecting one spot doesn't shift the draws of the others.
                if (chance <= 0.0 || u(seg.e, slot, SALT_TREE_CHANCE) >= chance) continue;
                if (PropScatter::is_blocked(ctx.obstacles, g, TREE_BUILDING_MARGIN_M)) continue;
                if (near_road(ctx, g, TREE_ROAD_MARGIN_M, seg.e)) continue;
                const auto close = [&](const glm::vec3& o) { return glm::length(ground(o) - g) < TREE_AVOID_M; };
                if (std::any_of(avoid.begin(), avoid.end(), close)) continue;
                // Compares with the trees accepted so far on all streets, not just this one, which
                // keeps trees of neighbouring streets apart as well.
                if (std::any_of(out.begin(), out.end(),
                                [&](const Tree& t) { return glm::length(ground(t.pos) - g) < TREE_MIN_GAP_M; }))
                    continue;
                Tree t;
                t.pos = pos;
                // Yaw and scale use neighbouring salts, so that a tree's size isn't tied to its
                // heading.
                t.yaw = float(glm::two_pi<double>() * u(seg.e, slot, SALT_TREE_LOOK));
                t.scale =
                    TREE_SCALE_MIN + (TREE_SCALE_MAX - TREE_SCALE_MIN) * float(u(seg.e, slot, SALT_TREE_LOOK + 1));
                t.edge = seg.e;
                out.push_back(t);
            }
        }
    }
    return out;
}

// Decides per slot and side whether a group stands there, then places its members one by one. A
// member that fails a test is dropped alone, so a group can end up smaller than drawn.
std::vector<StreetProps::Person> StreetProps::pedestrian_points(const StreetContext& ctx,
                                                                const std::vector<int32_t>& degree,
                                                                const std::vector<LabelRecord>& labels) {
    std::vector<Person> out;
    for (const Segment& seg : ctx.segs) {
        if (seg.cls < PEOPLE_MIN_CLASS || seg.cls > PEOPLE_MAX_CLASS) continue;
        if (seg.flags & (FLAG_BRIDGE | FLAG_ROUNDABOUT)) continue;
        const int slots = int(std::floor(seg.len / PEOPLE_STEP_M));
        if (slots < 1) continue;
        const float step = seg.len / float(slots);
        const float clear_a = clearance(seg, degree, seg.na, PEOPLE_JUNCTION_EXTRA_M);
        const float clear_b = clearance(seg, degree, seg.nb, PEOPLE_JUNCTION_EXTRA_M);
        const float middle = seg.hw + RoadMesh::SIDEWALK_W / 2.f;
        for (int j = 0; j < slots; ++j) {
            const float centre = (float(j) + 0.5f) * step;
            for (int side : {1, -1}) {
                const int64_t slot = side > 0 ? 2 * j : 2 * j + 1;
                // The quarter is looked up once, at the slot's centre on the sidewalk, and holds
                // for the whole group even if a member ends up past a quarter's border.
                const glm::vec3 probe = PropScatter::spot_at(seg, centre, side, middle);
                const double chance = people_chance(character_at(ground(probe), labels));
                if (chance <= 0.0 || u(seg.e, slot, SALT_PEOPLE_CHANCE) >= chance) continue;
                // Gives 1 to 3 people: a draw of 0.5 gives floor(1.495) + 1 = 2. The factor just
                // under 3 keeps even a draw of 1 from making 4.
                const int count = 1 + int(std::floor(u(seg.e, slot, SALT_PEOPLE_COUNT) * 2.99));
                for (int i = 0; i < count; ++i) {
                    // Leaves five keys per slot for at most three people, so no two share draws:
                    // slot 2 uses 10 to 12 and slot 3 uses 15 to 17.
                    const int64_t key = 5 * slot + i;
                    // Shifts a person by at most 0.4 of a step from the centre, so groups of
                    // neighbouring slots don't mix. The junction clearance is therefore tested per
                    // person.
                    const float along = centre + float(u(seg.e, key, SALT_PEOPLE_LOOK) - 0.5) * 0.8f * step;
                    if (along < clear_a || along > seg.len - clear_b) continue;
                    const float lateral = middle + float(u(seg.e, key, SALT_PEOPLE_LOOK + 1) - 0.5) * 0.5f;
                    Person p;
                    p.pos = PropScatter::spot_at(seg, along, side, lateral);
                    if (PropScatter::is_blocked(ctx.obstacles, ground(p.pos), PEOPLE_BUILDING_MARGIN_M)) continue;
                    // Local +x along the street, one way or the other.
                    p.yaw = std::atan2(-seg.d.z, seg.d.x);
                    if (u(seg.e, key, SALT_PEOPLE_LOOK + 2) < 0.5) p.yaw += glm::pi<float>();
                    p.edge = seg.e;
                    // A draw of 0.37 gives 3. The modulo brings a draw of exactly 1 back to 0,
                    // keeping the index between 0 and 9.
                    p.shirt = int(std::floor(u(seg.e, key, SALT_PEOPLE_LOOK + 3) * 10.0)) % 10;
                    p.scale = 0.92f + 0.18f * float(u(seg.e, key, SALT_PEOPLE_LOOK + 4));
                    p.phase = float(u(seg.e, key, SALT_PEOPLE_LOOK + 5));
                    out.push_back(p);
                }
            }
        }
    }
    // The cap applies to the whole list after all streets are done, so no street is favoured for
    // coming first.
    return cap_people(out);
}

// Thins by a regular stride instead of cutting the tail, which would empty the last streets. A cap
// of 0 means no limit.
std::vector<StreetProps::Person> StreetProps::cap_people(const std::vector<Person>& people, size_t cap) {
    if (cap == 0 || people.size() <= cap) return people;
    // Rounds up so the result can't exceed cap: 10 people with cap 4 give a stride of 3 and keep
    // 0, 3, 6 and 9. It can fall below, as 9 people keep only 3.
    const size_t every = (people.size() + cap - 1) / cap;
    std::vector<Person> out;
    for (size_t i = 0; i < people.size(); i += every)
        out.push_back(people[i]);
    return out;
}

} // namespace korvane
